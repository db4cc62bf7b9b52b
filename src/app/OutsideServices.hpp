#pragma once
// The program's outside-world services: house ads with their settings, the address opener, sharing,
// fetching and reachability. It owns them, updates them at the start of every frame and makes them
// known to game components through OutsideWorld.
#include <memory>
#include <string>

#include "platform/ads/AdSettings.hpp"
#include "platform/ads/HouseAds.hpp"
#include "platform/core/EngineSystem.hpp"
#include "platform/net/Fetcher.hpp"
#include "platform/net/Reachability.hpp"
#include "platform/os/AddressOpener.hpp"
#include "platform/os/OutsideWorld.hpp"
#include "platform/os/Share.hpp"

namespace rideout {

class OutsideServices : public EngineSystem {
public:
    /// Reads the ad settings from the content folder (before anything is written); false with
    /// `error` naming the file and field. A folder without them shows house ads with no ad units.
    bool readSettings(const std::string& contentDir, std::string& error);
    /// Starts the services on the settings read. With `openForReal` the opener hands addresses to
    /// the system; otherwise it only logs them.
    void open(Engine& engine, const std::string& contentDir, bool openForReal);
    /// Removes both systems from the engine (call before the engine goes).
    void close(Engine& engine);

    void beginFrame(Engine& engine) override;

    HouseAds* houseAds() const { return ads_.get(); }
    Share* share() const { return share_.get(); }

private:
    AdSettings settings_;
    std::unique_ptr<HouseAds> ads_;
    std::unique_ptr<AddressOpener> opener_;
    std::unique_ptr<Share> share_;
    std::unique_ptr<Fetcher> fetcher_;
    std::unique_ptr<Reachability> reachability_;
    OutsideWorld world_;
    bool haveSettings_ = false;
    bool open_ = false;
};

}  // namespace rideout
