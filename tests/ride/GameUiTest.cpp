// The ride's heads-up display and panels as the Game scene ships them: every button tapped where it
// is drawn reaches its operation, the control layout follows the settings, the fade chain ends in a
// respawn, Esc pauses only a ride, and the layout fits screens of every shape.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "app/Program.hpp"
#include "bike/CanvasController.hpp"
#include "bike/BikeControl.hpp"
#include "camera/BikeCamera.hpp"
#include "effects/PoliceLights.hpp"
#include "platform/math/Euler.hpp"
#include "platform/ads/HouseAds.hpp"
#include "platform/ads/HouseAdsView.hpp"
#include "platform/anim/Rig.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/core/Log.hpp"
#include "platform/os/OutsideWorld.hpp"
#include "platform/os/Share.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Slider.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Widget.hpp"
#include "platform/ui/WidgetSystem.hpp"
#include "ride/GameManager.hpp"
#include "support/TempDir.hpp"
#include "traffic/AIContoller.hpp"
#include "platform/gui/Gui.hpp"
#include "platform/gui/GuiSystem.hpp"

namespace rideout {
namespace {

using RideState = GameManager::RideState;

// These strings are built in the order they are written, so kHud must stay above kLayouts, which
// is put together from it.
const std::string kHud = "/Canvas/HUD";
const std::string kLayouts = kHud + "/Controls";
// The pause and fuel paths end at the box inside their panel, while kTank names the panel itself.
// Code that wants a tank button therefore adds "/Box" on its own, and code that asks whether a
// pause or fuel panel is up spells out the panel's path.
const std::string kPause = "/Canvas/PausePanel/Box";
const std::string kFuel = "/Canvas/OutOfFuelPanel/Box";
const std::string kTank = "/Canvas/TankPanel";

// Fixture for tests that drive a headless program through its real input path. A test calls ride()
// to boot and load the scene, reach() to bring the ride to a state, then touch(), lift() or tap()
// on widget paths, and reads the outcome from gm, controls or the widgets. Both raw pointers
// belong to the program of the latest ride(), so a pointer taken from the scene before another
// ride() must not be used after it.
class GameUi : public ::testing::Test {
public:
    void SetUp() override { Log::setQuiet(true); }
    void TearDown() override {
        // The program goes down while the log is still quiet, so its shutdown stays out of the
        // test output too.
        program.reset();
        Log::setQuiet(false);
    }

    /// The game booted as a player starts it, then the scene "Game" with these settings.
    void ride(int control = 1, int autoGas = 0, int car = 0) {
        // The old program must be gone before the next is made on the same data directory.
        // Assigning the new one alone would build it while the old one was still alive. From here
        // until the lookups below, gm and controls point at nothing usable.
        program.reset();
        Program::Settings s;
        s.headless = true;
        s.dataDir = data.str();
        s.seed = 7;
        program = std::make_unique<Program>(s);
        std::string error;
        // The ASSERT macros return from the function they stand in, which is why ride() and
        // reach() return void and hand their results over through the members.
        ASSERT_TRUE(program->boot(error)) << error;
        // The settings go in after boot, when there is an engine to hold them, and before the
        // scene loads, so that the scene starts with them. All three are written on each ride, so
        // a default argument also replaces what an earlier ride of the same test had set.
        engine().prefs().setInt("Control", control);
        engine().prefs().setInt("AutoGas", autoGas);
        engine().prefs().setInt("Car", car);
        ASSERT_TRUE(program->loadScene("Game", error)) << error;
        program->frame();
        gm = engine().findComponent<GameManager>();
        ASSERT_NE(gm, nullptr);
        controls = engine().findComponent<CanvasController>();
        ASSERT_NE(controls, nullptr);
    }

    /// Takes the ride to a state the way its operations do.
    void reach(RideState state) {
        // This is the state ride() leaves behind, so there is nothing to do. The other states are
        // reached through Resume(), which starts the ride.
        if (state == RideState::WaitingForTap) return;
        gm->Resume();
        if (state == RideState::Paused) gm->PauseGame();
        if (state == RideState::OutOfFuel || state == RideState::Refuelled) {
            // The fuel is counted in seconds of riding. A frame lasts 1/60 s, about 0.017, which
            // is more than the 0.01 left here, so the single frame below empties the tank.
            gm->timeToReFuel = 0.01f;
            program->frame();
        }
        // Refuelled is reached from OutOfFuel, so the branch above has already run the tank dry
        // for this state as well.
        if (state == RideState::Refuelled) gm->Refuel();
        program->frame();
        // A setup that went astray is reported here and not as a puzzling failure later in the
        // test.
        ASSERT_EQ(gm->rideState(), state);
    }

    /// A ride whose RESPAWN has brought up the full-screen advertisement, drawn for a frame;
    /// null if it did not show.
    HouseAds* respawnUnderTheAdvertisement() {
        ride();
        reach(RideState::Riding);
        // The cast gives null when there is no advertisement service or it is of another type, and
        // the caller's ASSERT_NE then reports it.
        auto* house = dynamic_cast<HouseAds*>(OutsideWorld::of(engine())->ads);
        if (!house) return nullptr;
        seconds(3.0f);  // the interstitial loads
        tap(kHud + "/RespawnButton");
        // RESPAWN only starts the fade-in, and the respawn with its advertisement comes when that
        // clip ends. The loop allows up to 180 frames, three seconds, and stops as soon as the
        // advertisement is up.
        for (int i = 0; i < 180 && !house->isShowing(); ++i) program->frame();
        if (!house->isShowing()) return nullptr;
        program->frame();
        return house;
    }

    // Dereferences program, so it may be called only once ride() has made one.
    Engine& engine() { return program->engine(); }
    WidgetSystem& widgets() { return *engine().system<WidgetSystem>(); }
    SceneObject* at(const std::string& path) { return engine().findPath(path); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) program->frame();
    }
    // Rounding to the nearest frame keeps a float product just under a whole number from losing
    // one: 3.0 gives 180 frames and 1.0 gives 60.
    void seconds(float s) { frames(static_cast<int>(std::lround(s * 60.0f))); }

    /// The centre of the widget on screen, where a thumb would land.
    glm::vec2 centreOf(const std::string& path) {
        SceneObject* o = at(path);
        // A function that returns a value cannot use ASSERT, so a missing object is recorded as a
        // failure and the point (-1, -1), outside the screen, is returned in its place.
        EXPECT_NE(o, nullptr) << path;
        if (!o || !o->get<Widget>()) return glm::vec2(-1.0f);
        const Rect box = o->get<Widget>()->screenBox();
        // A box at x 100 that is 40 wide gives 120.
        return {box.x + box.width / 2.0f, box.y + box.height / 2.0f};
    }
    /// Finger `pointer` goes down on the widget, as the desktop hands it on (to what is drawn on
    /// top there); its press is seen by the next frame.
    void touch(const std::string& path, int pointer = 1) {
        engine().system<GuiSystem>()->pointerDown(engine(), pointer, centreOf(path));
        program->frame();
    }
    void lift(const std::string& path, int pointer = 1) {
        // The finger is lifted at the widget's centre as it is now, worked out afresh. The pointer
        // number must be the one that went down, or the press stays with the first finger.
        engine().system<GuiSystem>()->pointerUp(engine(), pointer, centreOf(path));
        program->frame();
    }
    void tap(const std::string& path) {
        // A tap takes two frames, one after the press and one after the release, so the ride has
        // moved on by two frames when the caller looks.
        touch(path);
        lift(path);
    }

    bool shown(const std::string& path) {
        SceneObject* o = at(path);
        // A path that finds nothing counts as not shown, and an object that is on itself counts as
        // hidden when one of its parents is off.
        return o && o->activeInHierarchy();
    }

    // Declared before the program so that it is destroyed after it: members go in reverse order,
    // and the program was given this directory as its data directory.
    testing::TempDir data;
    std::unique_ptr<Program> program;
    GameManager* gm = nullptr;
    CanvasController* controls = nullptr;
};

TEST_F(GameUi, EveryPanelFieldOfTheRideManagerIsWiredAndTheRideStartsBehindTapToStart) {
    ride();
    const GameManager::ControlPanel& c = gm->controlPanel;
    // Each reference is turned into a bool and paired with its name, so a failure says which field
    // is empty. A field added to one of the panels has to be added here too, as nothing else would
    // notice it.
    const std::vector<std::pair<const char*, bool>> wired = {
        {"controlPanelRoot", bool(c.controlPanelRoot)}, {"arrowControl", bool(c.arrowControl)},
        {"arrowControlAG", bool(c.arrowControlAG)},     {"tiltControl", bool(c.tiltControl)},
        {"tiltControlAG", bool(c.tiltControlAG)},       {"distanceText", bool(c.distanceText)},
        {"speedText", bool(c.speedText)},               {"gearText", bool(c.gearText)},
        {"fuelSlider", bool(c.fuelSlider)},             {"countDownText", bool(c.countDownText)},
        {"movePanel", bool(c.movePanel)},               {"fadePanel", bool(c.fadePanel)},
        {"pausePanelRoot", bool(gm->pausePanel.pausePanelRoot)},
        {"pause refuelButton", bool(gm->pausePanel.refuelButton)},
        {"pause menuButton", bool(gm->pausePanel.menuButton)},
        {"resumeButton", bool(gm->pausePanel.resumeButton)},
        {"pause titleText", bool(gm->pausePanel.titleText)},
        {"outOfFuelPanelRoot", bool(gm->outOfFuelPanel.outOfFuelPanelRoot)},
        {"out-of-fuel refuelButton", bool(gm->outOfFuelPanel.refuelButton)},
        {"out-of-fuel menuButton", bool(gm->outOfFuelPanel.menuButton)},
        {"out-of-fuel titleText", bool(gm->outOfFuelPanel.titleText)},
        {"tankPanelRoot", bool(gm->tankPanel.tankPanelRoot)},
        {"tank titleText", bool(gm->tankPanel.titleText)},
        {"loadingPanel", bool(gm->loadingPanel)},
        {"tapToStartPanel", bool(gm->tapToStartPanel)},
        {"pauseButton", bool(gm->pauseButton)},
    };
    // EXPECT and not ASSERT, so one run lists all the empty fields at once.
    for (const auto& [field, set] : wired) EXPECT_TRUE(set) << field;

    // The fuel bar spans the tank a ride starts with, and the player cannot drag it.
    const Slider* fuel = c.fuelSlider.get();
    // The lines below read through this pointer, so an empty field must stop the test here.
    ASSERT_NE(fuel, nullptr);
    EXPECT_EQ(fuel->minValue, 0.0f);
    EXPECT_EQ(fuel->maxValue, GameManager::kStartFuel);
    EXPECT_EQ(fuel->value, GameManager::kStartFuel);
    EXPECT_FALSE(fuel->interactable);

    // The display is already up behind the tap-to-start panel, while the other panels and the fade
    // are closed and the countdown is blank.
    EXPECT_EQ(gm->rideState(), RideState::WaitingForTap);
    EXPECT_TRUE(shown("/Canvas/TapToStart"));
    EXPECT_TRUE(shown(kHud));
    EXPECT_EQ(c.countDownText->text, "");
    for (const char* off : {"/Canvas/PausePanel", "/Canvas/OutOfFuelPanel", "/Canvas/TankPanel", "/Canvas/LoadingPanel",
                            "/Canvas/HUD/FadePanel"})
        EXPECT_FALSE(shown(off)) << off;
}

TEST_F(GameUi, EachControlSettingShowsItsLayoutAndEveryTouchButtonHoldsItsControl) {
    using Held = bool CanvasController::*;
    // Ties a button's object name to the controller flag it must hold. The flag is a pointer to
    // member, so the same table works for the controller of each new ride.
    struct Touch {
        const char* button;
        Held field;
    };
    // One pair of settings, the layout that must then be the only one shown, and its buttons.
    struct Case {
        int control, autoGas;
        const char* layout;
        std::vector<Touch> touches;  // every button of the layout
    };
    const Touch left{"Left", &CanvasController::moveLeft}, right{"Right", &CanvasController::moveRight},
        gas{"Gas", &CanvasController::moveForward}, brake{"Brake", &CanvasController::moveBack},
        handBrake{"HandBrake", &CanvasController::handBrake}, nitro{"Nitro", &CanvasController::nitro};
    // Automatic gas takes away Gas, and tilt steering takes away Left and Right, so setting 2 with
    // automatic gas is left with three buttons.
    const std::vector<Case> cases = {
        {1, 0, "ArrowControl", {left, right, gas, brake, handBrake, nitro}},
        {1, 1, "ArrowControlAG", {left, right, brake, handBrake, nitro}},
        {2, 0, "TiltControl", {gas, brake, handBrake, nitro}},
        {2, 1, "TiltControlAG", {brake, handBrake, nitro}},
        {3, 0, "ArrowControl", {left, right, gas, brake, handBrake, nitro}},  // unknown: as the scene has it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("Control ") + std::to_string(c.control) + ", AutoGas " + std::to_string(c.autoGas));
        // Each case boots afresh, since the settings are written before the scene loads. The call
        // also renews controls, which is read through the member pointers below.
        ride(c.control, c.autoGas);
        reach(RideState::Riding);
        for (const char* layout : {"ArrowControl", "ArrowControlAG", "TiltControl", "TiltControlAG"})
            EXPECT_EQ(shown(kLayouts + "/" + layout), std::string(layout) == c.layout) << layout;

        const std::string base = kLayouts + "/" + c.layout;
        SceneObject* layout = at(base);
        ASSERT_NE(layout, nullptr);
        // Counting the children catches a button that is in the scene but not in the table.
        // Control 2 with AutoGas 0 lists four buttons and must have five children, the fifth being
        // the hint. Control 3 gets no extra one, as it shows the arrow layout.
        EXPECT_EQ(layout->transform().children().size(), c.touches.size() + (c.control == 2 ? 1 : 0))
            << "buttons the layout should not carry (the tilt layouts add a hint)";
        for (const Touch& t : c.touches) {
            SCOPED_TRACE(t.button);
            const std::string path = base + "/" + t.button;
            // Checked before the touch, because a finger on a hidden button would say nothing
            // about how the button is wired.
            ASSERT_TRUE(shown(path));
            touch(path);
            EXPECT_TRUE(controls->*t.field) << "held while the finger is down";
            lift(path);
            EXPECT_FALSE(controls->*t.field) << "let go with the finger";
        }
    }
}

TEST_F(GameUi, TwoThumbsHoldTwoControlsAtOnce) {
    ride();
    reach(RideState::Riding);
    const std::string gas = kLayouts + "/ArrowControl/Gas", left = kLayouts + "/ArrowControl/Left";
    // The two fingers need different pointer numbers. Lifting the second must free only its own
    // control, which is checked while the first is still down.
    touch(gas, 1);
    touch(left, 2);
    EXPECT_TRUE(controls->moveForward);
    EXPECT_TRUE(controls->moveLeft);
    lift(left, 2);
    EXPECT_TRUE(controls->moveForward);
    EXPECT_FALSE(controls->moveLeft);
    lift(gas, 1);
    EXPECT_FALSE(controls->moveForward);
}

TEST_F(GameUi, TheDashboardFollowsTheMotorcycleThroughARide) {
    ride();
    BikeCamera* camera = engine().findComponent<BikeCamera>();
    ASSERT_NE(camera, nullptr);
    const std::string tacho = kHud + "/Speedo/Tacho";
    // Compares the objects themselves, so a field wired to some other image or text fails as well
    // as an empty one.
    EXPECT_EQ(camera->BikeUI.tachometerNeedle.get(), at(tacho + "/Needle")->get<Image>());
    EXPECT_EQ(camera->BikeUI.speedText.get(), at(tacho + "/Speed")->get<Text>());
    EXPECT_EQ(camera->BikeUI.GearText.get(), at(tacho + "/Gear")->get<Text>());
    EXPECT_EQ(camera->BikeUI.barShiftGUI.get(), at(kHud + "/Speedo/Boost/Fill")->get<Image>());

    reach(RideState::Riding);
    const BikeControl* bike = gm->bikeScript.get();
    ASSERT_NE(bike, nullptr);
    Text& gear = *camera->BikeUI.GearText;
    // Finger 1 stays on the gas for the rest of the test, which is why the boost further down is
    // pressed with finger 2.
    touch(kLayouts + "/ArrowControl/Gas");
    bool sawTwo = false;
    // Six seconds of full throttle, with the dashboard compared to the motorcycle after each
    // frame.
    for (int i = 0; i < 360; ++i) {
        frames(1);
        // Each frame shows that frame's numbers.
        ASSERT_EQ(camera->BikeUI.speedText->text, std::to_string(static_cast<int>(bike->speed)));
        // The needle turns one degree for every 20 rpm from a rest of -175. At 1000 rpm that is 50
        // - 175 = -125, and from 5300 rpm on it stays at 90. The sign is turned round in the
        // rotation below, so -125 becomes a turn of +125 about z.
        const float angle = std::clamp(bike->motorRPM / 20.0f - 175.0f, -180.0f, 90.0f);
        ASSERT_NEAR(math::angleBetween(camera->BikeUI.tachometerNeedle->transform().rotation(),
                                       math::angleAxis(-angle, {0, 0, 1})),
                    0.0f, 0.05f);
        // The boost runs from 0 to 100 and the bar's scale from 0 to 1, so a boost of 50 draws the
        // bar at half its length.
        ASSERT_FLOAT_EQ(camera->BikeUI.barShiftGUI->transform().localScale().x, bike->powerShift / 100.0f);
        // Remembered across frames, because second gear may be over before the loop ends. Text and
        // colour must match in the same frame.
        sawTwo = sawTwo || (gear.text == "2" && gear.colour == glm::vec4(0, 1, 0, 1));
    }
    EXPECT_GT(bike->speed, 30.0f);
    EXPECT_TRUE(sawTwo) << "the gear shown as it changes up, in green";

    // The boost bar runs down while the boost is held, as drawn: it shrinks toward its left end.
    const Rect full = at(kHud + "/Speedo/Boost")->get<Widget>()->screenBox();
    touch(kLayouts + "/ArrowControl/Nitro", 2);
    seconds(1.0f);
    const Rect fill = camera->BikeUI.barShiftGUI->object().get<Widget>()->screenBox();
    EXPECT_LT(bike->powerShift, 100.0f);
    // The filled part starts 0.2432 of the way across the boost widget, and its left edge has to
    // stay there while it shrinks. A bar that shrank toward its middle would fail here even with
    // the right width.
    EXPECT_NEAR(fill.x, full.x + 0.2432f * full.width, 1.0f);
    // At full boost the fill is 0.6757 of the widget's width. For a widget 100 pixels wide and a
    // boost of 50 that makes 33.8 pixels, and one pixel of error is allowed.
    EXPECT_NEAR(fill.width, 0.6757f * full.width * bike->powerShift / 100.0f, 1.0f);
}

TEST_F(GameUi, EveryPanelButtonTappedWhereItIsDrawnReachesItsOperation) {
    // One tap: the state to start from, the button, the state that must follow, and further checks
    // made after it. The checks receive the fixture and not gm, since ride() replaces gm for each
    // case.
    struct Case {
        const char* what;
        RideState from;
        std::string button;
        RideState to;
        std::function<void(GameUi&)> check;
    };
    // Here the ride's scene has given way to the menu, so the check asks the engine and leaves gm
    // alone.
    const auto inMenu = [](GameUi& t) { EXPECT_EQ(t.engine().activeSceneName(), "Menu"); };
    // Makes a check for a given amount of fuel. The tank was run dry on the way to OutOfFuel, so
    // what it holds after the tap is what the button added, and the tolerance of 0.1 takes up the
    // small remainder.
    const auto fuelBy = [](float added) {
        return [added](GameUi& t) {
            EXPECT_NEAR(t.gm->timeToReFuel, added, 0.1f);
            EXPECT_TRUE(t.shown(kTank));
            EXPECT_FALSE(t.shown("/Canvas/OutOfFuelPanel"));
            EXPECT_EQ(t.gm->controlPanel.countDownText->text, "");
        };
    };
    // Shared by all the cases that end in riding. Time must run at full speed again and the panels
    // that could have been open must be closed.
    const auto riding = [](GameUi& t) {
        EXPECT_EQ(t.engine().time().timeScale(), 1.0f);
        EXPECT_TRUE(t.shown(kHud));
        for (const char* off : {"/Canvas/TapToStart", "/Canvas/PausePanel", "/Canvas/TankPanel"})
            EXPECT_FALSE(t.shown(off)) << off;
    };
    const std::vector<Case> cases = {
        {"tap to start", RideState::WaitingForTap, "/Canvas/TapToStart", RideState::Riding, riding},
        {"pause", RideState::Riding, kHud + "/PauseButton", RideState::Paused,
         [](GameUi& t) {
             EXPECT_TRUE(t.shown("/Canvas/PausePanel"));
             EXPECT_FALSE(t.shown(kHud));
             // Game time stands still in a pause, yet frames still deliver taps. The cases that
             // start from Paused depend on that.
             EXPECT_EQ(t.engine().time().timeScale(), 0.0f);
         }},
        {"resume", RideState::Paused, kPause + "/ResumeButton", RideState::Riding, riding},
        {"refuel while paused", RideState::Paused, kPause + "/RefuelButton", RideState::Refuelled,
         [](GameUi& t) { EXPECT_TRUE(t.shown(kTank)); }},
        {"menu while paused", RideState::Paused, kPause + "/MenuButton", RideState::Leaving, inMenu},
        {"refuel", RideState::OutOfFuel, kFuel + "/RefuelButton", RideState::Refuelled, fuelBy(150.0f)},
        {"double fuel", RideState::OutOfFuel, kFuel + "/DoubleFuelButton", RideState::Refuelled, fuelBy(400.0f)},
        {"menu when out of fuel", RideState::OutOfFuel, kFuel + "/MenuButton", RideState::Leaving, inMenu},
        {"continue", RideState::Refuelled, kTank + "/Box/ContinueButton", RideState::Riding, riding},
        {"tank panel tapped beside its button", RideState::Refuelled, kTank + "/Box/Title", RideState::Riding, riding},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new ride for each case, because the one before may have ended in the menu or with
        // other panels open.
        ride();
        reach(c.from);
        tap(c.button);
        // After a tap on a menu button the scene "Game" is no longer the active one, so the state
        // is not read through gm.
        if (c.to != RideState::Leaving) {
            EXPECT_EQ(gm->rideState(), c.to);
        }
        c.check(*this);
    }
}

TEST_F(GameUi, TheRidingButtonsSwitchTheViewRightTheMotorcycleAndShareTheGame) {
    ride();
    reach(RideState::Riding);
    BikeCamera* camera = gm->bikeCamera.get();
    ASSERT_NE(camera, nullptr);
    // The switch has one more position than the list has entries. With three entries there are
    // four views, and a tap in view 3 goes back to view 0.
    const int views = static_cast<int>(camera->cameraSwitchView.size()) + 1;
    const int view = camera->Switch;
    tap(kHud + "/CameraButton");
    EXPECT_EQ(camera->Switch, (view + 1) % views);

    RigidBody* body = gm->rb.get();
    ASSERT_NE(body, nullptr);
    // Taken before the tap, as the rise is measured from where the motorcycle stood and not from a
    // fixed height.
    const float before = gm->player->transform().position().y;
    tap(kHud + "/RepairButton");
    frames(1);  // the move lands at a physics step
    EXPECT_GT(gm->player->transform().position().y, before + 1.3f) << "lifted to be set down upright";

    tap(kHud + "/RespawnButton");
    EXPECT_TRUE(shown(kHud + "/FadePanel")) << "a respawn fades out first, as falling into the water does";
    // The sound goes off as the fade begins. The fade test further down checks that it comes back
    // when the panel closes.
    EXPECT_EQ(AudioSystem::listenerVolume(engine()), 0.0f);

    // The links and the share sheet, from the pause panel.
    ride();
    // The respawn tapped above is still under way, so the pause panel is tried on a new ride, made
    // just before this.
    reach(RideState::Paused);
    // The two links are checked by the text they leave in the log, so the capture has to be in
    // place before the buttons are tapped.
    LogCapture log;
    tap(kPause + "/ShareButton");
    const OutsideWorld* world = OutsideWorld::of(engine());
    ASSERT_TRUE(world && world->share);
    EXPECT_EQ(world->share->lastShared(), gm->shareText());
    tap(kPause + "/RateButton");
    EXPECT_TRUE(log.contains(gm->rateLink()));
    tap(kPause + "/MoreGamesButton");
    EXPECT_TRUE(log.contains(gm->moreGamesLink()));
    // None of the three buttons may end the pause.
    EXPECT_EQ(gm->rideState(), RideState::Paused);
}

TEST_F(GameUi, TheFadePanelFadesInRespawnsAtItsEndThenFadesOutAndCloses) {
    ride();
    reach(RideState::Riding);
    // Ride off the spawn point first, so the respawn shows.
    touch(kLayouts + "/ArrowControl/Gas");
    seconds(3.0f);
    lift(kLayouts + "/ArrowControl/Gas");
    const auto& spawns = gm->firstMap.spawnPoints;
    // Distance on the ground, x and z only, to the closest spawn point, so a motorcycle dropped
    // from a height still counts as being there. A map without spawn points would give 1e9.
    const auto nearestSpawn = [&] {
        float best = 1e9f;
        const glm::vec3 p = gm->player->transform().position();
        for (const auto& s : spawns) best = std::min(best, glm::length(glm::vec2(p.x - s->position().x, p.z - s->position().z)));
        return best;
    };
    // The checks below use a limit of one metre to tell "not moved yet" from "respawned", so they
    // mean something only if the motorcycle has gone well beyond that.
    ASSERT_GT(nearestSpawn(), 3.0f);

    SceneObject* fade = at(kHud + "/FadePanel");
    ASSERT_NE(fade, nullptr);
    Rig* rig = fade->get<Rig>();
    ASSERT_NE(rig, nullptr);
    const Widget& panel = *fade->get<Widget>();

    tap(kHud + "/RespawnButton");
    ASSERT_TRUE(fade->activeInHierarchy());
    EXPECT_EQ(rig->playingClip(), "FadeIn");
    // The tap has already run two frames, so the panel may have darkened a little.
    EXPECT_LT(panel.alpha, 0.2f) << "it starts clear";

    // Darkening, with the motorcycle where it was, until the fade-in ends in Respawn.
    float last = panel.alpha;
    int frame = 0;
    // The checks come before the frame, so they see only moments when the fade-in is still
    // playing. The frame that ends the clip also respawns, and the loop leaves before measuring
    // the distance again. The limit of 120 frames keeps a stuck clip from hanging the test.
    for (; frame < 120 && rig->playingClip() == "FadeIn"; ++frame) {
        EXPECT_GE(panel.alpha, last);
        last = panel.alpha;
        EXPECT_GT(nearestSpawn(), 1.0f) << "moved before the screen was dark, frame " << frame;
        program->frame();
    }
    ASSERT_LT(frame, 120) << "the fade-in never ended";
    // Read right after the clip ended: the panel must be fully dark at the moment the motorcycle
    // jumps.
    EXPECT_EQ(panel.alpha, 1.0f);
    EXPECT_TRUE(gm->isCallPending("FadeAnimOff")) << "Respawn schedules the fade-off";
    // The respawn's advertisement covers the screen and the ride waits beneath it: close it.
    if (auto* house = dynamic_cast<HouseAds*>(OutsideWorld::of(engine())->ads); house && house->isShowing())
        house->close();
    frames(3);
    EXPECT_LT(nearestSpawn(), 1.0f) << "respawned at a spawn point of the map";
    EXPECT_EQ(rig->playingClip(), "FadeOut") << "played on \"respawnEnabled\"";

    // Clearing while still dark enough to hide the jump, then gone with the sound back.
    last = panel.alpha;
    // The opposite of the first loop: the panel may only get clearer. It runs until the panel
    // switches itself off, for at most 120 frames.
    for (frame = 0; frame < 120 && fade->activeInHierarchy(); ++frame) {
        EXPECT_LE(panel.alpha, last);
        last = panel.alpha;
        program->frame();
    }
    ASSERT_LT(frame, 120) << "the fade panel stayed up";
    // Looks at last and not at the panel, because last holds the final value seen while the panel
    // was still up.
    EXPECT_LT(last, 0.2f) << "clear again by the time it closes";
    EXPECT_EQ(AudioSystem::listenerVolume(engine()), 1.0f);
    EXPECT_EQ(gm->rideState(), RideState::Riding);
}

// A player holding the throttle (or a steer key) while tapping to start or resuming keeps it.
TEST_F(GameUi, KeysHeldThroughTheTapOrAPauseStillHoldTheirControls) {
    struct Case {
        const char* key;
        bool CanvasController::*control;
    };
    const Case keys[] = {{"w", &CanvasController::moveForward},
                         {"a", &CanvasController::moveLeft},
                         {"down", &CanvasController::moveBack}};
    // A short key press: down for one frame, then released, with the release seen by whatever
    // frame runs next. The caller must therefore run frames afterwards, as is done below.
    const auto press = [&](const char* key) {
        engine().input().scripted().keyDown(key);
        frames(1);
        engine().input().scripted().keyUp(key);
    };
    for (const Case& c : keys) {
        SCOPED_TRACE(c.key);
        ride();
        // The key goes down while the tap-to-start panel is still up and is not released until the
        // end of the case. The controls have to pick up a key that is already down, since no new
        // press follows the start or the pause.
        engine().input().scripted().keyDown(c.key);
        frames(5);
        press("return");  // the tap-to-start screen
        frames(2);
        ASSERT_EQ(gm->rideState(), RideState::Riding);
        EXPECT_TRUE(controls->*c.control) << "held from before the tap";
        press("escape");
        frames(2);
        ASSERT_EQ(gm->rideState(), RideState::Paused);
        press("return");  // the pause panel's focus is on resume
        frames(2);
        ASSERT_EQ(gm->rideState(), RideState::Riding);
        EXPECT_TRUE(controls->*c.control) << "held through the pause";
        engine().input().scripted().keyUp(c.key);
        frames(2);
        EXPECT_FALSE(controls->*c.control) << "and let go with its key";
    }
}

TEST_F(GameUi, EscPausesARideInProgressAndResumesAPausedOne) {
    const std::vector<std::pair<RideState, RideState>> cases = {
        {RideState::WaitingForTap, RideState::WaitingForTap}, {RideState::Riding, RideState::Paused},
        {RideState::Paused, RideState::Riding},               {RideState::OutOfFuel, RideState::OutOfFuel},
        {RideState::Refuelled, RideState::Refuelled},
    };
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(static_cast<int>(from));
        // Booted again for each pair, so the state one press leads to does not become the start of
        // the next case.
        ride();
        reach(from);
        engine().input().scripted().keyDown("escape");
        frames(1);
        engine().input().scripted().keyUp("escape");
        // The frame after the release is run before the state is read. If Esc acted on the release
        // as well, a ride would be paused and resumed again, and the check would catch it.
        frames(1);
        EXPECT_EQ(gm->rideState(), to);
    }
}

// Switching to another window pauses a ride in progress, fuel and distance stored, and leaves every
// other state (a pause, the panels, the wait for the tap) as it was: coming back never resumes.
TEST_F(GameUi, LosingTheWindowsFocusPausesARideInProgress) {
    const std::vector<std::pair<RideState, RideState>> cases = {
        {RideState::WaitingForTap, RideState::WaitingForTap}, {RideState::Riding, RideState::Paused},
        {RideState::Paused, RideState::Paused},               {RideState::OutOfFuel, RideState::OutOfFuel},
        {RideState::Refuelled, RideState::Refuelled},
    };
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(static_cast<int>(from));
        ride();
        reach(from);
        // Read after reach(), which for two of the states has already changed the fuel.
        const float fuel = gm->timeToReFuel;
        engine().input().scripted().loseFocus();
        frames(3);
        EXPECT_EQ(gm->rideState(), to);
        // Three frames have passed, but only one of them may burn fuel: 1/60 s, with a little room
        // for float error.
        EXPECT_NEAR(gm->timeToReFuel, fuel, 1.0f / 60.0f + 1e-4f) << "no fuel burnt while away, beyond the frame that noticed";
    }
    ride();
    reach(RideState::Riding);
    // Half a second of riding first, so there is a ride behind the distance that is compared
    // below.
    frames(30);
    engine().input().scripted().loseFocus();
    frames(1);
    EXPECT_TRUE(shown("/Canvas/PausePanel"));
    // The default of -1 tells a distance that was never stored from a stored 0. The value is
    // stored as a whole number with the fraction cut off, so 12.9 is kept as 12.
    EXPECT_EQ(engine().prefs().getInt("Distance", -1), static_cast<int>(gm->distance)) << "stored as a pause stores it";
}

// ---- layout ---------------------------------------------------------------------------------------

struct Box {
    std::string path;
    Rect r;
};

// Both comparisons are strict, so boxes that only touch do not overlap: one from 0 to 100 and one
// from 100 to 200 are apart.
bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::string pathTo(SceneObject& o) {
    std::string p;
    // Walks up to the top and puts each name in front, which gives the same form as the path
    // constants, such as "/Canvas/HUD/PauseButton". The layout test compares these paths with its
    // list of cards as plain strings.
    for (SceneObject* s = &o; s; s = s->parent()) p = "/" + s->name() + p;
    return p;
}

/// Live buttons under `root` (itself left out), and the cards given by path.
std::vector<Box> tappables(Engine& engine, SceneObject& root, const std::vector<std::string>& cards) {
    std::vector<Box> out;
    for (Button* b : engine.findComponents<Button>()) {
        SceneObject& o = b->object();
        // A panel can be a button itself, as the tank panel is tapped anywhere to continue.
        // Counted here, it would overlap all the buttons inside it. Hidden buttons are skipped as
        // they cannot be tapped.
        if (&o == &root || !o.activeInHierarchy()) continue;
        bool under = false;
        // Searches the parents at any depth, so buttons inside a panel's box are found as well.
        for (SceneObject* s = o.parent(); s && !under; s = s->parent()) under = s == &root;
        if (under) out.push_back({pathTo(o), o.get<Widget>()->screenBox()});
    }
    // Cards are added whether or not they are shown, and a path that finds nothing is passed over.
    // A card must not also be a live button under the root, or it would be listed twice and
    // overlap itself.
    for (const std::string& c : cards)
        if (SceneObject* o = engine.findPath(c)) out.push_back({c, o->get<Widget>()->screenBox()});
    return out;
}

// The lights button is there only on the police motorcycle (3), and there it switches the bar.
TEST_F(GameUi, OnThePoliceMotorcycleTheLightsButtonSwitchesItsBar) {
    ride();
    reach(RideState::Riding);
    EXPECT_FALSE(shown(kHud + "/LightsButton")) << "motorcycle 0 has no light bar";

    ride(1, 0, 3);
    reach(RideState::Riding);
    ASSERT_TRUE(shown(kHud + "/LightsButton"));
    PoliceLights* bar = gm->player->get<PoliceLights>();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->activeLight) << "it starts dark";
    // Three taps, on, off and on again, so a button that could only switch the lights on would
    // fail.
    for (bool on : {true, false, true}) {
        tap(kHud + "/LightsButton");
        EXPECT_EQ(bar->activeLight, on);
    }
}

TEST_F(GameUi, ButtonsAreBigEnoughToTapAndFitApartOnScreensOfEveryShape) {
    ride();
    struct Screen {
        int width, height;
    };
    const std::vector<Screen> screens = {{1280, 720}, {1024, 768}, {2340, 1080}, {2732, 2048}, {2960, 1440}};
    // A set of buttons that are on screen together, looked for under one root, with the panels
    // they must not touch and their own lower limit of size.
    struct Group {
        std::string root;
        std::vector<std::string> cards;  // drawn panels the buttons must keep clear of
        float smallest;                  // canvas units, the short side of the smallest button
    };
    std::vector<Group> groups;
    for (const char* layout : {"ArrowControl", "ArrowControlAG", "TiltControl", "TiltControlAG"})
        groups.push_back({kLayouts + "/" + layout,
                          {kHud + "/Dash", kHud + "/Speedo", kHud + "/PauseButton", kHud + "/CameraButton",
                           kHud + "/RepairButton", kHud + "/RespawnButton", kHud + "/LightsButton",
                           kLayouts + "/" + layout + "/TiltHint"},  // the tilt layouts' hint above the dashboard
                          150.0f});
    // The layouts are switched off while this group is measured, so it covers only the buttons
    // lying outside them, which may be smaller than the riding controls.
    groups.push_back({kHud, {kHud + "/Dash", kHud + "/Speedo"}, 110.0f});
    for (const char* panel : {"/Canvas/PausePanel", "/Canvas/OutOfFuelPanel", "/Canvas/TankPanel"})
        groups.push_back({panel, {}, 60.0f});

    for (const Screen& s : screens) {
        // The new size is put in place without running a frame, and the boxes are read straight
        // from the widgets.
        engine().screen() = {s.width, s.height};
        // Screen pixels for one canvas unit. A button 75 pixels high at a scale of 0.5 is 150
        // units, so one limit holds for all the screens.
        const float scale = at("/Canvas")->get<Canvas>()->scaleFactor();
        for (const Group& g : groups) {
            SCOPED_TRACE(g.root + " on " + std::to_string(s.width) + " x " + std::to_string(s.height));
            SceneObject* root = at(g.root);
            ASSERT_NE(root, nullptr);
            // Shown one at a time, as the ride shows them.
            for (const char* layout : {"ArrowControl", "ArrowControlAG", "TiltControl", "TiltControlAG"})
                at(kLayouts + "/" + layout)->setActive(g.root == kLayouts + "/" + layout);
            // The root and its parents are switched on, since a button counts only if everything
            // above it is active and the panels start closed.
            for (SceneObject* o = root; o; o = o->parent()) o->setActive(true);
            at(kHud + "/LightsButton")->setActive(true);  // as on the police motorcycle

            const std::vector<Box> boxes = tappables(engine(), *root, g.cards);
            // Without this a root with no buttons would pass, as the loops below would have
            // nothing to check.
            ASSERT_FALSE(boxes.empty());
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                const Rect& r = boxes[i].r;
                EXPECT_TRUE(r.x >= 0.0f && r.y >= 0.0f && r.x + r.width <= s.width && r.y + r.height <= s.height)
                    << boxes[i].path << " leaves the screen";
                const bool isCard = std::find(g.cards.begin(), g.cards.end(), boxes[i].path) != g.cards.end();
                if (!isCard) {
                    // Half a unit is allowed for rounding in the conversion from pixels. Cards are
                    // left out of this check, as they are there only to be kept clear of.
                    EXPECT_GE(std::min(r.width, r.height) / scale, g.smallest - 0.5f) << boxes[i].path << " is too small";
                }
                // Starting at i + 1 compares each pair once and keeps a box from being compared
                // with itself.
                for (std::size_t j = i + 1; j < boxes.size(); ++j)
                    EXPECT_FALSE(overlap(r, boxes[j].r)) << boxes[i].path << " overlaps " << boxes[j].path;
            }
            // Closes a panel again before the next group. Searching backwards from position 0
            // tests whether the path begins with kLayouts. The display and its layouts are left
            // on, and the loop above sets the layouts anew for each group.
            if (g.root != kHud && g.root.rfind(kLayouts, 0) != 0) root->setActive(false);
        }
    }
}

// The traffic registry's count label is drawn in screen pixels at the registry's place for it,
// black; the heads-up display scales with the screen. The dark card under it would hide it.
TEST_F(GameUi, TheTrafficCountLabelStaysClearOfTheHudOnScreensOfEveryShape) {
    ride();
    AIContoller* registry = engine().findComponent<AIContoller>();
    ASSERT_NE(registry, nullptr);
    ASSERT_TRUE(registry->showGUI);
    const std::vector<std::pair<int, int>> screens = {{640, 480},   {800, 600},   {1024, 768}, {1280, 720},
                                                      {1920, 1080}, {2340, 1080}, {2732, 2048}};
    for (const auto& [width, height] : screens) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        engine().screen() = {width, height};
        program->frame();  // the card finds its place on the new screen
        // The registry draws into a Gui of its own, so the list holds its commands and nothing
        // from the rest of the screen. The size must match the one given to the engine, as both
        // boxes are compared in the same pixels.
        Gui gui(width, height);
        registry->onGui(gui);
        ASSERT_EQ(gui.commands().size(), 1u);
        const Rect label = gui.commands()[0].rect;
        for (const Transform* t : at(kHud)->transform().children()) {
            SceneObject* o = &t->object();
            const Widget* w = o->get<Widget>();
            // Only what the display draws right now can cover the label, so objects that are
            // hidden or have no image of their own are passed over. The fade panel is left out by
            // name.
            if (!w || !o->activeInHierarchy() || !o->get<Image>() || o->name() == "FadePanel") continue;
            EXPECT_FALSE(overlap(label, w->screenBox())) << o->name() << " covers the label";
        }
    }
}

// RESPAWN brings up the full-screen advertisement; the traffic registry's count label, made with
// the scene after the program's advertisement view, was drawn over it.
TEST_F(GameUi, TheFullScreenAdvertisementCoversTheTrafficCountLabel) {
    HouseAds* house = respawnUnderTheAdvertisement();
    ASSERT_NE(house, nullptr) << "RESPAWN brings up the advertisement";
    // The list is in drawing order, so of two commands the one with the higher index lies on top.
    const auto& drawn = engine().system<GuiSystem>()->commands();
    const float w = static_cast<float>(engine().screen().width), h = static_cast<float>(engine().screen().height);
    // Signed, so that -1 can stand for "not found".
    std::ptrdiff_t label = -1, cover = -1;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        if (drawn[i].text.rfind("MaxVehicles", 0) == 0) label = static_cast<std::ptrdiff_t>(i);
        // Keeps the first texture that fills the whole screen exactly, the lowest layer of the
        // cover. The label must come before it.
        if (drawn[i].kind == GuiCommand::Kind::Texture && drawn[i].rect == (Rect{0, 0, w, h}) && cover < 0)
            cover = static_cast<std::ptrdiff_t>(i);
    }
    // Both must have been found before the indices are compared. A missing label, at -1, would
    // otherwise count as lying under the cover.
    ASSERT_GE(label, 0) << "the label is drawn";
    ASSERT_GE(cover, 0) << "the advertisement covers the screen";
    EXPECT_LT(label, cover) << "the label is drawn over the advertisement";
}

// The full-screen advertisement is drawn over the whole heads-up display: a tap anywhere on it is
// the advertisement's, and only its Close button does anything.
TEST_F(GameUi, TheFullScreenAdvertisementTakesTheTapsMeantForTheButtonsBeneathIt) {
    HouseAds* house = respawnUnderTheAdvertisement();
    ASSERT_NE(house, nullptr) << "RESPAWN brings up the advertisement";
    // Gas is one of the three because it acts while held: a press that got through would show in
    // the button or in moveForward even if the ride's state stayed the same.
    for (const char* beneath : {"/PauseButton", "/CameraButton", "/Controls/ArrowControl/Gas"}) {
        SCOPED_TRACE(beneath);
        tap(kHud + beneath);
        EXPECT_EQ(gm->rideState(), RideState::Riding);
        EXPECT_FALSE(at(kHud + beneath)->get<Button>()->held());
        EXPECT_FALSE(controls->moveForward);
        EXPECT_TRUE(house->isShowing());
    }
    const auto& drawn = engine().system<GuiSystem>()->commands();
    const auto close = std::find_if(drawn.begin(), drawn.end(), [](const GuiCommand& c) { return c.text == "Close"; });
    ASSERT_NE(close, drawn.end());
    // The point is copied out before the clicks, so it does not depend on the list of commands
    // staying as it is.
    const glm::vec2 onClose = close->rect.centre();
    engine().system<GuiSystem>()->pointerDown(engine(), 1, onClose);
    engine().system<GuiSystem>()->pointerUp(engine(), 1, onClose);
    frames(2);
    EXPECT_FALSE(house->isShowing());
    EXPECT_EQ(gm->rideState(), RideState::Riding) << "nor did Close reach what lies under it";
    seconds(1.0f);  // the respawn's fade lifts
    // The same button did nothing while the advertisement was up, so this shows that it was the
    // cover that took the earlier tap.
    tap(kHud + "/PauseButton");
    EXPECT_EQ(gm->rideState(), RideState::Paused) << "with the advertisement gone the buttons answer again";
}

// The advertising banner stands at the top centre in screen pixels; the heads-up display's corner
// buttons and cards scale with the screen. On a 4:3 screen a third of the width ran into RESPAWN.
TEST_F(GameUi, TheBannerStaysClearOfTheHudOnScreensOfEveryShape) {
    ride();
    HouseAdsView* view = engine().findComponent<HouseAdsView>();
    ASSERT_NE(view, nullptr);
    const OutsideWorld* world = OutsideWorld::of(engine());
    ASSERT_NE(world, nullptr);
    const auto* house = dynamic_cast<const HouseAds*>(world->ads);
    ASSERT_NE(house, nullptr);
    // The banner may take a moment to appear, so up to two seconds are allowed for it. Without one
    // there would be nothing to compare.
    for (int i = 0; i < 120 && house->visibleBanners().empty(); ++i) program->frame();
    ASSERT_FALSE(house->visibleBanners().empty()) << "the ride keeps a banner up";
    at(kHud + "/LightsButton")->setActive(true);  // as on the police motorcycle
    const std::vector<std::pair<int, int>> screens = {{1280, 720}, {1024, 768}, {1920, 1080}, {2340, 1080},
                                                      {2732, 2048}, {2960, 1440}, {800, 600}};
    for (const auto& [width, height] : screens) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        engine().screen() = {width, height};
        Gui gui(width, height);
        view->onGui(gui);
        ASSERT_FALSE(gui.commands().empty());
        // Each thing the banner draws is held against each visible image of the display, so no
        // single piece may reach over a button or card.
        for (const GuiCommand& c : gui.commands()) {
            for (const Transform* t : at(kHud)->transform().children()) {
                SceneObject* o = &t->object();
                const Widget* w = o->get<Widget>();
                if (!w || !o->activeInHierarchy() || !o->get<Image>() || o->name() == "FadePanel") continue;
                EXPECT_FALSE(overlap(c.rect, w->screenBox())) << "the banner covers " << o->name();
            }
        }
    }
}

}  // namespace
}  // namespace rideout
