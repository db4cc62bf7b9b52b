#pragma once
// Where game components find the services that reach outside the game: advertising, mediation,
// the address opener, sharing, fetching and reachability. The program (or a test) owns the
// services, updates them once a frame and registers this system with the engine; a component asks
// OutsideWorld::of(engine) and skips, with a log line, whatever is not there.
#include "platform/core/EngineSystem.hpp"

namespace rideout {

class AdService;
class MediationService;
struct AdSettings;
class AddressOpener;
class Share;
class Fetcher;
class Reachability;

class OutsideWorld : public EngineSystem {
public:
    AdService* ads = nullptr;                ///< advertising service (banners, interstitials); not owned
    const AdSettings* adSettings = nullptr;  ///< ad unit identifiers for it; not owned
    MediationService* mediation = nullptr;   ///< second interstitial source; not owned
    AddressOpener* opener = nullptr;         ///< opens store and web addresses; not owned
    Share* share = nullptr;                  ///< the share facility; not owned
    Fetcher* fetcher = nullptr;              ///< fetches addresses as text or pictures; not owned
    Reachability* reachability = nullptr;    ///< internet reachability; not owned

    /// The system registered with `engine`, or null when the program registered none.
    static OutsideWorld* of(const Engine& engine);
};

}  // namespace rideout
