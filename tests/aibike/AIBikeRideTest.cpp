// The road bike's template on a lane of flat street: its wheels, its ride along the lane and
// through a junction, a red stop, and a crash into a wall that throws the rider until the rest is
// over.
#include <gtest/gtest.h>

#include <cmath>

#include "aibike/AIBikeAnimation.hpp"
#include "aibike/BikeController.hpp"
#include "platform/anim/Rig.hpp"
#include "platform/math/Euler.hpp"
#include "platform/math/Smoothing.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/WheelCollider.hpp"
#include "platform/render/Light.hpp"
#include "platform/runtime/PlatformTypes.hpp"
#include "traffic/CarController.hpp"
#include "traffic/TrafficFixture.hpp"

namespace rideout {
namespace {

using testing::TrafficFixture;

// Spawns the road bike through a lane node, as traffic does, and lets the physics carry it.
// spawn() lays the streets and returns the bike's controller; the tests then change its mode, its
// lane or what stands in its way, run frames and check where it has got to. `bikeObject` and the
// lanes stay empty until spawn() or a test fills them.
class AIBikeRideTest : public TrafficFixture {
protected:
    // With one template in the list, InstantiateCar has nothing but the road bike to choose.
    AIBikeRideTest() { registry->AIVehicle.AIVehicleTemplates = {TemplateRef{"AIRoadBike"}}; }

    /// Lane A runs north from the origin to junction J at z 110; lane B leaves J eastward. The
    /// bike is spawned at node 1 of A riding north on its centre (mode 2).
    BikeController& spawn() {
        begin();
        SceneObject& start = junction("S", {0, 0, -10});
        j = &junction("J", {0, 0, 110});
        SceneObject& east = junction("E", {130, 0, 110});
        // Eleven nodes over 100 m stand 10 m apart. Numbers start at 1, so node 11 is the last, at
        // z = 100.
        a = &lane("A", line({0, 0, 0}, {0, 0, 100}, 11), &start, j, 2);
        b = &lane("B", line({10, 0, 110}, {120, 0, 110}, 12), j, &east, 2);
        VehicleWays& ways = *j->get<VehicleWays>();
        // J needs a way out for the ride to go on. With `ways` at 1, lane B's first node is the
        // one exit, so the route is the same on every run.
        ways.way1.reset(&nodeObject(*b, 1));
        ways.ways = 1;
        end();
        frames(1);
        node(*a, 1).InstantiateCar();
        bikeObject.reset(engine.find("AICar"));
        EXPECT_TRUE(bikeObject);
        // The bike appears during play, so it gets a frame to start before a caller reads its
        // wheels or speed.
        frames(1);
        return *bikeObject->get<BikeController>();
    }
    // Euler angles may read 359 for a lean of one degree the other way. Wrapping turns that into
    // -1, so limits on the size of the angle work.
    float rollOf() const { return math::wrapAngle180(bikeObject->transform().eulerAngles().z); }
    float pitchOf() const { return math::wrapAngle180(bikeObject->transform().eulerAngles().x); }

    SceneObject* j = nullptr;
    SceneObject* a = nullptr;
    SceneObject* b = nullptr;
    // A Ref, unlike the lanes' plain pointers, because the tests ask between frames whether the
    // bike still exists.
    Ref<SceneObject> bikeObject;
};

TEST_F(AIBikeRideTest, TheFrontWheelSteersTheRearWheelDrives) {
    BikeController& bike = spawn();
    ASSERT_EQ(bike.wheels.size(), 2u);
    struct Case {
        const char* collider;
        bool drive;
        float maxSteer;
    };
    // Order matters: the front wheel is expected at index 0 and the rear at index 1.
    const Case cases[] = {{"WheelFrontWheelCollider", false, 30.0f}, {"WheelBackWheelCollider", true, 0.0f}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].collider);
        const BikeController::WheelComponent& w = bike.wheels[i];
        ASSERT_TRUE(w.collider);
        EXPECT_EQ(w.collider->object().name(), cases[i].collider);
        EXPECT_EQ(w.collider->transform().parent(), &bikeObject->transform());
        EXPECT_EQ(w.drive, cases[i].drive);
        EXPECT_EQ(w.maxSteer, cases[i].maxSteer);
        EXPECT_FLOAT_EQ(w.collider->radius, 0.3f);
    }
}

TEST_F(AIBikeRideTest, ItRidesItsLaneUprightAtItsGovernedSpeedAndTurnsAtTheJunction) {
    BikeController& bike = spawn();
    float fastest = 0.0f, widest = 0.0f, steepest = 0.0f, rollGap = 0.0f;
    double cruise = 0.0;
    int cruiseFrames = 0;
    int frame = 0;
    // Ends when the bike heads for lane B's sixth node or after 40 s. Since both leave the loop
    // quietly, the frame count is checked afterwards to tell them apart.
    for (; frame < 60 * 40 && bike.currentPoint.get() != &nodeObject(*b, 6); ++frame) {
        frames(1);
        ASSERT_TRUE(bikeObject);
        const glm::vec3 at = bikeObject->transform().position();
        fastest = std::max(fastest, bike.speed);
        // Past z = 95 the turn towards lane B moves x on purpose, so the sideways limit covers the
        // straight part alone.
        if (at.z < 95.0f) widest = std::max(widest, std::abs(at.x));
        // The first three seconds are left out, as pulling away would lower the mean.
        if (frame > 180 && at.z < 95.0f) {
            cruise += bike.speed;
            ++cruiseFrames;
        }
        steepest = std::max(steepest, std::abs(pitchOf()));
        rollGap = std::max(rollGap, std::abs(math::deltaAngle(rollOf(), bike.MotorRotation)));
    }
    ASSERT_GT(cruiseFrames, 0);
    const double mean = cruise / cruiseFrames;
    // A 0.3 m wheel rolls about 1.885 m per turn, so 220 turns a minute give some 415 m a minute,
    // or 24.9 km/h.
    EXPECT_NEAR(mean, 24.9, 2.5) << "220 rpm of a 0.3 m wheel";
    EXPECT_LT(fastest, 30.0f);
    EXPECT_LT(frame, 60 * 40) << "reached lane B's sixth node";
    EXPECT_LT(widest, 1.0f) << "a centre lane keeps it near the chain";
    EXPECT_LT(steepest, 5.0f);
    EXPECT_LT(rollGap, 1.0f) << "the roll is the lean it is given";
    EXPECT_EQ(bike.currentGear, 1);
    // Heading east, the rider's right is towards smaller z, hence the side offset is taken from
    // 110.
    EXPECT_NEAR(bikeObject->transform().position().z, 110.0f - bike.sideLength, 1.0f)
        << "on lane B, to its right by its side offset";
}

TEST_F(AIBikeRideTest, AHardTurnOntoALanesFirstNodeKeepsToTheLane) {
    // Lane B's first node stands 4 m past the junction's centre: arriving at the junction, the
    // rider turns through a right angle at once. The body's angular drag alone would leave it a
    // third of the turn its front wheel makes, and it would run on far beyond lane B.
    begin();
    SceneObject& start = junction("S", {0, 0, -10});
    j = &junction("J", {0, 0, 110});
    SceneObject& east = junction("E", {130, 0, 110});
    a = &lane("A", line({0, 0, 0}, {0, 0, 100}, 11), &start, j, 2);
    b = &lane("B", line({4, 0, 110}, {114, 0, 110}, 12), j, &east, 1);
    VehicleWays& ways = *j->get<VehicleWays>();
    ways.way1.reset(&nodeObject(*b, 1));
    ways.way1Mode = 1;
    ways.ways = 1;
    ways.stopDistance = 9.0f;
    end();
    frames(1);
    node(*a, 1).InstantiateCar();
    bikeObject.reset(engine.find("AICar"));
    ASSERT_TRUE(bikeObject);
    BikeController& bike = *bikeObject->get<BikeController>();
    float beyond = 0.0f;
    int frame = 0;
    for (; frame < 60 * 40 && bike.currentPoint.get() != &nodeObject(*b, 6); ++frame) {
        frames(1);
        ASSERT_TRUE(bikeObject);
        const glm::vec3 at = bikeObject->transform().position();
        // Measured from x = 10 on, so the turn itself is not counted. A bike that never got there
        // would leave 0, which is why reaching node 6 is checked as well.
        if (at.x > 10.0f) beyond = std::max(beyond, std::abs(at.z - (110.0f - bike.sideLength)));
    }
    std::printf("the turn runs %.2f m off lane B's side line (side offset %.2f)\n", beyond, bike.sideLength);
    EXPECT_LT(frame, 60 * 40) << "reached lane B's sixth node";
    EXPECT_LT(beyond, 1.0f);
}

TEST_F(AIBikeRideTest, ParkedOnItsLaneItStandsStill) {
    BikeController& bike = spawn();
    bike.carMode = BikeController::CarMode::Empty;
    // Two seconds let the bike roll out and settle before its place is noted; it may then move
    // less than 2 cm in twenty.
    seconds(2.0f);
    const glm::vec3 at = bikeObject->transform().position();
    seconds(20.0f);
    ASSERT_TRUE(bikeObject);
    EXPECT_LT(glm::distance(bikeObject->transform().position(), at), 0.02f);
    // Zero torque shows that the bike is not standing still against its own drive.
    for (const BikeController::WheelComponent& w : bike.wheels) EXPECT_EQ(w.collider->motorTorque, 0.0f);
}

TEST_F(AIBikeRideTest, ItStopsShortOfACarStandingInItsLaneAndGoesOnWhenItLeaves) {
    BikeController& bike = spawn();
    // A saloon parked on the lane's line 60 m up, its rear at z = 57.75.
    installMeshExtentSource();
    SceneObject* saloon = engine.instantiate("Saloon", {0, 0, 60}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(saloon, nullptr);
    CarController& car = *saloon->get<CarController>();
    // Empty keeps the saloon parked; otherwise it would be traffic that drives off.
    car.carMode = CarController::CarMode::Empty;
    float nearest = 1e9f;
    for (int i = 0; i < 60 * 25; ++i) {
        frames(1);
        ASSERT_TRUE(bikeObject);
        const float bikeFront = bikeObject->transform().position().z + 0.75f;
        // The gap runs from the bike's front, 0.75 m ahead of its centre, to the saloon's rear,
        // 2.25 m behind its own. A bike at z = 55 leaves 57.75 - 55.75 = 2 m.
        nearest = std::min(nearest, saloon->transform().position().z - 2.25f - bikeFront);
    }
    EXPECT_GT(nearest, 0.2f) << "never rode into it";
    EXPECT_LT(nearest, 4.0f) << "closed up behind it";
    EXPECT_TRUE(bike.brake);
    // Tells a stop made by braking from one made by running into the car.
    EXPECT_FALSE(bike.crash);
    EXPECT_LT(bike.speed, 1.0f);
    engine.destroyNow(*saloon);
    seconds(8.0f);
    // The saloon's front was at 62.25, so 75 lies well beyond the place it blocked.
    EXPECT_GT(bikeObject->transform().position().z, 75.0f) << "rides on once the way is clear";
}

TEST_F(AIBikeRideTest, ItStopsAtARedStopNodeAndGoesOnGreen) {
    BikeController& bike = spawn();
    // The stop is on the lane's last node, at z = 100, so the bike has the whole lane to ride
    // first.
    node(*a, 11).stop = true;
    // At about 6.9 m/s the lane takes some 15 s, which leaves time to brake and stand.
    seconds(25);
    ASSERT_TRUE(bikeObject);
    EXPECT_LT(bike.speed, 1.0f);
    EXPECT_TRUE(bike.brake);
    const float z = bikeObject->transform().position().z;
    EXPECT_GT(z, 85.0f);
    EXPECT_LT(z, 101.0f) << "short of the junction";
    EXPECT_GT(bikeObject->get<BikeController>()->bikeLights.brakeLights.front()->intensity, 7.0f);
    node(*a, 11).stop = false;
    seconds(8);
    EXPECT_GT(bikeObject->transform().position().z, 105.0f);
}

TEST_F(AIBikeRideTest, ACrashIntoAWallThrowsTheRiderAndBothRideOnAfterTheRest) {
    BikeController& bike = spawn();
    AIBikeAnimation& rider = *bikeObject->get<AIBikeAnimation>();
    SceneObject& wall = engine.createObject("Wall");
    // The box reaches 3 m to each side and from the ground to 2 m, so the bike cannot pass it. Its
    // near face is at z = 44.75.
    wall.transform().setPosition({0, 1, 45});
    wall.add<BoxCollider>().setSize({6, 2, 0.5f});
    // As the console does it: the throttle held open, the lane's pace no longer asked.
    bike.carMode = BikeController::CarMode::AiBike;
    // At its governed 25 km/h the bike would stay below the 50 km/h that a hit needs to throw the
    // rider.
    bike.accel = 1.0f;
    int frame = 0;
    // Stops in the very frame of the crash, so the timer can still be read at its full 5 s.
    for (; frame < 60 * 15 && !bike.crash; ++frame) frames(1);
    ASSERT_TRUE(bike.crash) << "fastest " << bike.speed;
    EXPECT_EQ(rider.player->parent(), nullptr) << "thrown";
    EXPECT_FALSE(rider.animator->enabled());
    EXPECT_FLOAT_EQ(rider.timer, 5.0f);
    bike.carMode = BikeController::CarMode::AICar;
    seconds(1.0f);
    EXPECT_LT(bike.speed, 10.0f) << "stopped by the wall";
    wall.setActive(false);
    // Together with the second before it this is 4.5 s of a 5 s rest; the next second ends at 5.5
    // s, with the rider seated again.
    seconds(3.5f);
    EXPECT_TRUE(bike.crash) << "still resting";
    EXPECT_LT(bike.speed, 1.0f) << "no throttle without its rider";
    seconds(1.0f);
    EXPECT_FALSE(bike.crash);
    EXPECT_EQ(rider.player->parent(), &bikeObject->transform()) << "back in the saddle";
    // The saddle position must match the stored one exactly, wherever the thrown body came to lie.
    EXPECT_EQ(rider.player->localPosition(), rider.myPosition);
    seconds(1.0f);
    EXPECT_LT(std::abs(math::deltaAngle(rollOf(), bike.MotorRotation)), 1.0f) << "upright again";
    // Noted about 6.5 s after the crash. It serves twice: as the start of the ride that follows,
    // and to show that the bike did not wander off while its rider lay on the road.
    const float z = bikeObject->transform().position().z;
    seconds(8.0f);
    EXPECT_GT(bikeObject->transform().position().z, z + 20.0f) << "riding on along the lane";
    EXPECT_LT(z, 52.0f) << "it waited by the wall for its rider, then rode a second";
    EXPECT_LT(std::abs(bikeObject->transform().position().x), 2.0f);
}

}  // namespace
}  // namespace rideout
