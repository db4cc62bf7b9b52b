// The menu's screens, selection, lock texts and settings, on a small menu built in code: every
// screen root, lock and toggle the operations drive, and nothing else.
#include "menu/MenuManager.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "menu/ColorChanger.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/runtime/PresentationSystems.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Toggle.hpp"
#include "ride/CodeScenes.hpp"
#include "settings/BuildSettings.hpp"
#include "support/TempDir.hpp"

namespace rideout {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The scene Menu is a function that builds the panels and wires them to a MenuManager. Tests set
// preferences first, then call boot(), then drive the manager's operations and read back panels,
// widgets, preferences and log.
class MenuFixture : public ::testing::Test {
protected:
    MenuFixture() : presentation(engine) {
        Log::setQuiet(true);
        engine.prefs().open(dir.str());
        // Runs again at each load of the scene, also when the menu reloads itself, and points menu
        // at the new component. A pointer to a panel or widget taken before a load must not be
        // used after it.
        scenes.scenes["Menu"] = [this](Engine& e) { build(e); };
        scenes.scenes["Game"] = [](Engine& e) { e.createObject("Ride"); };
        engine.setObjectBuilder(&scenes);
        // The menu comes first, so it has scene index 0, which the reset test checks.
        engine.setBuildList({"Menu", "Game"});
    }
    ~MenuFixture() override { Log::setQuiet(false); }

    // Without a parent the object stands at the top level, so hiding a panel does not hide it.
    SceneObject& node(Engine& e, const char* name, SceneObject* parent = nullptr) {
        SceneObject& o = e.createObject(name);
        if (parent) o.transform().setParent(&parent->transform(), false);
        return o;
    }
    Ref<Toggle> toggle(Engine& e, const char* name) { return Ref<Toggle>(&node(e, name).add<Toggle>()); }

    // Makes the smallest menu the operations can run on. The widgets are left unlike what a
    // working menu shows, so that a test can see the manager set them.
    void build(Engine& e) {
        SceneObject& m = node(e, "MenuManager");
        menu = &m.add<MenuManager>();
        // Taken over at build time, so a test has to set the fixture's flag before boot().
        menu->debugBool = debugBool;
        menu->mainPanel.mainPanelRoot.reset(&node(e, "Main"));
        menu->exitPanel.reset(&node(e, "Exit"));
        menu->exitPanel->setActive(false);
        MenuManager::SettingsPanel& s = menu->settingsPanel;
        s.settingPanelRoot.reset(&node(e, "Settings"));
        // Lies under the settings root and so is seen only while the settings are shown, whatever
        // its own state.
        menu->resetConfirmPanel.reset(&node(e, "Reset", s.settingPanelRoot.get()));
        menu->resetConfirmPanel->setActive(false);
        menu->privacyButton.reset(&node(e, "Privacy", s.settingPanelRoot.get()));
        s.soundToggle = toggle(e, "Sound");
        for (const char* q : {"Q0", "Q1", "Q2", "Q3"}) s.qualityToggles.push_back(toggle(e, q));
        s.control1 = toggle(e, "C1");
        s.control2 = toggle(e, "C2");
        s.autoGas = toggle(e, "AG");
        MenuManager::SelectCarPanel& c = menu->selectCarPanel;
        c.selectCarPanelRoot.reset(&node(e, "Cars"));
        // Each choice starts not clickable and with its lock showing. The tests can then tell that
        // the menu opened it and did not merely find it open.
        const auto entry = [&](const char* name, Ref<SceneObject>& button, Ref<SceneObject>& lock, Ref<Text>& text) {
            SceneObject& b = node(e, name);
            b.add<Button>().interactable = false;
            button.reset(&b);
            lock.reset(&node(e, "Lock", &b));
            text.reset(&node(e, "LockText", &b).add<Text>());
        };
        entry("Car1", c.car1, c.car1Lock, c.car1LockText);
        entry("Car2", c.car2, c.car2Lock, c.car2LockText);
        entry("Car3", c.car3, c.car3Lock, c.car3LockText);
        MenuManager::SelectMapPanel& p = menu->selectMapPanel;
        p.selectMapPanelRoot.reset(&node(e, "Maps"));
        entry("Map1", p.map1, p.map1Lock, p.map1LockText);
        menu->loadingPanel.reset(&node(e, "Loading"));
    }

    // Loads the menu at once and runs one frame, in which it starts. May be called again within a
    // test: the menu is then new while the preferences stay, unless the test clears them.
    void boot() {
        std::string error;
        ASSERT_TRUE(engine.loadSceneNow("Menu", error)) << error;
        engine.frame(kFrame);
    }
    // Shown means active together with all its parents. A name that is not found counts as not
    // shown.
    bool on(const char* name) {
        SceneObject* o = engine.find(name);
        return o && o->activeInHierarchy();
    }
    /// Main, settings, motorcycles, maps, loading: which are shown.
    std::string screens() {
        // One digit a screen, in the order of the numbers ChangeStatus takes: 01000 is the
        // settings, number 1.
        std::string out;
        for (const char* s : {"Main", "Settings", "Cars", "Maps", "Loading"}) out += on(s) ? '1' : '0';
        return out;
    }
    // Uses two frames, one with the key down and one with it up again, so that the next call is a
    // new press and not a held key.
    void pressBack(const std::string& key = "escape") {
        engine.input().scripted().keyDown(key);
        engine.frame(kFrame);
        engine.input().scripted().keyUp(key);
        engine.frame(kFrame);
    }

    testing::TempDir dir;
    Engine engine;
    PresentationSystems presentation;
    testing::CodeScenes scenes;
    MenuManager* menu = nullptr;
    bool debugBool = false;
};

TEST_F(MenuFixture, StartGivesBackSoundAndClockShowsTheMainScreenAndReadsTheDistance) {
    // Stored before the load, because the menu reads the distance when it starts.
    engine.prefs().setInt("Distance", 31337);
    engine.time().setTimeScale(0.0f);
    AudioSystem::setListenerVolume(engine, 0.0f);
    boot();
    EXPECT_EQ(engine.time().timeScale(), 1.0f);
    EXPECT_EQ(AudioSystem::listenerVolume(engine), 1.0f);
    EXPECT_EQ(screens(), "10000");
    EXPECT_EQ(menu->distance, 31337);
}

TEST_F(MenuFixture, ChangeStatusShowsOneScreenAndRemembersOnlyTheFirstThree) {
    boot();
    struct Case {
        int num;
        const char* shown;
        int prevStatus;
    };
    // The rows build on each other. Screens 3 and 4 leave prevStatus at the last value from 0 to
    // 2, and -1 and 5 leave both the shown screen and prevStatus as the row before had them.
    const Case cases[] = {{1, "01000", 1}, {2, "00100", 2}, {3, "00010", 2}, {4, "00001", 2},
                          {0, "10000", 0}, {3, "00010", 0}, {-1, "00010", 0}, {5, "00010", 0}};
    for (const Case& c : cases) {
        menu->ChangeStatus(c.num);
        EXPECT_EQ(screens(), c.shown) << "ChangeStatus(" << c.num << ")";
        EXPECT_EQ(menu->prevStatus, c.prevStatus) << "ChangeStatus(" << c.num << ")";
        EXPECT_FALSE(on("Exit")) << "no screen change touches the exit panel";
    }
}

TEST_F(MenuFixture, BackKeyAsksToQuitOnTheMainScreenAndGoesHomeFromAnyOther) {
    boot();
    pressBack();
    EXPECT_TRUE(on("Exit"));
    EXPECT_EQ(screens(), "10000");
    pressBack("gamepad b");
    EXPECT_FALSE(on("Exit")) << "the back key answers the quit question with stay";
    EXPECT_EQ(screens(), "10000");
    EXPECT_FALSE(engine.quitRequested());

    menu->ChangeStatus(1);
    // The settings must be showing, since the question lies under their root.
    menu->AskReset();
    pressBack();
    EXPECT_FALSE(on("Reset")) << "the back key answers the reset question with cancel";
    // Needed beside the check above: the question would also be out of sight if the whole settings
    // screen had closed.
    EXPECT_EQ(screens(), "01000") << "and stays on the settings";

    // Includes screen 4, so the back key leads home even from the loading screen.
    for (int screen : {1, 2, 3, 4}) {
        menu->ChangeStatus(screen);
        pressBack();
        EXPECT_EQ(screens(), "10000") << "from screen " << screen;
        EXPECT_FALSE(on("Exit")) << "from screen " << screen;
    }
    menu->ChangeStatus(3);
    // Still 2, from ChangeStatus(2) in the loop above, as 3 and 4 do not store theirs. Going home
    // by ChangeStatus(0) would have made it 0.
    const int prev = menu->prevStatus;
    pressBack("gamepad b");
    EXPECT_EQ(screens(), "10000") << "the pad's B is a back key too";
    EXPECT_EQ(menu->prevStatus, prev) << "the back key does not change prevStatus";
    pressBack("gamepad start");
    EXPECT_TRUE(on("Exit")) << "a second back key on the main screen opens the exit panel";
    menu->CloseExitPanel();
    EXPECT_FALSE(on("Exit"));
}

TEST_F(MenuFixture, LockTextsCountTowardEachThresholdWithTheirSeparators) {
    struct Case {
        int distance;
        bool debug;
        const char* car1;
        const char* car2;
        const char* car3;
        const char* map1;
    };
    // The thresholds are 25000, 50000 and 75000 for the motorcycles and 100000 for the map. 24999
    // is one short and still counts, 25000 already opens. The threshold is padded to six places,
    // hence two spaces before 25000 and one before 100000.
    const Case cases[] = {
        {0, false, "0 /  25000", "0 /  50000", "0 /  75000", "0 / 100000"},
        {24999, false, "24999 /  25000", "24999 /  50000", "24999 /  75000", "24999 / 100000"},
        {25000, false, "Open", "25000 /  50000", "25000 /  75000", "25000 / 100000"},
        {30000, false, "Open", "30000 /  50000", "30000 /  75000", "30000 / 100000"},
        {0, true, "Open", "Open", "Open", "Open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "distance " << c.distance << (c.debug ? " with debugBool" : ""));
        engine.prefs().setInt("Distance", c.distance);
        // Both the distance and the flag must be in place before boot(), which builds a new menu
        // for each row.
        debugBool = c.debug;
        boot();
        // The texts are read after opening their screen: 2 for the motorcycles, 3 for the maps.
        menu->ChangeStatus(2);
        const MenuManager::SelectCarPanel& p = menu->selectCarPanel;
        EXPECT_EQ(p.car1LockText->text, c.car1);
        EXPECT_EQ(p.car2LockText->text, c.car2);
        EXPECT_EQ(p.car3LockText->text, c.car3);
        menu->ChangeStatus(3);
        EXPECT_EQ(menu->selectMapPanel.map1LockText->text, c.map1);
        // Thresholds change only the texts: every choice stays open.
        for (const Ref<SceneObject>* b : {&p.car1, &p.car2, &p.car3, static_cast<const Ref<SceneObject>*>(&menu->selectMapPanel.map1)}) {
            // Holds at distance 0 as well, though each button was built not clickable and with its
            // lock showing.
            EXPECT_TRUE((*b)->get<Button>()->interactable);
            EXPECT_FALSE((*b)->transform().findChild("Lock")->object().activeSelf());
        }
    }
    // The last row ran with the flag set, so the menu has overwritten the stored 0.
    EXPECT_EQ(engine.prefs().getInt("Distance", 0), MenuManager::kDebugDistance);
}

TEST_F(MenuFixture, NextUnlockNamesTheNearestThresholdAhead) {
    boot();
    // The first name in each list is never a goal: B, C and D go with 25000, 50000 and 75000, and
    // FIELDS with 100000.
    menu->carNames = {"A", "B", "C", "D"};
    menu->mapNames = {"TOWN", "FIELDS"};
    // The nearest goal is the first threshold above the distance. At 60000 B and C are behind, so
    // it is D, with 75000 - 60000 = 15000 to go. A distance equal to a threshold has reached it,
    // so at 100000 none is left.
    const std::pair<int, const char*> cases[] = {
        {0, "NEXT GOAL: B AT 25,000 M  (25,000 M TO GO)"},
        {60000, "NEXT GOAL: D AT 75,000 M  (15,000 M TO GO)"},
        {99999, "NEXT GOAL: FIELDS AT 100,000 M  (1 M TO GO)"},
        {100000, "EVERY GOAL REACHED"},
    };
    for (const auto& [distance, text] : cases) {
        // Set on the running menu; the text is worked out from this field at each call, with no
        // reload.
        menu->distance = distance;
        EXPECT_EQ(menu->nextUnlock(), text) << distance;
    }
}

TEST_F(MenuFixture, SelectCarStoresOnlyKnownMotorcyclesAndAlwaysMovesOnToTheMaps) {
    boot();
    struct Case {
        int num;
        int stored;
        const char* log;
    };
    // The order matters: 4 and -1 are not motorcycles, so the 2 stored by the third row must
    // survive them.
    const Case cases[] = {{0, 0, "Car : 0 Selected"}, {3, 3, "Car : 3 Selected"}, {2, 2, "Car : 2 Selected"},
                          {4, 2, nullptr},           {-1, 2, nullptr}};
    for (const Case& c : cases) {
        menu->ChangeStatus(2);
        // New for each row, so a line logged by an earlier choice cannot satisfy the check.
        LogCapture log;
        menu->SelectCar(c.num);
        // -7 is a default that no row stores, so getting it back would mean the key is missing.
        EXPECT_EQ(engine.prefs().getInt("Car", -7), c.stored) << c.num;
        if (c.log) EXPECT_TRUE(log.contains(c.log)) << c.num;
        else EXPECT_FALSE(log.contains("Selected")) << c.num;
        EXPECT_EQ(screens(), "00010") << c.num;
    }
}

TEST_F(MenuFixture, SelectMapStoresTheMapMutesAndStartsTheRideWithoutAnAdvertisement) {
    struct Case {
        int num;
        int stored;  ///< -7: nothing written
        const char* log;
    };
    const Case cases[] = {{1, 1, "Map : 1 Selected"}, {0, 0, "Map : 0 Selected"}, {2, -7, nullptr}, {-1, -7, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.num);
        // Clears the map stored by the row before; otherwise an unknown number could not be seen
        // to write nothing.
        engine.prefs().clearAll();
        // The row before ended in the ride's scene, so the menu has to be loaded again.
        boot();
        LogCapture log;
        menu->SelectMap(c.num);
        EXPECT_EQ(engine.prefs().getInt("Map", -7), c.stored);
        if (c.log) {
            EXPECT_TRUE(log.contains(c.log));
        }
        // True for the unknown numbers too: they store nothing but still lead to the ride.
        EXPECT_EQ(screens(), "00001");
        // The row before left the volume at 0 and boot() brought it back to 1, so the 0 here comes
        // from this SelectMap.
        EXPECT_EQ(AudioSystem::listenerVolume(engine), 0.0f);
        EXPECT_TRUE(log.contains("no ad manager alive"));
        // The scene changes in the next frame, not inside SelectMap, so the loading screen could
        // be checked above.
        engine.frame(kFrame);
        EXPECT_EQ(engine.activeSceneName(), "Game") << "the ride starts though no advertisement was ready";
    }
}

TEST_F(MenuFixture, WarmUpSetsTheWidgetsFromTheStoredValues) {
    struct Case {
        // Empty means the key is not stored at all, which is not the same as a stored 0.
        std::optional<int> sound, quality, control, autoGas;
        bool soundOn;
        int position;  ///< -1: no quality toggle on
        int level;     ///< quality level afterwards
        bool arrows;
        bool autoGasOn;
    };
    // Quality is stored one higher than the toggle's position: 1 to 4 stand for toggles 0 to 3,
    // and a missing key acts as 1. Sound is off only at 0. The arrows go with control 1 or none
    // stored, and 2 and 7 both give the other control. Auto gas is on for 1 and 3, off for 0 or
    // none.
    const Case cases[] = {
        {{}, {}, {}, {}, true, 0, 0, true, false},  // a fresh install
        {0, 1, 1, 1, false, 0, 0, true, true},
        {1, 2, 2, 0, true, 1, 1, false, false},
        {5, 3, 7, 3, true, 2, 2, false, true},
        {1, 4, 1, {}, true, 3, 3, true, false},
        {1, 0, 1, 1, true, -1, 1, true, true},  // out of range: widgets and level as they were
        {1, 5, 1, 0, true, -1, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "quality " << c.quality.value_or(-99) << " control " << c.control.value_or(-99));
        engine.prefs().clearAll();
        if (c.sound) engine.prefs().setInt("Sound", *c.sound);
        if (c.quality) engine.prefs().setInt("Quality", *c.quality);
        if (c.control) engine.prefs().setInt("Control", *c.control);
        if (c.autoGas) engine.prefs().setInt("AutoGas", *c.autoGas);
        // A level chosen beforehand, so the out-of-range rows have something to leave alone: they
        // expect this 1 afterwards.
        engine.quality().setLevel(1);
        boot();
        // Put to the opposite of what is expected, so the check passes only if opening the
        // settings sets it.
        menu->settingsPanel.autoGas->setOn(!c.autoGasOn);  // whatever the scene had
        LogCapture log;
        menu->ChangeStatus(1);
        const MenuManager::SettingsPanel& s = menu->settingsPanel;
        EXPECT_EQ(s.soundToggle->on(), c.soundOn);
        // With position -1 no index matches, so all four toggles must be off, as they were built.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(s.qualityToggles[i]->on(), i == c.position) << "toggle " << i;
        EXPECT_EQ(engine.quality().level(), c.level);
        // The line appears only when a stored quality is in range and is applied.
        EXPECT_EQ(log.contains("Quality : "), c.position >= 0);
        EXPECT_EQ(s.control1->on(), c.arrows);
        EXPECT_EQ(s.control2->on(), !c.arrows);
        EXPECT_EQ(s.autoGas->on(), c.autoGasOn);
        EXPECT_EQ(screens(), "01000");
    }
}

TEST_F(MenuFixture, ThePrivacyButtonIsOfferedOnlyWithAnAddressToOpen) {
    for (const char* address : {"", "https://apps.rideout.example/privacy", ""}) {
        SCOPED_TRACE(address);
        BuildSettings settings;
        settings.privacyPolicy = address;
        // Shared by the whole process and not part of the engine, so it is set before each load
        // and put back after the loop for the tests that follow.
        BuildSettings::setCurrent(settings);
        boot();
        menu->ChangeStatus(1);
        // The button lies under the settings root, so it can count as shown only because the
        // settings were opened first.
        EXPECT_EQ(on("Privacy"), *address != '\0');
    }
    BuildSettings::resetCurrent();
}

TEST_F(MenuFixture, EverySettingWritesItsKeyAndSaysSo) {
    boot();
    struct Case {
        std::function<void(MenuManager&)> op;
        const char* key;
        int value;
        const char* log;  ///< null: logs nothing
    };
    // QualityToggle takes the position and logs it but stores one more: toggle 1 logs 1 and stores
    // 2. The last sound and control rows leave the sound on and control 1 chosen, which the checks
    // after the loop use.
    const Case cases[] = {
        {[](MenuManager& m) { m.QualityToggle(1); }, "Quality", 2, "Quality : 1"},
        {[](MenuManager& m) { m.QualityToggle(3); }, "Quality", 4, "Quality : 3"},
        {[](MenuManager& m) { m.QualityToggle(0); }, "Quality", 1, "Quality : 0"},
        {[](MenuManager& m) { m.SelectControl2(); }, "Control", 2, "Control : 2"},
        {[](MenuManager& m) { m.SelectControl1(); }, "Control", 1, "Control : 1"},
        {[](MenuManager& m) { m.AutoGas(true); }, "AutoGas", 1, "AutoGas : On"},
        {[](MenuManager& m) { m.AutoGas(false); }, "AutoGas", 0, "AutoGas : Off"},
        {[](MenuManager& m) { m.Sound(false); }, "Sound", 0, nullptr},
        {[](MenuManager& m) { m.Sound(true); }, "Sound", 1, nullptr},
    };
    for (const Case& c : cases) {
        LogCapture log;
        c.op(*menu);
        EXPECT_EQ(engine.prefs().getInt(c.key, -7), c.value) << c.key;
        if (c.log) {
            // Exactly one line: an operation that set off a second one through its widgets would
            // log twice.
            ASSERT_EQ(log.lines().size(), 1u) << c.log;
            EXPECT_EQ(log.lines()[0].text, c.log);
        } else {
            EXPECT_TRUE(log.lines().empty()) << c.key;
        }
    }
    EXPECT_EQ(AudioSystem::listenerVolume(engine), 1.0f);
    menu->Sound(false);
    EXPECT_EQ(AudioSystem::listenerVolume(engine), 0.0f);

    // Exactly one quality toggle is on, the chosen one, and the renderer follows.
    menu->QualityToggle(2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(menu->settingsPanel.qualityToggles[i]->on(), i == 2);
    // The renderer's level counts from 0 like the toggles, so it is 2 while the stored value is 3.
    EXPECT_EQ(engine.quality().level(), 2);
    menu->QualityToggle(4);
    menu->QualityToggle(-1);
    // Still the 3 stored by QualityToggle(2); neither 4 nor -1 is clamped to a valid toggle.
    EXPECT_EQ(engine.prefs().getInt("Quality", -7), 3) << "out of range does nothing";
    EXPECT_EQ(engine.quality().level(), 2);
    EXPECT_TRUE(menu->settingsPanel.control1->on());
    EXPECT_FALSE(menu->settingsPanel.control2->on());
}

TEST_F(MenuFixture, ResetClearsEveryKeyAndComesBackToTheMenuAtDistanceZero) {
    engine.prefs().setInt("Distance", 80000);
    boot();
    // Fills three more keys beside the distance, so the reset has something to clear in each.
    menu->QualityToggle(3);
    menu->AutoGas(true);
    menu->SelectControl2();
    menu->ResetGame();
    // This frame brings the menu's scene back; the one after it gives the new menu its start,
    // where it reads the distance.
    engine.frame(kFrame);
    EXPECT_EQ(engine.activeSceneIndex(), 0);
    engine.frame(kFrame);
    // The pointer now leads to the rebuilt menu, because building the scene set it anew.
    EXPECT_EQ(menu->distance, 0);
    // -7 coming back means the key is gone, not merely set to 0, and that the new menu has not
    // written it again.
    for (const char* key : {"Distance", "Quality", "AutoGas", "Control"}) EXPECT_EQ(engine.prefs().getInt(key, -7), -7) << key;
    menu->ChangeStatus(2);
    EXPECT_EQ(menu->selectCarPanel.car1LockText->text, "0 /  25000");
}

TEST(ColorChanger, PaintsItselfAndItsIconForEachState) {
    Engine engine;
    PresentationSystems presentation(engine);
    const glm::vec4 set(1, 0.5f, 0, 1), clear(0.2f, 0.2f, 0.2f, 1);
    // Builds a tile with an icon and a label as children. The blue and green it starts with are
    // neither the set nor the clear colour, so a match later shows that the tile was painted.
    const auto make = [&](bool toggledOn) {
        SceneObject& o = engine.createObject("Tile");
        o.add<Image>().colour = glm::vec4(0, 0, 1, 1);
        o.add<Toggle>().isOn = toggledOn;
        SceneObject& icon = engine.createObject("IconImage");
        icon.transform().setParent(&o.transform(), false);
        icon.add<Image>().colour = glm::vec4(0, 1, 0, 1);
        SceneObject& label = engine.createObject("Label");
        label.transform().setParent(&o.transform(), false);
        label.add<Text>().text = "SOUND";
        ColorChanger* c = &o.add<ColorChanger>();
        c->changeColor = set;
        c->originalColor = clear;
        return std::pair{c, icon.get<Image>()};
    };
    const auto words = [](ColorChanger* c) { return c->transform().findChild("Label")->object().get<Text>()->text; };
    auto [plain, plainIcon] = make(false);
    auto [preset, presetIcon] = make(true);
    // Both tiles take their first colours in this frame, from the state of their toggles and
    // without a call to ChangeColor.
    engine.frame(kFrame);
    EXPECT_EQ(plain->object().get<Image>()->colour, clear);
    EXPECT_EQ(plainIcon->colour, clear);
    EXPECT_EQ(presetIcon->colour, set) << "a toggle already on keeps the set colour";
    // Called directly with the new state; the toggle itself is not clicked and isOn stays as it
    // was.
    plain->ChangeColor(true);
    EXPECT_EQ(plain->object().get<Image>()->colour, set);
    EXPECT_EQ(plainIcon->colour, set);
    plain->ChangeColor(false);
    EXPECT_EQ(plainIcon->colour, clear);
    EXPECT_EQ(plain->object().get<Image>()->colour, clear);
    EXPECT_EQ(words(plain), "SOUND") << "without texts the label is left alone";

    auto [worded, wordedIcon] = make(false);
    // The texts are set before the tile's first frame, since that frame already writes the one for
    // its state.
    worded->changeText = "ON";
    worded->originalText = "OFF";
    engine.frame(kFrame);
    EXPECT_EQ(words(worded), "OFF") << "a clear toggle says so from its first frame";
    worded->ChangeColor(true);
    EXPECT_EQ(words(worded), "ON");
    EXPECT_EQ(wordedIcon->colour, set);
    worded->ChangeColor(false);
    EXPECT_EQ(words(worded), "OFF");
}

}  // namespace
}  // namespace rideout
