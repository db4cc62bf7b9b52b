// The menu as the game ships it: booted from a clean data folder, every record field is wired, each
// button reaches its operation where it is drawn, and a new player clicks through to a ride.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "app/HandlingFigures.hpp"
#include "app/Program.hpp"
#include "menu/MenuManager.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Toggle.hpp"
#include "platform/ui/Widget.hpp"
#include "platform/ui/WidgetSystem.hpp"
#include "ride/GameManager.hpp"
#include "support/TempDir.hpp"

namespace rideout {
namespace {

// Boots a headless Program on a temporary data folder and drives it with scripted pointer and key
// input, then reads back panels, stored prefs and scene names. boot() must come first in a test,
// because the other helpers go through the engine it creates. tap() and press() run the frames
// that let the input take effect, so an expectation can follow them directly. Prefs live in the
// folder, so a second boot() in the same test plays the part of a returning player. The menu
// pointer belongs to the loaded Menu scene and has to be looked up again once that scene is
// replaced.
class ShippedMenu : public ::testing::Test {
protected:
    void SetUp() override { Log::setQuiet(true); }
    // The program goes before the log is made loud again, so whatever it logs while shutting down
    // stays quiet too.
    void TearDown() override {
        program.reset();
        Log::setQuiet(false);
    }
    // May be called again within a test: the old program is destroyed before the new one starts on
    // the same data folder, so the two never share it while running. One frame runs before the
    // lookup, and menu then points into the new program.
    void boot() {
        program.reset();
        Program::Settings s;
        s.headless = true;
        s.dataDir = data.str();
        s.seed = 3;
        program = std::make_unique<Program>(s);
        std::string error;
        ASSERT_TRUE(program->boot(error)) << error;
        program->frame();
        menu = engine().findComponent<MenuManager>();
        ASSERT_NE(menu, nullptr);
    }
    Engine& engine() { return program->engine(); }
    WidgetSystem& widgets() { return *engine().system<WidgetSystem>(); }
    // A path that finds nothing counts as not shown, the same as an object switched off itself or
    // under a switched-off parent.
    bool shown(const std::string& path) {
        SceneObject* o = engine().findPath(path);
        return o && o->activeInHierarchy();
    }
    /// A mouse click at the widget's centre on screen, as a player makes it.
    void tap(const std::string& path) {
        // Press and release fall in separate frames at the same point, so the widget sees a whole
        // click. With a box at x 100 and width 50 the pointer lands at x 125. A failed ASSERT
        // leaves only this helper; the calling test carries on with its next line.
        SceneObject* o = engine().findPath(path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->activeInHierarchy()) << path << " is not on screen";
        const Rect box = o->get<Widget>()->screenBox();
        const glm::vec2 centre(box.x + box.width / 2.0f, box.y + box.height / 2.0f);
        widgets().pointerDown(engine(), 0, centre);
        program->frame();
        widgets().pointerUp(engine(), 0, centre);
        program->frame();
    }

    /// A key pressed and let go, a frame each.
    void press(const std::string& key) {
        engine().input().scripted().keyDown(key);
        program->frame();
        engine().input().scripted().keyUp(key);
        program->frame();
    }
    // With nothing focused this gives an empty string, so a comparison fails with a readable
    // message instead of following a null pointer.
    std::string focused() {
        SceneObject* f = widgets().focused();
        return f ? pathOf(*f) : "";
    }

    // Declared ahead of program, so it is destroyed after it: the folder outlives the program that
    // uses it.
    testing::TempDir data;
    std::unique_ptr<Program> program;
    // Not owned. It goes stale when the program or the Menu scene is replaced, which is why tests
    // that come back to the menu fetch it anew.
    MenuManager* menu = nullptr;
};

TEST_F(ShippedMenu, EveryFieldTheOperationsDriveIsWired) {
    boot();
    const MenuManager& m = *menu;
    EXPECT_TRUE(m.mainPanel.mainPanelRoot && m.exitPanel && m.loadingPanel && m.resetConfirmPanel && m.privacyButton);
    EXPECT_TRUE(m.distanceText && m.nextUnlockText);
    const MenuManager::SettingsPanel& s = m.settingsPanel;
    EXPECT_TRUE(s.settingPanelRoot && s.soundToggle && s.control1 && s.control2 && s.autoGas);
    ASSERT_EQ(s.qualityToggles.size(), 4u);
    for (const auto& t : s.qualityToggles) EXPECT_TRUE(t);
    const MenuManager::SelectCarPanel& c = m.selectCarPanel;
    // The list holds addresses, so the fields themselves are tested and not copies. It starts at
    // car1: no lock field is checked for the first motorcycle.
    for (const auto* r : {&c.selectCarPanelRoot, &c.car1, &c.car1Lock, &c.car2, &c.car2Lock, &c.car3, &c.car3Lock})
        EXPECT_TRUE(*r);
    EXPECT_TRUE(c.car1LockText && c.car2LockText && c.car3LockText);
    const MenuManager::SelectMapPanel& p = m.selectMapPanel;
    EXPECT_TRUE(p.selectMapPanelRoot && p.map1 && p.map1Lock && p.map1LockText);
    // Four and two match the cards Car0 to Car3 and Map0 to Map1 that the later tests use.
    EXPECT_EQ(m.carNames.size(), 4u);
    EXPECT_EQ(m.mapNames.size(), 2u);
}

TEST_F(ShippedMenu, ANewPlayerClicksThroughToARideOnTheChosenMotorcycleAndMap) {
    boot();
    EXPECT_TRUE(shown("/Canvas/MainPanel"));
    EXPECT_FALSE(shown("/Canvas/RatePanel")) << "the first visit asks for no rating";
    EXPECT_EQ(menu->distanceText->text, "RIDDEN 0 M");
    // At 0 m ridden the distance to go equals the goal itself: 25,000 - 0 = 25,000.
    EXPECT_EQ(menu->nextUnlockText->text, "NEXT GOAL: STREET 600 AT 25,000 M  (25,000 M TO GO)");

    tap("/Canvas/MainPanel/RideButton");
    EXPECT_TRUE(shown("/Canvas/SelectCarPanel"));
    // The text is compared exactly, down to the two spaces after the slash. The count of 0 out of
    // 50000 does not hold the player back: the tap on Car2 still leads on to the maps, and Car is
    // stored as 2.
    EXPECT_EQ(menu->selectCarPanel.car2LockText->text, "0 /  50000");
    tap("/Canvas/SelectCarPanel/Car2");
    EXPECT_TRUE(shown("/Canvas/SelectMapPanel"));
    tap("/Canvas/SelectMapPanel/Map1");
    // The scene change may need more than the frames tap() ran, so up to three more are allowed.
    // The loop ends as soon as Game is active, and the ASSERT after it decides.
    for (int i = 0; i < 3 && engine().activeSceneName() != "Game"; ++i) program->frame();
    ASSERT_EQ(engine().activeSceneName(), "Game");
    EXPECT_EQ(engine().prefs().getInt("Car", -1), 2);
    EXPECT_EQ(engine().prefs().getInt("Map", -1), 1);
    program->frame();
    GameManager* gm = engine().findComponent<GameManager>();
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->rideState(), GameManager::RideState::WaitingForTap);
    // Maps count from 0, so the stored Map 1 is the one whose root is secondMapRoot.
    EXPECT_TRUE(gm->secondMap.secondMapRoot->activeSelf());
}

TEST_F(ShippedMenu, ANewPlayerReachesARideWithTheKeysAloneAndComesBackToTheirDistance) {
    boot();
    EXPECT_EQ(focused(), "/Canvas/MainPanel/RideButton");
    press("return");
    ASSERT_TRUE(shown("/Canvas/SelectCarPanel"));
    EXPECT_EQ(focused(), "/Canvas/SelectCarPanel/Car0");
    // Three steps right lead from Car0 by way of Car1 and Car2 to Car3, with keyboard and gamepad
    // mixed to show that both move the same focus.
    press("right");
    press("gamepad dpad right");
    press("right");
    EXPECT_EQ(focused(), "/Canvas/SelectCarPanel/Car3");
    press("gamepad a");
    ASSERT_TRUE(shown("/Canvas/SelectMapPanel"));
    // Backing out drops the choice of Car3. On the way in again the second return confirms Car0,
    // where the focus starts afresh, so Car ends up as 0 below.
    press("escape");
    EXPECT_TRUE(shown("/Canvas/MainPanel")) << "the back key goes home";
    press("return");
    press("return");
    ASSERT_TRUE(shown("/Canvas/SelectMapPanel"));
    press("d");
    EXPECT_EQ(focused(), "/Canvas/SelectMapPanel/Map1");
    press("space");
    for (int i = 0; i < 3 && engine().activeSceneName() != "Game"; ++i) program->frame();
    ASSERT_EQ(engine().activeSceneName(), "Game");
    // The fallback of -1 tells a stored 0 from a key that was never written; a fallback of 0 would
    // pass in both cases.
    EXPECT_EQ(engine().prefs().getInt("Car", -1), 0);
    EXPECT_EQ(engine().prefs().getInt("Map", -1), 1);

    // A ride, paused (the distance is stored) and left through the pause panel, keys only.
    program->frame();
    GameManager* gm = engine().findComponent<GameManager>();
    ASSERT_NE(gm, nullptr);
    press("return");
    ASSERT_EQ(gm->rideState(), GameManager::RideState::Riding);
    // Set directly to spare a long ride. The fraction shows how the menu turns it into whole
    // metres: 1234.75 must read 1,234, while rounding would give 1,235.
    gm->distance = 1234.75f;
    press("escape");
    ASSERT_EQ(gm->rideState(), GameManager::RideState::Paused);
    // Walks down until the menu button has the focus, at most six presses, so the test does not
    // depend on how many buttons stand above it.
    for (int i = 0; i < 6 && focused() != "/Canvas/PausePanel/Box/MenuButton"; ++i) press("down");
    ASSERT_EQ(focused(), "/Canvas/PausePanel/Box/MenuButton");
    press("return");
    program->frame();
    ASSERT_EQ(engine().activeSceneName(), "Menu");
    // The Menu scene was loaded again after the ride, so the pointer from boot() no longer refers
    // to this menu.
    menu = engine().findComponent<MenuManager>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->distanceText->text, "RIDDEN 1,234 M");
    EXPECT_EQ(engine().time().timeScale(), 1.0f) << "the pause left the clock stopped";
    EXPECT_EQ(AudioSystem::listenerVolume(engine()), 1.0f) << "and the sound off";
}

TEST_F(ShippedMenu, SettingsTappedOnScreenAreStoredAndTheStoredQualityHoldsFromTheNextStart) {
    boot();
    tap("/Canvas/MainPanel/SettingsButton");
    ASSERT_TRUE(shown("/Canvas/SettingsPanel"));
    const std::string box = "/Canvas/SettingsPanel/Box";
    tap(box + "/Quality/Quality2");
    tap(box + "/Steering/Control2");
    tap(box + "/AutoGas/AutoGasToggle");
    tap(box + "/Sound/SoundToggle");
    // The stored number is one above the engine's level: tile Quality2 stores 3 and sets level 2.
    // Control2, by contrast, stores the number in its own name.
    EXPECT_EQ(engine().prefs().getInt("Quality", -1), 3);
    EXPECT_EQ(engine().quality().level(), 2);
    EXPECT_EQ(engine().prefs().getInt("Control", -1), 2);
    EXPECT_EQ(engine().prefs().getInt("AutoGas", -1), 1);
    EXPECT_EQ(engine().prefs().getInt("Sound", -1), 0);
    EXPECT_EQ(AudioSystem::listenerVolume(engine()), 0.0f);
    // A chosen tile is lit, the others are not.
    const auto lit = [&](const std::string& tile) {
        return engine().findPath(box + tile + "/IconImage")->get<Image>()->colour;
    };
    EXPECT_NE(lit("/Quality/Quality2"), lit("/Quality/Quality0"));
    EXPECT_EQ(lit("/Steering/Control2"), lit("/Quality/Quality2"));
    // The two on/off tiles say which they are.
    const auto says = [&](const std::string& tile) {
        return engine().findPath(box + tile + "/Label")->get<Text>()->text;
    };
    EXPECT_EQ(says("/AutoGas/AutoGasToggle"), "ON");
    EXPECT_EQ(says("/Sound/SoundToggle"), "OFF");
    tap(box + "/AutoGas/AutoGasToggle");
    EXPECT_EQ(says("/AutoGas/AutoGasToggle"), "OFF");
    EXPECT_EQ(engine().prefs().getInt("AutoGas", -1), 0);
    // Auto gas is a plain switch and flips on each tap. The quality tile tapped next is already
    // chosen, and must stay on instead of flipping off.
    tap(box + "/AutoGas/AutoGasToggle");
    tap(box + "/Quality/Quality2");
    EXPECT_TRUE(menu->settingsPanel.qualityToggles[2]->on()) << "tapping the chosen level again keeps it";

    tap("/Canvas/SettingsPanel/BackButton");
    EXPECT_TRUE(shown("/Canvas/MainPanel"));
    // The prefs are written out before boot() drops this program, so the new one has the tapped
    // settings to read from the folder.
    engine().prefs().flush();
    boot();
    EXPECT_EQ(engine().quality().level(), 2) << "applied at start, before the settings screen is opened";
    tap("/Canvas/RatePanel/Box/RateLater");  // the second visit asks for a rating
    tap("/Canvas/MainPanel/SettingsButton");
    EXPECT_EQ(focused(), box + "/Quality/Quality2") << "the keys start on the quality in force";
}

TEST_F(ShippedMenu, ResetAsksFirstThenStartsAfresh) {
    boot();
    // Both values are put straight into the prefs, giving the reset something to erase: answering
    // no must leave the distance alone, answering yes must clear it along with the quality.
    engine().prefs().setInt("Distance", 60000);
    engine().prefs().setInt("Quality", 4);
    tap("/Canvas/MainPanel/SettingsButton");
    tap("/Canvas/SettingsPanel/ResetButton");
    ASSERT_TRUE(shown("/Canvas/SettingsPanel/ResetConfirm"));
    tap("/Canvas/SettingsPanel/ResetConfirm/Box/ResetNo");
    EXPECT_FALSE(shown("/Canvas/SettingsPanel/ResetConfirm"));
    EXPECT_EQ(engine().prefs().getInt("Distance", 0), 60000);
    tap("/Canvas/SettingsPanel/ResetButton");
    tap("/Canvas/SettingsPanel/ResetConfirm/Box/ResetYes");
    program->frame();
    menu = engine().findComponent<MenuManager>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(engine().activeSceneName(), "Menu");
    EXPECT_EQ(menu->distance, 0);
    EXPECT_EQ(menu->distanceText->text, "RIDDEN 0 M");
    // Getting the fallback back means the key itself is gone, not set to some default level.
    EXPECT_EQ(engine().prefs().getInt("Quality", -1), -1);
    EXPECT_TRUE(shown("/Canvas/MainPanel"));
}

// The rate prompt of a second visit: Esc puts it off (as LATER) and asks nothing behind it.
TEST_F(ShippedMenu, TheBackKeyPutsTheRatePromptOff) {
    boot();
    std::string error;
    ASSERT_TRUE(program->loadScene("Menu", error)) << error;
    program->frame();
    ASSERT_TRUE(shown("/Canvas/RatePanel")) << "asked on the second visit";
    press("escape");
    EXPECT_FALSE(shown("/Canvas/RatePanel"));
    // One press of Esc must be used up by the prompt alone. If it also reached the main menu, the
    // quit question would open on the same press.
    EXPECT_FALSE(shown("/Canvas/ExitPanel")) << "no quit question hidden behind the prompt";
    EXPECT_EQ(engine().prefs().getInt("RateDialog", -1), 3) << "answered later";
    press("escape");
    EXPECT_TRUE(shown("/Canvas/ExitPanel")) << "then Esc asks to quit as usual";
}

// Goes through both ways in, the key and the button, and both ways of staying. Quitting only
// raises a request that the test can read, so the engine is still there to ask after QuitYes.
TEST_F(ShippedMenu, TheQuitButtonAndTheBackKeyAskBeforeQuitting) {
    boot();
    press("escape");
    ASSERT_TRUE(shown("/Canvas/ExitPanel"));
    press("escape");
    EXPECT_FALSE(shown("/Canvas/ExitPanel")) << "a second Esc stays";
    EXPECT_FALSE(engine().quitRequested());
    tap("/Canvas/MainPanel/QuitButton");
    ASSERT_TRUE(shown("/Canvas/ExitPanel"));
    tap("/Canvas/ExitPanel/Box/QuitNo");
    EXPECT_FALSE(shown("/Canvas/ExitPanel"));
    EXPECT_FALSE(engine().quitRequested());
    tap("/Canvas/MainPanel/QuitButton");
    tap("/Canvas/ExitPanel/Box/QuitYes");
    EXPECT_TRUE(engine().quitRequested());
}

// Every screen's buttons and cards keep apart and on screen, whatever the window's shape.
TEST_F(ShippedMenu, EachScreensButtonsAndCardsFitApartOnScreensOfEveryShape) {
    boot();
    struct Screen {
        std::string root;
        std::vector<std::string> parts;  // under the root
    };
    // ResetConfirm sits inside SettingsPanel, so its root is a longer path and its parts are
    // checked only against each other, not against the settings beneath.
    const std::vector<Screen> screens = {
        {"/Canvas/MainPanel", {"/RideButton", "/SettingsButton", "/QuitButton", "/Progress", "/CrossPromotion"}},
        {"/Canvas/SettingsPanel",
         {"/Box/Quality/Quality0", "/Box/Quality/Quality1", "/Box/Quality/Quality2", "/Box/Quality/Quality3",
          "/Box/Steering/Control1", "/Box/Steering/Control2", "/Box/AutoGas/AutoGasToggle", "/Box/Sound/SoundToggle",
          "/PrivacyButton", "/ResetButton", "/BackButton"}},
        {"/Canvas/SelectCarPanel", {"/Car0", "/Car1", "/Car2", "/Car3", "/BackButton"}},
        {"/Canvas/SelectMapPanel", {"/Map0", "/Map1", "/BackButton"}},
        {"/Canvas/ExitPanel", {"/Box/QuitYes", "/Box/QuitNo"}},
        {"/Canvas/SettingsPanel/ResetConfirm", {"/Box/ResetYes", "/Box/ResetNo"}},
    };
    // The comparisons are strict, so boxes that merely touch do not overlap: one that ends at x
    // 100 and one that starts there are apart.
    const auto overlap = [](const Rect& a, const Rect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    // The shapes run from about 1.33 to 1 (1024 x 768 and 2732 x 2048) through 1.6 and 1.78 to
    // about 2.17 to 1 (2340 x 1080), so both narrow and wide layouts are tried.
    for (const glm::ivec2 size : {glm::ivec2(1280, 720), glm::ivec2(1024, 768), glm::ivec2(2340, 1080),
                                  glm::ivec2(2732, 2048), glm::ivec2(1920, 1200)}) {
        // No frame runs between this and the reading of the boxes, so the test relies on
        // screenBox() following the new size at once.
        engine().screen() = {size.x, size.y};
        for (const Screen& screen : screens) {
            SCOPED_TRACE(screen.root + " on " + std::to_string(size.x) + " x " + std::to_string(size.y));
            SceneObject* root = engine().findPath(screen.root);
            ASSERT_NE(root, nullptr);
            // Switches on the root and every parent above it, since a panel counts as active in
            // the hierarchy only if all its parents are. ResetConfirm needs this because
            // SettingsPanel was hidden at the end of its own turn.
            for (SceneObject* o = root; o; o = o->parent()) o->setActive(true);
            std::vector<std::pair<std::string, Rect>> boxes;
            for (const std::string& part : screen.parts) {
                SceneObject* o = engine().findPath(screen.root + part);
                ASSERT_NE(o, nullptr) << part;
                boxes.emplace_back(part, o->get<Widget>()->screenBox());
            }
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                const Rect& r = boxes[i].second;
                // The limits are inclusive: a box may end exactly on the right or bottom edge.
                EXPECT_TRUE(r.x >= 0.0f && r.y >= 0.0f && r.x + r.width <= size.x && r.y + r.height <= size.y)
                    << boxes[i].first << " leaves the screen";
                // Starting at i + 1 compares each pair once and never a box with itself; the
                // eleven settings parts make 55 pairs.
                for (std::size_t j = i + 1; j < boxes.size(); ++j)
                    EXPECT_FALSE(overlap(r, boxes[j].second)) << boxes[i].first << " overlaps " << boxes[j].first;
            }
            root->setActive(false);
        }
    }
}

// A question asked over a screen hides that screen: its card is opaque, so the buttons beneath do
// not show through between its own lines.
TEST_F(ShippedMenu, AQuestionsCardHidesTheScreenBeneathIt) {
    boot();
    for (const std::string card : {"/Canvas/ExitPanel/Box", "/Canvas/RatePanel/Box",
                                   "/Canvas/SettingsPanel/ResetConfirm/Box"}) {
        // The cards are found although their panels are closed at this point, so nothing has to be
        // opened to read their colour.
        SceneObject* o = engine().findPath(card);
        ASSERT_NE(o, nullptr) << card;
        const Image* image = o->get<Image>();
        ASSERT_NE(image, nullptr) << card;
        EXPECT_EQ(image->colour.a, 1.0f) << card;
    }
}

// On the motorcycle and map cards each line of text stands clear of the picture and of the other
// lines, all inside its card.
TEST_F(ShippedMenu, TheCardsTextsStandClearOfTheirPictures) {
    boot();
    const auto overlap = [](const Rect& a, const Rect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    // Edges may coincide with the card's own, whereas the overlap test above lets two parts touch
    // but not share any area.
    const auto inside = [](const Rect& a, const Rect& card) {
        return a.x >= card.x && a.y >= card.y && a.x + a.width <= card.x + card.width &&
               a.y + a.height <= card.y + card.height;
    };
    for (const std::string card : {"/Canvas/SelectCarPanel/Car0", "/Canvas/SelectCarPanel/Car1",
                                   "/Canvas/SelectCarPanel/Car2", "/Canvas/SelectCarPanel/Car3",
                                   "/Canvas/SelectMapPanel/Map0", "/Canvas/SelectMapPanel/Map1"}) {
        SCOPED_TRACE(card);
        SceneObject* root = engine().findPath(card);
        ASSERT_NE(root, nullptr);
        for (SceneObject* o = root; o; o = o->parent()) o->setActive(true);
        const Rect cardBox = root->get<Widget>()->screenBox();
        std::vector<std::pair<std::string, Rect>> parts;
        // Every card must have all five children, the first motorcycle and the first map included,
        // or the lookup fails the test.
        for (const std::string part : {"Picture", "Name", "Stat", "Goal", "LockText"}) {
            SceneObject* o = engine().findPath(card + "/" + part);
            ASSERT_NE(o, nullptr) << part;
            parts.emplace_back(part, o->get<Widget>()->screenBox());
        }
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_TRUE(inside(parts[i].second, cardBox)) << parts[i].first << " leaves its card";
            for (std::size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(overlap(parts[i].second, parts[j].second)) << parts[i].first << " overlaps " << parts[j].first;
        }
    }
}

// Each motorcycle card promises the top speed its motorcycle reaches: full throttle from rest on
// the test track's level straight, the highest shown speed within 30 s, to the nearest 5 km/h.
TEST(ShippedMenuCards, EachMotorcycleReachesTheTopSpeedItsCardShows) {
    Log::setQuiet(true);
    testing::TempDir dir;
    HandlingFigures ride(dir.str());
    for (int b = 0; b < 4; ++b) {
        SCOPED_TRACE("Car" + std::to_string(b));
        std::string error;
        // The menu is loaded on every turn, so the card can be found whatever scene the previous
        // launch() ended in.
        ASSERT_TRUE(ride.program().loadScene("Menu", error)) << error;
        SceneObject* stat = ride.engine().findPath("/Canvas/SelectCarPanel/Car" + std::to_string(b) + "/Stat");
        ASSERT_NE(stat, nullptr);
        const std::string text = stat->get<Text>()->text;
        int shown = 0;
        // A result of 1 means the wording before the number matched and the number was read: "TOP
        // SPEED 180 KM/H" gives 180. A change to that wording on the card fails here.
        ASSERT_EQ(std::sscanf(text.c_str(), "TOP SPEED %d KM/H", &shown), 1) << text;
        const HandlingFigures::Launch l = ride.launch(b, 30.0f);
        // The margin is 5 km/h either way, the limit included: a card saying 200 passes at 195.2
        // reached and fails at 194.9.
        EXPECT_LE(std::abs(static_cast<float>(shown) - l.topSpeed), 5.0f)
            << "the card says " << shown << " km/h, the motorcycle reaches " << l.topSpeed;
    }
    Log::setQuiet(false);
}

}  // namespace
}  // namespace rideout
