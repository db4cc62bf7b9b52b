#pragma once
// The local stand-in for both advertising services: "house ads". Nothing leaves the machine.
//
// A load takes `loadDelay` seconds of update() time and then succeeds with chance `fillRate`,
// decided by the house ads' own random generator (seeded from AdSettings::seed; never the game's).
// A shown interstitial or rewarded advertisement becomes the full-screen house screen: the
// renderer draws screen(), the player's close button calls close(). Loaded banners that are not
// hidden are listed by visibleBanners() for the renderer. Every event is delivered on the main
// thread from update(), never from inside the call that caused it.
//
//   HouseAds ads(settings);
//   auto full = ads.createInterstitial(settings.interstitialUnitId);
//   full->events().subscribe(AdEventKind::Closed, [](const AdEvent&) { ... });
//   full->load();
//   ... each frame: ads.update(dt); if (ads.isShowing()) draw(*ads.screen());
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdService.hpp"
#include "platform/ads/AdSettings.hpp"
#include "platform/ads/MediationService.hpp"

namespace rideout {

/// The full-screen house advertisement while one shows.
struct HouseAdScreen {
    enum class Source { Interstitial, Rewarded, Mediation };
    Source source = Source::Interstitial;
    std::string unitId;
    std::string title;
    std::string message;
};

/// A banner the renderer should draw now.
struct HouseBannerView {
    std::string unitId;
    BannerPosition position = BannerPosition::Bottom;
    std::string text;
    int width = 320;  ///< standard banner size, in interface points
    int height = 50;
};

class HouseAds final : public AdService, public MediationService {
public:
    explicit HouseAds(const AdSettings& settings);
    ~HouseAds() override;
    HouseAds(const HouseAds&) = delete;
    HouseAds& operator=(const HouseAds&) = delete;

    // AdService
    void initialize(std::function<void()> done) override;
    bool isInitialized() const override;
    std::shared_ptr<BannerAd> createBanner(const std::string& unitId,
                                           BannerPosition position) override;
    std::shared_ptr<InterstitialAd> createInterstitial(const std::string& unitId) override;
    std::shared_ptr<RewardedAd> createRewarded(const std::string& unitId) override;
    bool coversScreen() const override { return isShowing(); }

    // MediationService
    void setAppKey(const std::string& key) override;
    void initializeMediation() override;
    bool isMediationInitialized() const override;
    void loadInterstitial(const std::string& unitId) override;
    bool isInterstitialReady(const std::string& unitId) const override;
    void showInterstitial(const std::string& unitId) override;

    /// Main thread, once a frame (unscaled seconds): counts loads down, decides them, then
    /// delivers the events that are waiting, in the order they happened. Events raised by
    /// handlers during delivery wait for the next update.
    void update(double dt);

    bool isShowing() const;
    /// The full-screen advertisement showing, or null.
    const HouseAdScreen* screen() const;
    /// The player closes the full-screen advertisement: a rewarded one grants its reward
    /// (RewardEarned), then Closed follows. Nothing when none shows.
    void close();
    /// The player presses the full-screen advertisement: Clicked follows.
    void click();

    std::vector<HouseBannerView> visibleBanners() const;
    /// The same into `out`, reusing its room (a view that draws them every frame keeps one list).
    void visibleBanners(std::vector<HouseBannerView>& out) const;

    void setFillRate(double fillRate);
    void setLoadDelay(double seconds);
    double fillRate() const;
    double loadDelay() const;
    bool hasAppKey() const;

    struct Core;  // shared with the advertisement objects; defined in HouseAds.cpp

private:
    std::shared_ptr<Core> core_;
};

}  // namespace rideout
