// The house advertisement on screen: drawn while it shows, closed by its button, the back key or by
// itself after a few seconds.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ads/HouseAds.hpp"
#include "platform/ads/HouseAdsView.hpp"
#include "platform/core/Engine.hpp"
#include "platform/os/OutsideWorld.hpp"
#include "platform/runtime/PresentationSystems.hpp"

namespace rideout::testing {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A sure fill and no delay mean one update is enough to load, which keeps the tests about the view
// and not about waiting.
AdSettings settings() {
    AdSettings s;
    s.interstitialUnitId = "test-interstitial";
    s.fillRate = 1.0;
    s.loadDelay = 0.0;
    s.houseTitle = "House title";
    s.houseMessage = "House message";
    return s;
}

class HouseAdsViewTest : public ::testing::Test {
protected:
    // The view is handed nothing directly. The ad service travels through world, which joins the
    // engine as a system and is the link between the two.
    HouseAdsViewTest() {
        world.ads = &ads;
        engine.addSystem(&world);
        view = &engine.createObject("HouseAdsView").add<HouseAdsView>();
    }
    // The engine was given the address of a member of this fixture, so it is unhooked before the
    // members are destroyed.
    ~HouseAdsViewTest() override { engine.removeSystem(&world); }

    // The first update finishes the load, the second delivers the opening. A failed ASSERT in here
    // leaves this helper alone, so the calling test goes on. Calling it again replaces the ad of
    // the round before.
    void showInterstitial() {
        full = ads.createInterstitial("test-interstitial");
        full->load();
        ads.update(kFrame);
        ASSERT_TRUE(full->isLoaded());
        full->show();
        ads.update(kFrame);
        ASSERT_TRUE(ads.isShowing());
    }
    // Looks for a draw command with exactly this text. The pointer leads into the current command
    // list, so use it before the next frame draws a new one.
    const GuiCommand* find(const std::string& text) const {
        const auto& cs = presentation.gui.commands();
        auto it = std::find_if(cs.begin(), cs.end(), [&](const GuiCommand& c) { return c.text == text; });
        return it == cs.end() ? nullptr : &*it;
    }

    // Declared first and so destroyed last, after the ad object, the world that points to it and
    // the engine.
    HouseAds ads{settings()};
    std::shared_ptr<InterstitialAd> full;
    OutsideWorld world;
    Engine engine;
    PresentationSystems presentation{engine};
    HouseAdsView* view = nullptr;
};

TEST_F(HouseAdsViewTest, DrawsNothingUntilAnAdvertisementShows) {
    engine.frame(kFrame);
    EXPECT_EQ(find("Close"), nullptr);
    showInterstitial();
    engine.frame(kFrame);
    ASSERT_NE(find("House title"), nullptr);
    ASSERT_NE(find("House message"), nullptr);
    EXPECT_NE(find("Close"), nullptr);
}

// A full-screen advertisement hides the game and the banner beneath it: its backdrop fills the
// screen and is opaque.
TEST_F(HouseAdsViewTest, ItsBackdropHidesEverythingBeneath) {
    showInterstitial();
    engine.frame(kFrame);
    const auto& cs = presentation.gui.commands();
    const float w = static_cast<float>(engine.screen().width);
    const float h = static_cast<float>(engine.screen().height);
    // Accepts a rectangle that reaches beyond the screen edges, since overshooting still covers
    // everything. Text commands are passed over by the kind check.
    const auto backdrop = std::find_if(cs.begin(), cs.end(), [&](const GuiCommand& c) {
        return c.kind == GuiCommand::Kind::Texture && c.rect.x <= 0.0f && c.rect.y <= 0.0f &&
               c.rect.width >= w && c.rect.height >= h;
    });
    ASSERT_NE(backdrop, cs.end());
    EXPECT_EQ(backdrop->colour.a, 1.0f);
}

TEST_F(HouseAdsViewTest, TheCloseButtonClosesIt) {
    showInterstitial();
    engine.frame(kFrame);
    const GuiCommand* close = find("Close");
    ASSERT_NE(close, nullptr);
    // The click lands in the middle of the button as drawn last frame; the view acts on it in the
    // next frame.
    presentation.gui.click(close->rect.centre());
    engine.frame(kFrame);
    EXPECT_FALSE(ads.isShowing());
}

// Esc, the pad's Start or B close it as the phone's back key would; the press is the
// advertisement's, so nothing beneath it reads the key until it is let go.
TEST_F(HouseAdsViewTest, TheBackKeyClosesItAndKeepsThePressFromTheGame) {
    Input& input = engine.input();
    for (const char* key : {"escape", "gamepad start", "gamepad b"}) {
        SCOPED_TRACE(key);
        showInterstitial();
        engine.frame(kFrame);
        input.scripted().keyDown(key);
        engine.frame(kFrame);
        EXPECT_FALSE(ads.isShowing());
        // The frame has already run, yet the game side must read the press as not happening. A
        // pause menu on the same key would otherwise open as the ad closes.
        EXPECT_FALSE(input.keyDown(key)) << "taken by the advertisement";
        engine.frame(kFrame);
        EXPECT_FALSE(input.key(key)) << "held on, still not the game's";
        // Release and one more frame let the withheld press run out, so the next key in the loop
        // starts from a clean state.
        input.scripted().keyUp(key);
        engine.frame(kFrame);
    }
    showInterstitial();
    input.scripted().keyDown("return");
    engine.frame(kFrame);
    EXPECT_TRUE(ads.isShowing()) << "other keys leave it up";
    EXPECT_TRUE(input.keyDown("return"));
}

TEST_F(HouseAdsViewTest, UntouchedItClosesItselfAfterAFewSeconds) {
    showInterstitial();
    // 180 frames are 3 s and the second loop brings the total to 6 s, so the default closing time
    // has to lie between the two.
    for (int i = 0; i < 60 * 3; ++i) engine.frame(kFrame);
    EXPECT_TRUE(ads.isShowing()) << "up long enough to be seen";
    for (int i = 0; i < 60 * 3; ++i) engine.frame(kFrame);
    EXPECT_FALSE(ads.isShowing());
}

TEST_F(HouseAdsViewTest, ClosesItselfAfterTheSetTimeEvenWhileTheGameIsFrozen) {
    view->autoCloseSeconds = 0.5f;
    // Game time stands still, so the view must count real frame time. Twenty frames make 0.33 s
    // and forty make 0.67 s, either side of the 0.5 s set above.
    engine.time().setTimeScale(0.0f);
    showInterstitial();
    for (int i = 0; i < 20; ++i) engine.frame(kFrame);
    EXPECT_TRUE(ads.isShowing()) << "a third of a second is not yet half a second";
    for (int i = 0; i < 20; ++i) engine.frame(kFrame);
    EXPECT_FALSE(ads.isShowing());
}

}  // namespace
}  // namespace rideout::testing
