/*
 * Drives the advertising component through engine frames against HouseAds and checks what the
 * service shows and which advertisements the component's static handles hold. Scenes are built in
 * code: "Boot" holds an object with the component, "Other" does not. A test boots, lets simulated
 * time pass, calls the component and then looks at the service. Time is counted in frames of 1/60
 * s, so the 0.5 s load delay takes 30 of them and the tests wait 40.
 */
#include "ads/AdManager1.hpp"

#include <gtest/gtest.h>

#include "platform/ads/HouseAds.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/gui/Gui.hpp"
#include "platform/os/OutsideWorld.hpp"
#include "ride/CodeScenes.hpp"
#include "support/TempDir.hpp"

namespace rideout {
namespace {

AdSettings testSettings() {
    AdSettings s;
    s.bannerUnitId = "unit-banner";
    s.interstitialUnitId = "unit-interstitial";
    s.rewardedUnitId = "unit-rewarded";
    s.fillRate = 1.0;
    s.loadDelay = 0.5;
    return s;
}

// The members' order matters: settings must exist before the service built from it, and the
// engine, declared last, is destroyed first, while the world and service it was given still stand.
class AdManager1Test : public ::testing::Test {
protected:
    AdManager1Test() : ads(settings) {
        Log::setQuiet(true);
        engine.prefs().open(dir.str());
        world.ads = &ads;
        world.adSettings = &settings;
        engine.addSystem(&world);
        scenes.scenes["Boot"] = [](Engine& e) { e.createObject("Ads").add<AdManager1>(); };
        scenes.scenes["Other"] = [](Engine& e) { e.createObject("Scenery"); };
        engine.setObjectBuilder(&scenes);
        engine.setBuildList({"Boot", "Other"});
    }

    // One frame of the game, then the service catches up with the same time.
    void frames(int n, float dt = 1.0f / 60) {
        // The engine goes first, so a load begun in a frame is already known to the service when
        // that frame's time is added.
        for (int i = 0; i < n; ++i) {
            engine.frame(dt);
            ads.update(dt);
        }
    }
    void boot() {
        std::string error;
        ASSERT_TRUE(engine.loadSceneNow("Boot", error)) << error;
        frames(1);
    }

    testing::TempDir dir;
    AdSettings settings = testSettings();
    HouseAds ads;
    OutsideWorld world;
    testing::CodeScenes scenes;
    Engine engine;
};

// The scene names the object "Ads"; the component renames it and makes it outlive scene loads,
// which the later tests use to tell the first instance from a copy.
TEST_F(AdManager1Test, StartsTheServiceOnceWithABannerAndAnInterstitialFromTheSettings) {
    boot();
    AdManager1* manager = AdManager1::shared();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->object().name(), "AdManager1");
    EXPECT_TRUE(manager->object().survivesLoads());
    EXPECT_TRUE(ads.isInitialized());
    ASSERT_NE(AdManager1::interstitial, nullptr);
    EXPECT_EQ(AdManager1::interstitial->unitId(), "unit-interstitial");
    frames(40);
    EXPECT_TRUE(AdManager1::interstitial->isLoaded());
    auto banners = ads.visibleBanners();
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0].unitId, "unit-banner");
    EXPECT_EQ(banners[0].position, BannerPosition::Bottom);
}

TEST_F(AdManager1Test, StaysOneInstanceOverSceneLoads) {
    boot();
    frames(40);
    AdManager1* first = AdManager1::shared();
    ASSERT_NE(first, nullptr);
    const std::uint64_t firstId = first->object().id();
    const auto banner = AdManager1::bannerView;
    const auto full = AdManager1::interstitial;

    // "Other" shows that the instance survives a scene without one. Each "Boot" brings a second
    // copy, which must go without touching the shared handles or adding a banner.
    for (const char* scene : {"Other", "Boot", "Boot"}) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(engine.loadScene(scene));
        frames(2);
        EXPECT_EQ(AdManager1::shared(), first);
        EXPECT_EQ(engine.findComponents<AdManager1>().size(), 1u);
        EXPECT_EQ(engine.find("AdManager1")->id(), firstId);
        EXPECT_EQ(engine.find("Ads"), nullptr) << "the later copy removes itself";
        EXPECT_EQ(AdManager1::bannerView, banner);
        EXPECT_EQ(AdManager1::interstitial, full);
        EXPECT_EQ(ads.visibleBanners().size(), 1u);
    }
    // The advertisement loaded before the three scene changes is still ready to show.
    EXPECT_TRUE(full->isLoaded());
}

TEST_F(AdManager1Test, ShowsALoadedInterstitialAndOtherwiseOnlyStartsALoad) {
    boot();
    AdManager1& manager = *AdManager1::shared();

    // Not loaded yet: the request replaces it with a fresh load and shows nothing.
    const auto loading = AdManager1::interstitial;
    manager.showInterstitial();
    EXPECT_NE(AdManager1::interstitial, loading);
    EXPECT_FALSE(ads.isShowing());

    // The wait covers the fresh load, which began with the request above and not at boot.
    frames(40);
    const auto loaded = AdManager1::interstitial;
    ASSERT_TRUE(loaded->isLoaded());
    manager.showInterstitial();
    EXPECT_TRUE(ads.isShowing());
    EXPECT_EQ(AdManager1::interstitial, loaded);

    // The house service uses a shown advertisement up, so the next request loads a new one.
    ads.close();
    frames(1);
    EXPECT_EQ(AdManager1::interstitial, loaded) << "closing does not reload";
    // This request finds the advertisement used up, so like the first one it swaps in a new load
    // and shows nothing.
    manager.showInterstitial();
    EXPECT_NE(AdManager1::interstitial, loaded);
    EXPECT_FALSE(ads.isShowing());
}

TEST_F(AdManager1Test, OpeningAndClosingBothLogTheSameLine) {
    boot();
    frames(40);
    // The capture begins after the load has finished, so the two lines counted below can come only
    // from opening and closing.
    LogCapture log;
    AdManager1::shared()->showInterstitial();
    frames(1);
    ads.close();
    frames(1);
    int lines = 0;
    for (const auto& l : log.lines()) lines += l.text == "OnAdLoaded event received.";
    EXPECT_EQ(lines, 2);
}

TEST_F(AdManager1Test, BannerPlacementAndEveryShowMakesAnotherBanner) {
    // The scene has to be replaced before boot builds it. The flag is set once add has returned
    // and must still decide where the first banner goes.
    scenes.scenes["Boot"] = [](Engine& e) { e.createObject("Ads").add<AdManager1>().isOnTop = true; };
    boot();
    AdManager1& manager = *AdManager1::shared();
    manager.showBannerAd();
    frames(40);
    auto banners = ads.visibleBanners();
    // One banner comes from the start and one from the call; bannerView holds just the newer, so
    // hiding leaves the other visible.
    ASSERT_EQ(banners.size(), 2u);
    for (const auto& b : banners) EXPECT_EQ(b.position, BannerPosition::Top);
    manager.hideBannerAd();
    EXPECT_EQ(ads.visibleBanners().size(), 1u) << "hides only the banner made last";
}

TEST_F(AdManager1Test, RewardVideoNeverShows) {
    boot();
    // The wait leaves a full-screen advertisement loaded, so the check also shows that the video
    // request does not fall back on it.
    frames(40);
    AdManager1::shared()->showRewardVideo();
    frames(1);
    EXPECT_FALSE(ads.isShowing());
}

TEST_F(AdManager1Test, WithoutAServiceEveryOperationIsSkipped) {
    // The service is taken away before boot, and the log capture also starts before it, so the
    // message from the component's own start is caught.
    engine.removeSystem(&world);
    LogCapture log;
    boot();
    AdManager1& manager = *AdManager1::shared();
    manager.showInterstitial();
    manager.showBannerAd();
    manager.hideBannerAd();
    manager.showRewardVideo();
    frames(2);
    EXPECT_EQ(AdManager1::interstitial, nullptr);
    EXPECT_TRUE(log.contains("no advertising service"));
}

TEST_F(AdManager1Test, EnablingClearsThePromotionAddress) {
    scenes.scenes["Boot"] = [](Engine& e) {
        e.createObject("Ads").add<AdManager1>().AllCommonUrl = "https://promo.example/link";
    };
    boot();
    AdManager1& manager = *AdManager1::shared();
    // The address was set while the scene was being built, so the first enabling must have come
    // after that and cleared it; the off and on below repeats this by hand.
    EXPECT_EQ(manager.AllCommonUrl, "");
    manager.AllCommonUrl = "https://promo.example/again";
    manager.setEnabled(false);
    manager.setEnabled(true);
    EXPECT_EQ(manager.AllCommonUrl, "");
}

TEST_F(AdManager1Test, OpenMenuSceneMarksTheMenuOnceAfterItsWait) {
    boot();
    AdManager1& manager = *AdManager1::shared();
    LogCapture log;
    // Both routines wait 0.5 s. After 10 frames, about 0.17 s, neither is due; after 40, about
    // 0.67 s, the first marks the menu and the second finds it marked and logs nothing.
    manager.startRoutine(manager.OpenMenuScene(0.5f, true));
    manager.startRoutine(manager.OpenMenuScene(0.5f, false));
    frames(10);
    EXPECT_FALSE(manager.IsMenuLoaded);
    frames(30);
    EXPECT_TRUE(manager.IsMenuLoaded);
    EXPECT_TRUE(log.contains("-------- CallToOpenMenuScene IsFromXml=True"));
    EXPECT_FALSE(log.contains("IsFromXml=False"));
    // Marking the menu as loaded asks for no scene change.
    EXPECT_EQ(engine.sceneLoadPending(), false);
}

TEST_F(AdManager1Test, TheDebugPanelAppearsOnlyWhenAskedAndItsButtonsWork) {
    boot();
    AdManager1& manager = *AdManager1::shared();
    Gui quiet(1920, 1080);
    manager.onGui(quiet);
    EXPECT_TRUE(quiet.commands().empty());

    manager.isDebug = true;
    Gui panel(1920, 1080);
    manager.onGui(panel);
    std::vector<std::string> captions;
    for (const auto& c : panel.commands()) captions.push_back(c.text);
    // The whole list is compared, so the order of the buttons is checked along with their
    // captions.
    EXPECT_EQ(captions, (std::vector<std::string>{"Load Full", "Load Video", "Show Banner", "Show Full",
                                                  "Show Video", "Hide Banner"}));

    // Each press gets a Gui of its own, standing for one frame with one click. Two presses add two
    // banners to the one from the start.
    for (int i = 0; i < 2; ++i) {
        Gui press(1920, 1080, glm::vec2(70.0f, 190.0f));  // inside "Show Banner"
        manager.onGui(press);
        EXPECT_TRUE(press.clickUsed());
    }
    frames(40);
    EXPECT_EQ(ads.visibleBanners().size(), 3u) << "the start's banner and two more";
}

}  // namespace
}  // namespace rideout
