#include "app/OutsideServices.hpp"

#include <filesystem>

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"

namespace rideout {

bool OutsideServices::readSettings(const std::string& contentDir, std::string& error) {
    // A content folder without ad settings (a tool's or a test's) simply shows no ads; a file that is
    // there but wrong is an error like any other bad data file.
    if (!std::filesystem::exists(AdSettings::pathIn(contentDir))) {
        haveSettings_ = false;
        return true;
    }
    auto settings = AdSettings::load(contentDir, error);
    if (!settings) return false;
    settings_ = *settings;
    haveSettings_ = true;
    return true;
}

void OutsideServices::open(Engine& engine, const std::string& contentDir, bool openForReal) {
    if (!haveSettings_) Log::info(str("no advertising settings in ", contentDir, "; house ads have no ad units"));
    ads_ = std::make_unique<HouseAds>(settings_);
    opener_ = std::make_unique<AddressOpener>(openForReal ? AddressOpener::systemLauncher()
                                                          : AddressOpener::loggingLauncher());
    share_ = std::make_unique<Share>();
    fetcher_ = std::make_unique<Fetcher>();
    reachability_ = std::make_unique<Reachability>();
    world_.ads = ads_.get();
    world_.adSettings = &settings_;
    world_.mediation = ads_.get();
    world_.opener = opener_.get();
    world_.share = share_.get();
    world_.fetcher = fetcher_.get();
    world_.reachability = reachability_.get();
    engine.addSystem(&world_);
    engine.addSystem(this);
    open_ = true;
}

void OutsideServices::close(Engine& engine) {
    if (!open_) return;
    engine.removeSystem(this);
    engine.removeSystem(&world_);
    open_ = false;
}

void OutsideServices::beginFrame(Engine& engine) {
    // Events reach the game on the main thread, in unscaled time: ads keep loading while paused.
    const double dt = engine.time().unscaledDelta();
    ads_->update(dt);
    share_->update(dt);
    fetcher_->poll();
}

}  // namespace rideout
