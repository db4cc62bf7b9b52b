// The computer rider on a bodiless controller (its speed is the test's): the crash threshold, the
// rest and restore, the rig feed and the fade.
#include "aibike/AIBikeAnimation.hpp"

#include <gtest/gtest.h>

#include "aibike/BikeController.hpp"
#include "camera/RiderRagdoll.hpp"
#include "platform/anim/Rig.hpp"
#include "platform/core/Engine.hpp"
#include "platform/gui/Gui.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/render/Texture.hpp"
#include "traffic/TrafficFixture.hpp"

namespace rideout {
namespace {

using testing::TrafficFixture;

// A motorcycle at the origin facing +Z, its probe 0.6 m up at the front, a wall 0.5 m ahead of the
// probe once `wallOn` is set; the rider built from the shared skeleton on the saddle.
class AIBikeAnimationTest : public TrafficFixture {
protected:
    // Builds the whole scene between begin() and end(), then runs one frame so that the components
    // have started before a test touches them.
    AIBikeAnimationTest() {
        begin();
        bikeObject = &engine.createObject("Bike");
        SceneObject& probe = engine.createObject("EventPoint", &bikeObject->transform());
        probe.transform().setLocalPosition({0, 0.6f, 1.0f});
        SceneObject& riderObject = engine.createObject("Rider", &bikeObject->transform());
        riderObject.transform().setLocalPosition({0, 0.9f, -0.25f});
        // Set before end(), so the skeleton already counts as a computer rider's when the first
        // frame runs.
        riderObject.add<RiderRagdoll>().playerRider = false;
        bike = &bikeObject->add<BikeController>();
        rider = &bikeObject->add<AIBikeAnimation>();
        rider->myBike.reset(&bikeObject->transform());
        rider->player.reset(&riderObject.transform());
        rider->eventPoint.reset(&probe.transform());
        wall = &engine.createObject("Wall");
        // The box is 0.5 m deep, so its near face is at z = 1.75 - 0.25 = 1.5, half a metre past
        // the probe at z = 1.
        wall->transform().setPosition({0, 0.6f, 1.75f});
        wall->add<BoxCollider>().setSize({2, 2, 0.5f});
        wall->setActive(false);
        end();
        frames(1);
    }
    void ride(float kmh, int n = 1) {
        for (int i = 0; i < n; ++i) {
            // Written again before each frame, so the rider sees the test's speed whatever the
            // last frame left there.
            bike->speed = kmh;
            frames(1);
        }
    }
    bool ragdollDynamic() const {
        // One body that is disabled or kinematic is enough for false. A rider without bodies would
        // give true, so the check relies on the skeleton having been built.
        for (RigidBody* body : rider->player->object().getAllInChildren<RigidBody>(true))
            if (!body->enabled() || body->kinematic) return false;
        return true;
    }

    SceneObject* bikeObject = nullptr;
    SceneObject* wall = nullptr;
    BikeController* bike = nullptr;
    AIBikeAnimation* rider = nullptr;
};

TEST_F(AIBikeAnimationTest, AHitAboveFiftyThrowsTheRiderAndAtFiftyItDoesNot) {
    wall->setActive(true);
    // Three frames at exactly 50 show that the threshold is strict, as the wall is in reach all
    // the while; a single frame at 50.1 is then enough.
    ride(50.0f, 3);
    EXPECT_FALSE(bike->crash);
    EXPECT_EQ(rider->player->parent(), &bikeObject->transform());
    ride(50.1f);
    EXPECT_TRUE(bike->crash);
    EXPECT_EQ(rider->player->parent(), nullptr);
    EXPECT_FALSE(rider->animator->enabled());
    EXPECT_TRUE(ragdollDynamic());
    // The timer still holds the full rest in the frame of the hit, so counting down starts with
    // the next one.
    EXPECT_FLOAT_EQ(rider->timer, rider->RestTime);
}

TEST_F(AIBikeAnimationTest, TheRiderIsSeatedAgainRestTimeAfterTheLastHit) {
    const glm::vec3 seat = rider->player->localPosition();
    wall->setActive(true);
    ride(60.0f, 30);  // each hit restarts the rest
    wall->setActive(false);
    // 298 frames are two short of the five-second rest, so the rider is still down. The three
    // after them make 301, just past it.
    ride(0.0f, 60 * 5 - 2);
    EXPECT_TRUE(bike->crash);
    ride(0.0f, 3);
    EXPECT_FALSE(bike->crash);
    EXPECT_EQ(rider->timer, 0.0f);
    EXPECT_EQ(rider->player->parent(), &bikeObject->transform());
    // An exact comparison: the seat is put back from a stored value, so no drift from the fall may
    // remain.
    EXPECT_EQ(rider->player->localPosition(), seat);
    EXPECT_TRUE(rider->animator->enabled());
    EXPECT_FALSE(ragdollDynamic());
}

TEST_F(AIBikeAnimationTest, WithNoRestTheRiderIsBackWithinTheFrame) {
    rider->RestTime = 0.0f;
    wall->setActive(true);
    ride(80.0f, 2);
    // The wall is still in place and the speed still above 50, so the hit and the return must both
    // finish within one frame.
    EXPECT_FALSE(bike->crash);
    EXPECT_EQ(rider->player->parent(), &bikeObject->transform());
}

TEST_F(AIBikeAnimationTest, TheRigHearsSignedSpeedSteeringAndLateAirTime) {
    struct Case {
        int gear;
        float kmh;
        float steer;
        bool grounded;
        int frames;
        float rigSpeed;
        float rigSteer;
        bool rigGrounded;
    };
    // The rows run in order on one rider and build on each other. The fourth leaves 11 frames of
    // air time, about 0.18 s, and two more in the fifth make 13, about 0.22 s. In the second, 30
    // frames give the steering left at 0.5 half a second to ease out.
    const Case cases[] = {
        {1, 60, 0.5f, true, 1, 60, 0.5f, true},     // above 50 on the ground: the steering
        {1, 40, 0.5f, true, 30, 40, 0.0f, true},    // at 40 it eases to none
        {0, 5, 0.0f, true, 1, -5, 0.0f, true},      // reverse: negative
        {1, 60, 0.0f, false, 11, 60, 0.0f, true},   // 0.18 s in the air: still grounded
        {1, 60, 0.0f, false, 2, 60, 0.0f, false},   // past 0.2 s: airborne
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kmh << " km/h gear " << c.gear);
        bike->currentGear = c.gear;
        bike->steer = c.steer;
        bike->grounded = c.grounded;
        ride(c.kmh, c.frames);
        EXPECT_FLOAT_EQ(rider->speed, c.rigSpeed);
        EXPECT_NEAR(rider->steer, c.rigSteer, 1e-4f);
        EXPECT_EQ(rider->grounded, c.rigGrounded);
        EXPECT_FLOAT_EQ(rider->animator->getFloat("speed"), c.rigSpeed);
    }
}

TEST_F(AIBikeAnimationTest, TheFadeRisesOnlyWhileTheRiderRests) {
    // An empty texture will do, since the test counts draw commands and does not look at pixels.
    rider->RestGUI = std::make_shared<Texture>();
    // Runs one GUI pass on a fresh 640 by 480 surface and returns how many commands it drew.
    auto pass = [&] {
        Gui gui(640, 480);
        rider->onGui(gui);
        return gui.commands().size();
    };
    for (int i = 0; i < 10; ++i) {
        frames(1);
        EXPECT_EQ(pass(), 0u) << "nothing over the screen while he rides";
        EXPECT_EQ(rider->AlphaColor, 0.0f);
    }
    wall->setActive(true);
    ride(60.0f);
    // The wall goes after a single hit, so the rest is not restarted and ends five seconds later.
    wall->setActive(false);
    for (int i = 0; i < 90; ++i) {
        frames(1);
        pass();
    }
    // 90 frames are 1.5 s into the rest, by which time the fade is complete.
    EXPECT_FLOAT_EQ(rider->AlphaColor, 1.0f);
    EXPECT_EQ(pass(), 1u);
    // With the 90 frames before, this makes 330, or 5.5 s. The rider is seated again, and the next
    // 1.5 s must take the fade back to nothing.
    ride(0.0f, 60 * 4);
    for (int i = 0; i < 90; ++i) {
        frames(1);
        pass();
    }
    EXPECT_EQ(rider->AlphaColor, 0.0f);
}

}  // namespace
}  // namespace rideout
