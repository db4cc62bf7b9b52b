/*
 * Keeps one advertising manager alive across scene loads and drives its banner and interstitial
 * through the AdService found in the engine's OutsideWorld. awake decides which instance survives
 * and fills in the unit ids; start relies on both when it initializes the service and requests the
 * first ads. The ads sit in static shared pointers, so they are released when a manager takes over
 * and again when it is destroyed. Without a service, ad requests return without doing anything.
 */
#include "ads/AdManager1.hpp"

#include "platform/ads/AdService.hpp"
#include "platform/ads/AdSettings.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/gui/Gui.hpp"
#include "platform/net/Reachability.hpp"
#include "platform/os/OutsideWorld.hpp"

namespace rideout {

void registerAdManager1Types(TypeRegistry& types) {
    types.enumeration<AdManager1::ChannelName>({{"Channel0", 0}, {"Channel1", 1}, {"Channel2", 2}});
    types.component<AdManager1>("AdManager1", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(AllCommonUrl, IsMenuLoaded, channelName, bannerAdId, interstitialAdId,
                                rewardVideoAdId, isDebug, isOnTop));
        t.ops(RIDEOUT_OPS(showInterstitial, loadInterstitial, showBannerAd, hideBannerAd, showRewardVideo,
                          loadRewardVideo, showBiGPromot, showadPromo, isWifi_OR_Data_Availble));
    });
}

Ref<AdManager1> AdManager1::instance;
std::shared_ptr<RewardedAd> AdManager1::rewardBasedVideo;
std::shared_ptr<BannerAd> AdManager1::bannerView;
std::shared_ptr<InterstitialAd> AdManager1::interstitial;
// Holds ads that a newer one has replaced, so that an interstitial still on screen is not released
// under the player.
std::vector<std::shared_ptr<AdUnit>> AdManager1::replaced_;

// Null when the engine has no OutsideWorld or that has no ad service; callers must test for it.
AdService* AdManager1::service() const {
    const OutsideWorld* world = OutsideWorld::of(engine());
    return world ? world->ads : nullptr;
}

void AdManager1::awake() {
    // The first manager wins. A later one marks itself as a duplicate and destroys its object
    // before it touches the shared ads, and start checks the mark in case it still runs.
    if (AdManager1* other = instance.get(); other && other != this) {
        duplicate_ = true;
        engine().destroyNow(object());
        return;
    }
    engine().keepAcrossLoads(object());
    instance.reset(this);
    // Ads of an earlier run's manager (another engine in the same process) are not ours.
    rewardBasedVideo.reset();
    bannerView.reset();
    interstitial.reset();
    replaced_.clear();
    if (const OutsideWorld* world = OutsideWorld::of(engine()); world && world->adSettings) {
        // An id already set on the component takes precedence; the settings only fill in empty
        // ones.
        if (bannerAdId.empty()) bannerAdId = world->adSettings->bannerUnitId;
        if (interstitialAdId.empty()) interstitialAdId = world->adSettings->interstitialUnitId;
        if (rewardVideoAdId.empty()) rewardVideoAdId = world->adSettings->rewardedUnitId;
    }
}

void AdManager1::onEnable() {
    switch (channelName) {
        case ChannelName::Channel0:
        case ChannelName::Channel1:
        case ChannelName::Channel2:
            AllCommonUrl.clear();
            break;
    }
}

void AdManager1::start() {
    if (duplicate_) return;
    // The completion callback is empty: the first ads are requested below without waiting for it.
    if (AdService* ads = service()) ads->initialize([] {});
    else Log::info("AdManager1: no advertising service in this program; ads are skipped");
    object().setName("AdManager1");
    loadInterstitial();
    showBannerAd();
}

void AdManager1::onGui(Gui& gui) {
    if (!isDebug) return;
    constexpr float w = 100.0f, h = 60.0f;  // pixels per button
    gui.button({20.0f, 0.0f, w, h}, "Load Full");
    gui.button({20.0f, 80.0f, w, h}, "Load Video");
    if (gui.button({20.0f, 160.0f, w, h}, "Show Banner")) showBannerAd();
    if (gui.button({200.0f, 0.0f, w, h}, "Show Full")) showInterstitial();
    if (gui.button({200.0f, 80.0f, w, h}, "Show Video")) showRewardVideo();
    if (gui.button({200.0f, 160.0f, w, h}, "Hide Banner")) hideBannerAd();
}

void AdManager1::onDestroy() {
    // A duplicate's destruction must not clear the surviving manager's instance and ads.
    if (instance.get() != this) return;
    instance.reset();
    rewardBasedVideo.reset();
    bannerView.reset();
    interstitial.reset();
    replaced_.clear();
}

// When no ad is ready this call shows nothing and starts a load, so a later call can show it.
void AdManager1::showInterstitial() {
    if (interstitial && interstitial->isLoaded()) interstitial->show();
    else loadInterstitial();
}

void AdManager1::loadInterstitial() {
    AdService* ads = service();
    if (!ads) return;
    // Parked interstitials that have left the screen are dropped here. Banners fail the cast and
    // stay in the list.
    std::erase_if(replaced_, [](const std::shared_ptr<AdUnit>& ad) {
        auto* full = dynamic_cast<InterstitialAd*>(ad.get());
        return full && !full->isShowing();
    });
    // Parking keeps a reference to an ad on screen before the next line overwrites the pointer.
    if (interstitial && interstitial->isShowing()) replaced_.push_back(interstitial);
    interstitial = ads->createInterstitial(interstitialAdId);
    // The handlers only log; a Ref keeps a closing advertisement from reaching a dead manager.
    Ref<AdManager1> self(this);
    // Handlers are attached before load(), so no event raised by loading can be missed.
    interstitial->events().subscribe(AdEventKind::Opened, [self](const AdEvent& e) {
        if (AdManager1* m = self.get()) m->onInterstitialEvent(e);
    });
    interstitial->events().subscribe(AdEventKind::Closed, [self](const AdEvent& e) {
        if (AdManager1* m = self.get()) m->onInterstitialCloseEvent(e);
    });
    interstitial->load();
}

void AdManager1::showBannerAd() {
    AdService* ads = service();
    if (!ads) return;
    // The old banner is kept in replaced_ before the pointer moves on; hideBannerAd acts only on
    // the newest one.
    if (bannerView) replaced_.push_back(bannerView);
    bannerView = ads->createBanner(bannerAdId, isOnTop ? BannerPosition::Top : BannerPosition::Bottom);
    bannerView->load();
}

void AdManager1::hideBannerAd() {
    if (bannerView) bannerView->hide();
}

void AdManager1::showRewardVideo() {
    if (rewardBasedVideo && rewardBasedVideo->isLoaded()) rewardBasedVideo->show();
}

// Prefers the reachability check supplied by OutsideWorld and falls back to a default one when
// there is none.
bool AdManager1::isWifi_OR_Data_Availble() const {
    if (const OutsideWorld* world = OutsideWorld::of(engine()); world && world->reachability)
        return world->reachability->isReachable();
    return Reachability().isReachable();
}

// After the wait, only the first run to get here acts: it logs, cancels the call of this name and
// sets IsMenuLoaded, which makes later runs do nothing. It loads no scene itself.
Routine AdManager1::OpenMenuScene(float waitTime, bool IsFromXml) {
    co_await WaitSeconds{waitTime};
    if (!IsMenuLoaded) {
        Log::info(str("-------- CallToOpenMenuScene IsFromXml=", IsFromXml ? "True" : "False"));
        cancelCall("OpenMenuScene");
        IsMenuLoaded = true;
    }
}

void AdManager1::onInterstitialEvent(const AdEvent&) { Log::info("OnAdLoaded event received."); }

void AdManager1::onInterstitialCloseEvent(const AdEvent&) { Log::info("OnAdLoaded event received."); }

void AdManager1::onRewardedVideoEvent(const std::string& sender, const AdReward& reward) {
    Log::info(str("Rewarded video event: sender ", sender, ", reward ", reward.amount, " ", reward.type));
}

}  // namespace rideout
