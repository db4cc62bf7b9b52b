// The motorcycle's input and frame work: steering rate, lean, handlebar, roll correction, the crash
// pose and the wheelie.
#include <gtest/gtest.h>

#include <optional>

#include "BikeRig.hpp"
#include "platform/math/Euler.hpp"

namespace rideout::testing {
namespace {

// Steps a motorcycle rig through short rides and compares steering, lean, handlebar, roll and
// wheelie with worked figures. In the first test a table gives each ride's starting state, held
// controls and expected values; one loop builds a fresh BikeRig per row, so no state passes
// between rows. The second test runs whole engine frames instead, since there the order of a
// pending physics move and the bike's own update decides the outcome.
TEST(BikeFrame, SteeringLeanHandlebarRollAndWheelie) {
    struct Case {
        const char* name;
        // Expected rates rest on a step of 0.02 s: 50 frames make one second, so 15 degrees a
        // second gives a wheelie of 15.
        int frames;
        float speed = 0.0f;
        bool right = false;
        bool nitro = false;
        float wheelie = 0.0f;
        bool crash = false;
        float roll = 0.0f;
        ControlMode mode = ControlMode::touch;
        bool activeControl = true;
        // Starts the no-control row at full lock; from 0 the expected 0 would prove nothing.
        float presetSteer = 0.0f;
        // expected
        std::optional<float> steer;
        std::optional<float> steer2;
        std::optional<float> lean;
        std::optional<float> bar;  ///< handlebar turn about its own up axis, degrees
        std::optional<float> roll_;
        std::optional<float> wheelie_;
        bool bodyStraight = false;  ///< MainBody's local rotation is the identity
    };
    // Designated initialisers must follow the order in which Case declares its fields. Eleven
    // frames at 0.1 would make 1.1, so the full-lock row also shows that steering stops at 1.
    const Case cases[] = {
        {.name = "steering moves 0.1 a physics step", .frames = 5, .right = true, .steer = 0.5f},
        {.name = "full lock after ten steps", .frames = 11, .right = true, .steer = 1.0f},
        {.name = "no control: steering drops to 0 at once", .frames = 1, .activeControl = false,
         .presetSteer = 1.0f, .steer = 0.0f},
        {.name = "the keyboard scheme does not steer during a crash", .frames = 11, .right = true, .crash = true,
         .mode = ControlMode::simple, .steer = 0.0f},
        {.name = "the touch scheme steers on during a crash", .frames = 11, .right = true, .crash = true,
         .steer = 1.0f},
        {.name = "at full lock from 100 the body leans 45 degrees into the turn", .frames = 200, .speed = 100.0f,
         .right = true, .steer2 = -30.0f, .lean = -45.0f},
        {.name = "at 50 it leans half as far", .frames = 200, .speed = 50.0f, .right = true, .lean = -22.5f},
        {.name = "the handlebar follows the front wheel's angle", .frames = 30, .speed = 90.0f, .right = true,
         .bar = 10.0f},
        {.name = "rolled to 100 it is turned exactly upside down", .frames = 3, .roll = 100.0f, .roll_ = 180.0f},
        {.name = "rolled to 80 it is turned back upright", .frames = 3, .roll = 80.0f, .roll_ = 0.0f},
        {.name = "while crashed the roll is left alone", .frames = 3, .crash = true, .roll = 80.0f, .roll_ = 80.0f},
        {.name = "a crash straightens the visual body and drops the wheelie", .frames = 20, .speed = 100.0f,
         .right = true, .wheelie = 20.0f, .crash = true, .wheelie_ = 0.0f, .bodyStraight = true},
        {.name = "a power shift at 100 raises the wheelie 15 degrees a second", .frames = 50, .speed = 100.0f,
         .nitro = true, .wheelie_ = 15.0f},
        {.name = "at the limit a frame's rise shows before the clamp", .frames = 5, .speed = 100.0f, .nitro = true,
         .wheelie = 39.9f, .wheelie_ = 40.3f},
        {.name = "without it the wheelie falls 78 degrees a second", .frames = 10, .wheelie = 30.0f,
         .wheelie_ = 30.0f - 78.0f * 0.2f},
        {.name = "a wheelie over the limit is clamped first", .frames = 1, .wheelie = 50.0f,
         .wheelie_ = 40.0f - 78.0f * 0.02f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BikeRig rig([&](BikeControl& b) {
            b.bikeSetting.automaticGear = false;
            b.controlMode = c.mode;
            b.activeControl = c.activeControl;
        });
        BikeControl& b = *rig.bike;
        b.currentGear = 2;
        b.NeutralGear = false;
        b.Wheelie = c.wheelie;
        b.crash = c.crash;
        b.steer = c.presetSteer;
        rig.root->transform().setRotation(math::fromEuler({0.0f, 0.0f, c.roll}));
        rig.canvas->moveRight = c.right;
        rig.canvas->nitro = c.nitro;
        if (c.nitro) rig.pedal(Pedal::Forward);
        // The simple scheme's row needs its axis held too, or steer could stay 0 merely for lack
        // of input and not because of the crash.
        if (c.mode == ControlMode::simple) rig.engine.input().overrideAxis("Horizontal", c.right ? 1.0f : 0.0f);
        for (int i = 0; i < c.frames; ++i) rig.step(c.speed, 0.0f);

        // This tests whether the optional holds a value, not the value itself, so an expected 0 is
        // still checked.
        if (c.steer) { EXPECT_NEAR(b.steer, *c.steer, 1e-5f); }
        if (c.steer2) { EXPECT_NEAR(b.steer2, *c.steer2, 0.01f); }
        if (c.lean) {
            EXPECT_NEAR(b.MotorRotation, *c.lean, 0.01f);
            EXPECT_LT(math::angleBetween(rig.mainBody->localRotation(), math::fromEuler({0.0f, 0.0f, *c.lean})), 0.05f)
                << "the visual body shows the lean while the physical one stays upright";
        }
        if (c.bar) {
            EXPECT_NEAR(rig.front().steerAngle, *c.bar, 1e-3f);
            EXPECT_LT(math::angleBetween(rig.bar->localRotation(), math::angleAxis(*c.bar, {0.0f, 1.0f, 0.0f})), 0.01f);
        }
        if (c.roll_) {
            EXPECT_LT(math::angleBetween(rig.body->rotation(), math::fromEuler({0.0f, 0.0f, *c.roll_})), 0.5f);
        }
        if (c.wheelie_) {
            // The 40.3 row tells clamp-then-rise from the reverse: 39.9 rises by 0.3 to 40.2, the
            // next frame clamps to 40 and rises to 40.3, and so on. The tolerance must stay below
            // 0.1 to keep 40.2 out.
            EXPECT_NEAR(b.Wheelie, *c.wheelie_, 0.02f);
            if (!c.crash) {
                EXPECT_LT(math::angleBetween(rig.mainBody->localRotation(), math::fromEuler({-b.Wheelie, 0.0f, 0.0f})),
                          0.05f)
                    << "the visual body rears up by the wheelie";
            }
        }
        // Exact comparison: a rotation that only comes close to the identity fails.
        if (c.bodyStraight) { EXPECT_EQ(rig.mainBody->localRotation(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)); }
    }
}

// The end of a crash turns the body upright with a move the next physics step makes. The frame's
// roll hold, where it runs after that in the same frame, reads the old pose: a motorcycle lying on
// its side (roll past 90) must not be turned upside down from it.
TEST(BikeFrame, TheRightingTurnAtTheEndOfACrashIsNotUndoneByTheRollHold) {
    for (const bool restoredFirst : {true, false}) {
        SCOPED_TRACE(restoredFirst ? "righted before the frame work" : "righted after it");
        BikeRig rig;
        rig.bike->crash = true;
        // 264 is the same as -96, just past the 90 degrees where the roll hold would choose upside
        // down.
        rig.body->transform().setRotation(math::fromEuler({0.0f, 30.0f, 264.0f}));  // on its side
        rig.engine.frame(Time::kPhysicsStep);
        rig.engine.frame(Time::kPhysicsStep);
        const glm::quat upright = math::fromEuler({0.0f, 30.0f, 0.0f});
        // Here the bike's update runs before the move is requested and still sees the crash.
        if (!restoredFirst) rig.bike->update();  // still crashed
        rig.body->moveRotation(upright);
        rig.bike->crash = false;
        // The critical order: the crash flag is already cleared, but the body still reports the
        // old pose because the move waits for the next step.
        if (restoredFirst) rig.bike->update();
        rig.engine.frame(Time::kPhysicsStep);
        // The height of the body's up axis is the cosine of its tilt, whatever the yaw: 1 upright,
        // about -0.1 at the starting roll, -1 upside down.
        const glm::vec3 up = rig.body->rotation() * glm::vec3(0.0f, 1.0f, 0.0f);
        EXPECT_GT(up.y, 0.99f) << "up is (" << up.x << ", " << up.y << ", " << up.z << ")";
    }
}

}  // namespace
}  // namespace rideout::testing
