#pragma once
// The one advertising component: it survives scene loads, starts the advertising service, keeps a
// banner up and one interstitial loading or loaded, which the menu and the ride's respawn show.
// A later copy (its scene loaded again) removes itself at creation, so the service is started and
// the first banner made only once per run.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"
#include "platform/core/Routine.hpp"

namespace rideout {

class BannerAd;
class InterstitialAd;
class RewardedAd;
class AdService;
class AdUnit;
struct AdEvent;
struct AdReward;

class AdManager1 : public Component {
public:
    enum class ChannelName { Channel0 = 0, Channel1 = 1, Channel2 = 2 };

    std::string AllCommonUrl;             ///< promotion address; cleared whenever the manager is enabled
    bool IsMenuLoaded = false;            ///< set once OpenMenuScene has run
    static Ref<AdManager1> instance;      ///< the manager that survives loads; null while none lives
    ChannelName channelName = ChannelName::Channel0;  ///< publishing channel
    std::string bannerAdId;               ///< banner ad unit; empty takes the build's AdSettings value
    std::string interstitialAdId;         ///< interstitial ad unit; empty takes AdSettings' value
    std::string rewardVideoAdId;          ///< rewarded ad unit (reserved); empty takes AdSettings' value
    bool isDebug = false;                 ///< draws the debug panel of ad buttons
    bool isOnTop = false;                 ///< banner at the top of the screen, else at the bottom
    static std::shared_ptr<RewardedAd> rewardBasedVideo;  ///< never created by any operation
    static std::shared_ptr<BannerAd> bannerView;          ///< the banner created last
    static std::shared_ptr<InterstitialAd> interstitial;  ///< the interstitial created last

    void showInterstitial();
    void loadInterstitial();
    void showBannerAd();
    void hideBannerAd();
    void showRewardVideo();
    void loadRewardVideo() {}
    void showBiGPromot() {}
    void showadPromo() {}
    bool isWifi_OR_Data_Availble() const;
    /// Waits `waitTime` seconds of game time, then marks the menu loaded once. Loads no scene.
    Routine OpenMenuScene(float waitTime, bool IsFromXml);

    void onInterstitialEvent(const AdEvent& args);
    void onInterstitialCloseEvent(const AdEvent& args);
    void onRewardedVideoEvent(const std::string& sender, const AdReward& reward);

    /// The live manager, or null. Callers that find none skip the advertisement and log a line.
    static AdManager1* shared() { return instance.get(); }

    void awake() override;
    void onEnable() override;
    void start() override;
    /// The debug panel of ad buttons, only with isDebug.
    void onGui(Gui& gui) override;
    void onDestroy() override;

private:
    AdService* service() const;
    /// Ads replaced by a newer one. The service keeps an ad only while someone holds it, and a
    /// replaced banner stays on screen; a replaced interstitial is kept while it shows.
    static std::vector<std::shared_ptr<AdUnit>> replaced_;
    /// Set on a copy that found another manager alive; it does nothing more.
    bool duplicate_ = false;
};

}  // namespace rideout
