// The switch that hands the controls and the chase camera from one motorcycle to another.
#include "camera/BikeSwitch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Program.hpp"
#include "bike/BikeControl.hpp"
#include "bike/BikeSpawner.hpp"
#include "bike/CanvasController.hpp"
#include "camera/BikeCamera.hpp"
#include "platform/gui/GuiSystem.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Widget.hpp"
#include "support/TempDir.hpp"

namespace rideout {
namespace {

// The step of one frame, in seconds, for frames().
constexpr float kFrame = 1.0f / 60;

// Four motorcycles, each with its own mount point and rider, and a chase camera on the first.
class BikeSwitchTest : public ::testing::Test {
protected:
    BikeSwitchTest() {
        Log::setQuiet(true);
        // The preferences open in this test's own temporary folder, apart from those of the other
        // tests.
        engine.prefs().open(dir.str());
        SceneObject& cam = engine.createObject("MainCamera");
        chase = &cam.add<BikeCamera>();
        for (int i = 0; i < 4; ++i) {
            SceneObject& b = engine.createObject("Bike" + std::to_string(i));
            b.transform().setPosition({10.0f * i, 0.0f, 0.0f});
            // Gravity and contacts don't move a kinematic body, so the motorcycles stay put while
            // frames run.
            b.add<RigidBody>().kinematic = true;
            BikeControl& control = b.add<BikeControl>();
            // The riding code is off; these tests look only at the flag that the switch sets.
            control.setEnabled(false);
            SceneObject& mount = engine.createObject("Mount", &b.transform());
            control.bikeSetting.cameraSwitchView.emplace_back(&mount.transform());
            SceneObject& rider = engine.createObject("Rider", &b.transform());
            control.bikeSetting.bikerMan.reset(&rider.transform());
            // All four begin under control, so the switch has to clear three flags and not merely
            // set one.
            control.activeControl = true;
            bikes.push_back(&control);
        }
        SceneObject& s = engine.createObject("BikeSwitch");
        swap = &s.add<BikeSwitch>();
        // The same order as in bikes, so an index means the same motorcycle in both lists.
        for (BikeControl* b : bikes) swap->Bikes.emplace_back(&b->transform());
        swap->MyCamera.reset(&cam.transform());
        chase->target.reset(&bikes[0]->transform());
        // Any view other than 0, so that the return to the chase view can be seen.
        chase->Switch = 1;
    }
    std::vector<bool> controlled() const {
        std::vector<bool> on;
        for (const BikeControl* b : bikes) on.push_back(b->activeControl);
        return on;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
    // Declared before the engine, so the folder is there before the engine is built and is removed
    // only after the engine is gone.
    testing::TempDir dir;
    Engine engine;
    BikeCamera* chase = nullptr;
    BikeSwitch* swap = nullptr;
    std::vector<BikeControl*> bikes;
};

TEST_F(BikeSwitchTest, TheChosenMotorcycleIsControlledAndFollowedAndNoOtherIs) {
    struct Case {
        int current;
        std::vector<bool> controlled;
        int followed;  // -1: the camera keeps what it had
    };
    // 4 and -1 lie just outside the list of four. They still take control from every motorcycle,
    // but leave the camera alone.
    const Case cases[] = {
        {2, {false, false, true, false}, 2},
        {0, {true, false, false, false}, 0},
        {3, {false, false, false, true}, 3},
        {4, {false, false, false, false}, -1},
        {-1, {false, false, false, false}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        // No case chooses motorcycle 1, so the camera's target shows whether the switch changed
        // it.
        chase->target.reset(&bikes[1]->transform());
        chase->Switch = 1;
        // Emptied because the case before may have filled it; a mount point found afterwards came
        // from this call.
        chase->cameraSwitchView.clear();
        chase->BikerMan.reset();
        swap->CurrentBikeActive(c.current);
        // The control flags aren't reset between cases: choosing 0 after 2 must clear one and set
        // the other, and 4 must clear what 3 set.
        EXPECT_EQ(controlled(), c.controlled);
        if (c.followed < 0) {
            EXPECT_EQ(chase->target.get(), &bikes[1]->transform());
            EXPECT_EQ(chase->Switch, 1);
            EXPECT_TRUE(chase->cameraSwitchView.empty());
            // A followed value of -1 must not reach the cast below, where it would become a huge
            // index.
            continue;
        }
        const BikeControl& b = *bikes[static_cast<std::size_t>(c.followed)];
        EXPECT_EQ(chase->target.get(), &b.transform());
        EXPECT_EQ(chase->Switch, 0) << "back to the chase view";
        ASSERT_EQ(chase->cameraSwitchView.size(), 1u);
        // The camera gets the very mount point of the chosen motorcycle, not a similar one.
        EXPECT_EQ(chase->cameraSwitchView[0].get(), b.bikeSetting.cameraSwitchView[0].get());
        EXPECT_EQ(chase->BikerMan.get(), b.bikeSetting.bikerMan.get());
    }
}

TEST_F(BikeSwitchTest, KeysOneToFourPickTheMotorcycles) {
    frames(1);
    // Motorcycle 0 is the camera's target from the start, so it doesn't come first: its key could
    // do nothing and still pass.
    for (int i : {3, 1, 0, 2}) {
        SCOPED_TRACE(i);
        const std::string key = std::to_string(i + 1);
        // Down for one frame and up for the next, so each key is a press of its own. Index 3 is
        // key "4".
        engine.input().scripted().keyDown(key);
        frames(1);
        engine.input().scripted().keyUp(key);
        frames(1);
        EXPECT_EQ(chase->target.get(), &bikes[static_cast<std::size_t>(i)]->transform());
        for (std::size_t k = 0; k < bikes.size(); ++k) EXPECT_EQ(bikes[k]->activeControl, static_cast<int>(k) == i);
    }
}

TEST_F(BikeSwitchTest, AListedObjectWithoutAMotorcycleIsPassedOver) {
    SceneObject& post = engine.createObject("Post");
    // The list becomes motorcycle 0, the post, then motorcycles 1, 2 and 3, so index 2 now means
    // bikes[1].
    swap->Bikes.insert(swap->Bikes.begin() + 1, Ref<Transform>(&post.transform()));
    swap->CurrentBikeActive(1);
    // Choosing the post behaves like an index outside the list: nobody has control.
    EXPECT_EQ(controlled(), (std::vector<bool>{false, false, false, false}));
    swap->CurrentBikeActive(2);
    EXPECT_EQ(controlled(), (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(chase->target.get(), &bikes[1]->transform());
}

// The shipped test track in a headless program.
class BikeSwitchOnTheTestTrack : public ::testing::Test {
protected:
    BikeSwitchOnTheTestTrack() { Log::setQuiet(true); }
    // The quiet setting is shared by the whole process, so it is put back for the tests that
    // follow.
    ~BikeSwitchOnTheTestTrack() override { Log::setQuiet(false); }
    // Static, because it runs while the program member is still being built. It uses only the
    // folder passed in.
    static Program::Settings settings(const testing::TempDir& data) {
        Program::Settings s;
        s.headless = true;
        s.dataDir = data.str();
        // A fixed seed, so that random choices don't differ from run to run.
        s.seed = 7;
        return s;
    }
    /// Boots and loads the track with motorcycle `car` (preference "Car") at the start.
    void load(int car) {
        std::string error;
        ASSERT_TRUE(program.boot(error)) << error;
        // Set after booting and before loading, because the scene places its motorcycles by this
        // preference.
        program.engine().prefs().setInt("Car", car);
        ASSERT_TRUE(program.loadScene("TestTrack", error)) << error;
    }

    // Must stay above program, whose initialiser reads this folder's path.
    testing::TempDir data;
    Program program{settings(data)};
};

// The test track as it ships: the motorcycle of preference "Car" at the start, the other three parked,
// keys 1-4 handing the controls, the camera and the tachometer from one to another.
TEST_F(BikeSwitchOnTheTestTrack, TheChosenMotorcycleRidesAndTheKeysHandOverToTheParkedOnes) {
    // A failed ASSERT inside load() only leaves load(); this wrapper ends the test too, so nothing
    // below runs on an unloaded scene.
    ASSERT_NO_FATAL_FAILURE(load(2));
    Engine& engine = program.engine();
    program.runFrames(1);

    const BikeSpawner* spawner = engine.findComponent<BikeSpawner>();
    const BikeCamera* chase = engine.findComponent<BikeCamera>();
    auto* controls = engine.findComponent<CanvasController>();
    ASSERT_TRUE(spawner && chase && controls);
    ASSERT_EQ(spawner->placed.size(), 4u);
    ASSERT_EQ(spawner->chosen, 2);
    std::vector<BikeControl*> bikes;
    // Taken in the order of placed, so k and current mean the same motorcycle in both lists.
    for (const Ref<Transform>& b : spawner->placed) bikes.push_back(b->object().get<BikeControl>());
    SceneObject* player = engine.findWithTag("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(&player->transform(), spawner->placed[2].get()) << "only the chosen one is the player";
    EXPECT_NEAR(glm::length(player->transform().position() - glm::vec3(0.0f, 0.0f, 0.0f)), 0.0f, 0.2f);

    auto tachometers = [&] {
        // Each tachometer drawn gives one dial image, so counting dials counts tachometers. The
        // commands are those of the latest frame, so a frame has to run before check().
        int dials = 0;
        for (const GuiCommand& c : program.presentation().gui.commands())
            if (c.texture && c.texture->name() == "ui_tacho_dial") ++dials;
        return dials;
    };
    auto check = [&](int current) {
        SCOPED_TRACE(current);
        EXPECT_EQ(chase->target.get(), spawner->placed[static_cast<std::size_t>(current)].get());
        for (std::size_t k = 0; k < bikes.size(); ++k) EXPECT_EQ(bikes[k]->activeControl, static_cast<int>(k) == current);
        EXPECT_EQ(tachometers(), 1) << "one tachometer, the controlled motorcycle's";
    };
    check(2);

    // Throttle moves the controlled motorcycle and leaves the parked ones where they stand.
    auto positions = [&] {
        std::vector<glm::vec3> at;
        for (const Ref<Transform>& b : spawner->placed) at.push_back(b->position());
        return at;
    };
    const std::vector<glm::vec3> before = positions();
    controls->MoveForwardOn();
    program.runFrames(120);
    controls->MoveForwardOff();
    const std::vector<glm::vec3> after = positions();
    for (std::size_t k = 0; k < bikes.size(); ++k) {
        SCOPED_TRACE(k);
        // The ridden one must gain more than 2 units along z. The parked ones may settle a little,
        // but by less than 0.05.
        if (k == 2) EXPECT_GT(after[k].z - before[k].z, 2.0f);
        else EXPECT_LT(glm::length(after[k] - before[k]), 0.05f);
    }

    // The first and the last of the list; 2 was checked above as the starting one.
    for (int i : {0, 3}) {
        const std::string key = std::to_string(i + 1);
        engine.input().scripted().keyDown(key);
        program.runFrames(1);
        engine.input().scripted().keyUp(key);
        program.runFrames(1);
        check(i);
    }
}

// The tachometer is drawn in fixed pixels in the bottom-right corner while the test track's buttons
// scale with the screen: on the common screen sizes no button lies over the dial or the boost bar,
// and every button is on the screen.
TEST_F(BikeSwitchOnTheTestTrack, TheButtonsStayClearOfTheTachometer) {
    ASSERT_NO_FATAL_FAILURE(load(0));
    Engine& engine = program.engine();
    const auto overlap = [](const Rect& a, const Rect& b) {
        // The comparisons are strict, so boxes that only touch don't overlap: one ending at x =
        // 100 and one starting there are clear of each other.
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    for (const glm::ivec2 size : {glm::ivec2(640, 480), glm::ivec2(800, 600), glm::ivec2(1024, 768), glm::ivec2(1280, 720),
                                  glm::ivec2(1920, 1080), glm::ivec2(2340, 1080), glm::ivec2(2732, 2048)}) {
        SCOPED_TRACE(std::to_string(size.x) + " x " + std::to_string(size.y));
        // Set before the frame runs, so the gauge and the buttons are both placed for the new
        // size.
        engine.screen() = {size.x, size.y};
        program.runFrames(1);
        std::vector<Rect> gauge;  // the dial and the boost bar's frame
        for (const GuiCommand& c : program.presentation().gui.commands())
            if (c.texture && (c.texture->name() == "ui_tacho_dial" || c.texture->name() == "ui_boost_frame"))
                gauge.push_back(c.rect);
        // One dial and one frame. Without this check an undrawn gauge would let the overlap test
        // pass with nothing to compare.
        ASSERT_EQ(gauge.size(), 2u);
        int buttons = 0;
        for (Button* b : engine.findComponents<Button>()) {
            // Buttons under a switched-off parent aren't shown, so where they lie doesn't matter.
            if (!b->object().activeInHierarchy()) continue;
            ++buttons;
            const Rect r = b->object().get<Widget>()->screenBox();
            const std::string name = b->object().name();
            EXPECT_TRUE(r.x >= 0.0f && r.y >= 0.0f && r.x + r.width <= size.x && r.y + r.height <= size.y)
                << name << " leaves the screen";
            for (const Rect& g : gauge) EXPECT_FALSE(overlap(r, g)) << name << " meets the tachometer";
        }
        // The count also keeps the loop from passing because it found no buttons.
        EXPECT_EQ(buttons, 6) << "left, right, gas, brake, nitro, hand brake";
    }
}

}  // namespace
}  // namespace rideout
