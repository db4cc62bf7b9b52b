#pragma once
// The mediation advertising service as the mediation interstitial uses it: hand
// it the account key, start it, hear that it started, and load, check and show interstitials by
// ad unit identifier. Its events (Initialized, then Loaded, FailedToLoad, Opened, Clicked, Closed,
// FailedToShow with the unit's identifier) are delivered on the main thread from update().
//
// The account key is a secret: implementations never write it to the log.
#include <string>

#include "platform/ads/AdEvents.hpp"

namespace rideout {

class MediationService {
public:
    virtual ~MediationService() = default;
    virtual void setAppKey(const std::string& key) = 0;
    /// Starts the service; an Initialized event follows.
    virtual void initializeMediation() = 0;
    virtual bool isMediationInitialized() const = 0;
    virtual void loadInterstitial(const std::string& unitId) = 0;
    virtual bool isInterstitialReady(const std::string& unitId) const = 0;
    virtual void showInterstitial(const std::string& unitId) = 0;
    AdEvents& mediationEvents() { return events_; }

private:
    AdEvents events_;
};

}  // namespace rideout
