// Riding with the keyboard through the touch controls' press and release operations.
#include <gtest/gtest.h>

#include "bike/CanvasController.hpp"
#include "bike/KeyboardControls.hpp"
#include "platform/core/Engine.hpp"
#include "support/TempDir.hpp"

namespace rideout::testing {
namespace {

// Puts the keyboard component beside the touch controls on one object, so a scripted key can be
// followed to the button state it changes. Preferences live in a temporary directory, which keeps
// stored settings of the machine out of the result. `data` is declared before `engine` because
// members are destroyed in reverse order: the directory then outlives the engine that has its
// preferences open in it.
class KeyboardControlsTest : public ::testing::Test {
protected:
    KeyboardControlsTest() {
        engine.prefs().open(data.str());
        SceneObject& o = engine.createObject("CanvasCotroller");
        canvas = &o.add<CanvasController>();
        o.add<KeyboardControls>();
    }
    // Changes the scripted key state only; the button state follows when the next frame runs.
    void hold(const std::string& key) { engine.input().scripted().keyDown(key); }
    void release(const std::string& key) { engine.input().scripted().keyUp(key); }
    void frame() { engine.frame(1.0f / 60.0f); }

    TempDir data;
    Engine engine;
    CanvasController* canvas = nullptr;
};

TEST_F(KeyboardControlsTest, KeysPressAndReleaseTheButtons) {
    struct Case {
        const char* key;
        bool CanvasController::*button;
    };
    const Case cases[] = {
        {"w", &CanvasController::moveForward}, {"up", &CanvasController::moveForward},
        {"s", &CanvasController::moveBack},    {"down", &CanvasController::moveBack},
        {"a", &CanvasController::moveLeft},    {"left", &CanvasController::moveLeft},
        {"d", &CanvasController::moveRight},   {"right", &CanvasController::moveRight},
        {"space", &CanvasController::handBrake}, {"left shift", &CanvasController::nitro},
        {"right shift", &CanvasController::nitro},
        {"gamepad right trigger", &CanvasController::moveForward}, {"gamepad left trigger", &CanvasController::moveBack},
        {"gamepad left x-", &CanvasController::moveLeft},           {"gamepad dpad right", &CanvasController::moveRight},
        {"gamepad a", &CanvasController::handBrake},               {"gamepad b", &CanvasController::nitro},
    };
    // Each key is released before the next row, so two keys for the same button, such as "w" and
    // "up", are proved separately.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        hold(c.key);
        frame();
        EXPECT_TRUE(canvas->*c.button);
        release(c.key);
        frame();
        EXPECT_FALSE(canvas->*c.button);
    }
}

TEST_F(KeyboardControlsTest, AButtonHeldOnScreenStaysHeldWhileNoKeyChanges) {
    canvas->MoveForwardOn();  // the on-screen throttle
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_TRUE(canvas->moveForward) << "keys only act when they go down or up";
    hold("w");
    frame();
    hold("up");
    // "up" goes down and "w" comes up before the same frame, so the button has to follow the pair
    // as a whole and not the single release.
    release("w");
    frame();
    EXPECT_TRUE(canvas->moveForward) << "either key of a pair keeps the button held";
    // With the last key of the pair up, the button is released even though the on-screen press
    // from the start never had its own MoveForwardOff.
    release("up");
    frame();
    EXPECT_FALSE(canvas->moveForward);
}

// In tilt mode the controls rewrite moveLeft and moveRight from the reading each frame, so a steer
// key that only pressed the button would be overruled. The key has to change the reading itself,
// and that takes a second frame to reach the steer state.
TEST_F(KeyboardControlsTest, WithTiltSteeringTheSteerKeysTiltThePhone) {
    engine.prefs().setInt("Control", 2);
    frame();  // the controls read "Control" when they start
    ASSERT_TRUE(canvas->tilt);
    hold("d");
    frame();  // the tilt is read at the next frame's input
    frame();
    EXPECT_TRUE(canvas->moveRight);
    EXPECT_FALSE(canvas->moveLeft);
    release("d");
    // Both keys change between the same two frames, so the tilt has to swing from right to left
    // without a level frame in between.
    hold("a");
    frame();
    frame();
    EXPECT_TRUE(canvas->moveLeft);
    release("a");
    frame();
    frame();
    EXPECT_FALSE(canvas->moveLeft);
    EXPECT_FALSE(canvas->moveRight) << "letting go levels the phone";
}

}  // namespace
}  // namespace rideout::testing
