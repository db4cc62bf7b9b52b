// The traffic look-round: what a vehicle finds in its path within its stopping reach, beside it
// going its way, and the obstacles ahead of its front corners, measured from the tagged objects'
// boxes on the ground, where the three rays' fan sees nothing.
#include "traffic/VehicleSensors.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/physics/RigidBody.hpp"
#include "traffic/TrafficFixture.hpp"

namespace rideout {
namespace {

using testing::TrafficFixture;

class LookRoundTest : public TrafficFixture {
protected:
    /// A car-sized vehicle (a 1.8 × 4.5 m box on its root, as on the templates) at `at` heading
    /// `yaw` degrees from north (+z) toward east (+x), moving `speed` m/s along its heading.
    SceneObject& vehicle(const char* name, const glm::vec3& at, float yaw, float speed,
                         const glm::vec3& size = {1.8f, 1.3f, 4.5f}) {
        SceneObject& v = engine.createObject(name);
        v.setTag("Vehicle");
        v.transform().setPosition(at);
        v.transform().setRotation(glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)));
        BoxCollider& box = v.add<BoxCollider>();
        box.setSize(size);
        box.setCenter({0.0f, 1.0f, 0.0f});
        box.setTrigger(true);
        v.add<RigidBody>().setVelocity(v.transform().forward() * speed);
        return v;
    }
    /// A roadworks barrel: a 0.6 m box tagged "Collider".
    SceneObject& barrel(const glm::vec3& at) {
        SceneObject& b = engine.createObject("Barrel");
        b.setTag("Collider");
        b.transform().setPosition(at);
        b.add<BoxCollider>().setSize({0.6f, 0.9f, 0.6f});
        return b;
    }
};

TEST_F(LookRoundTest, StoppingReachGrowsWithTheSpeedTheyCloseAt) {
    // At cruise (7.6 m/s) on a standing car: 5.8 m of braking at 5 m/s², a metre and 0.3 s.
    EXPECT_NEAR(VehicleSensors::stoppingReach(7.6f, 7.6f), 5.776f + 1.0f + 2.28f, 1e-3f);
    EXPECT_NEAR(VehicleSensors::stoppingReach(7.6f, 0.0f), 1.0f + 2.28f, 1e-3f) << "following at its speed";
    EXPECT_NEAR(VehicleSensors::stoppingReach(0.0f, 0.0f), 1.0f, 1e-3f) << "standing";
    EXPECT_NEAR(VehicleSensors::stoppingReach(5.0f, -3.0f), 2.5f, 1e-3f) << "one drawing away counts as level";
}

TEST_F(LookRoundTest, VehiclesAheadAndBesideAndObstaclesAtTheCorners) {
    struct Case {
        const char* what;
        float selfSpeed;
        bool isBarrel;
        glm::vec3 at;  ///< relative to the vehicle, which stands at the origin heading north
        float yaw;
        float speed;
        bool ahead, beside, obstacle;
    };
    // The vehicle's front is 2.25 m ahead of its origin; its sides are 0.9 m out.
    const Case cases[] = {
        {"standing car 4 m past the front, at cruise", 7.6f, false, {0, 0, 2.25f + 4.0f + 2.25f}, 0, 0, true, false, false},
        {"standing car 10 m past the front, at cruise", 7.6f, false, {0, 0, 2.25f + 10.0f + 2.25f}, 0, 0, false, false, false},
        {"car 2.5 m ahead at its speed", 7.6f, false, {0, 0, 2.25f + 2.5f + 2.25f}, 0, 7.6f, true, false, false},
        {"car 4 m ahead at its speed", 7.6f, false, {0, 0, 2.25f + 4.0f + 2.25f}, 0, 7.6f, false, false, false},
        {"standing car 0.8 m ahead, standing", 0, false, {0, 0, 2.25f + 0.8f + 2.25f}, 0, 0, true, false, false},
        {"standing car 1.5 m ahead, standing", 0, false, {0, 0, 2.25f + 1.5f + 2.25f}, 0, 0, false, false, false},
        {"car ahead overlapping the path's right edge", 7.6f, false, {2.0f, 0, 7.0f}, 0, 0, true, false, false},
        {"car ahead clear of the path", 7.6f, false, {2.2f, 0, 7.0f}, 0, 0, false, false, false},
        {"car crossing ahead", 7.6f, false, {0, 0, 6.0f}, 90, 7.0f, true, false, false},
        {"car beside, half a metre ahead, same way", 7.6f, false, {2.4f, 0, 0.5f}, 5, 7.6f, false, true, false},
        {"car beside, half a metre behind, same way", 7.6f, false, {2.4f, 0, -0.5f}, 5, 7.6f, false, false, false},
        {"car beside, ahead, the other way", 7.6f, false, {2.4f, 0, 0.5f}, 180, 7.6f, false, false, false},
        {"car a lane away, ahead, same way", 7.6f, false, {3.6f, 0, 0.5f}, 0, 7.6f, false, false, false},
        {"car behind in the path", 7.6f, false, {0, 0, -6.0f}, 0, 9.0f, false, false, false},
        {"barrel ahead of the right corner", 0.5f, true, {0.75f, 0, 2.25f + 0.5f}, 0, 0, false, false, true},
        {"barrel ahead of the left corner", 0.5f, true, {-0.75f, 0, 2.25f + 0.5f}, 0, 0, false, false, true},
        {"barrel 1.5 m beside the path", 7.6f, true, {2.7f, 0, 4.0f}, 0, 0, false, false, false},
        {"barrel beside the body", 7.6f, true, {1.3f, 0, 0.0f}, 0, 0, false, false, false},
        {"barrel 5 m ahead, at cruise", 7.6f, true, {0.3f, 0, 2.25f + 5.0f}, 0, 0, false, false, true},
        {"barrel 5 m ahead, creeping", 0.5f, true, {0.3f, 0, 2.25f + 5.0f}, 0, 0, false, false, false},
    };
    SceneObject& self = vehicle("Self", {0, 0, 0}, 0.0f, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        self.transform().setPosition({0, 0, 0});
        self.get<RigidBody>()->setVelocity({0, 0, 0});
        SceneObject& other = c.isBarrel ? barrel(c.at) : vehicle("Other", c.at, c.yaw, c.speed);
        frames(1);  // the registry gathers them; the speeds are set after the step
        self.get<RigidBody>()->setVelocity({0, 0, c.selfSpeed});
        if (RigidBody* body = other.get<RigidBody>()) body->setVelocity(other.transform().forward() * c.speed);
        const VehicleSensors::TrafficReading r = VehicleSensors::lookRound(engine, self, registry);
        EXPECT_EQ(r.vehicleAhead, c.ahead);
        EXPECT_EQ(r.yieldBeside, c.beside);
        EXPECT_EQ(r.obstacleAhead, c.obstacle);
        if (c.obstacle) {
            EXPECT_EQ(r.obstacleSide > 0.0f, c.at.x > 0.0f) << "which side it lies on";
        }
        // Looking for the vehicles alone: the same vehicles, no obstacle.
        const VehicleSensors::TrafficReading v = VehicleSensors::lookRound(
            engine, self, *self.get<BoxCollider>(), registry, VehicleSensors::Looking::vehiclesOnly);
        EXPECT_EQ(v.vehicleAhead, c.ahead) << "vehicles only";
        EXPECT_EQ(v.yieldBeside, c.beside) << "vehicles only";
        EXPECT_FALSE(v.obstacleAhead) << "vehicles only";
        engine.destroyNow(other);
    }
}

TEST_F(LookRoundTest, OfTwoAbreastExactlyOnlyOneGivesWay) {
    SceneObject& a = vehicle("A", {0, 0, 0}, 0.0f, 7.6f);
    SceneObject& b = vehicle("B", {2.2f, 0, 0}, 0.0f, 7.6f);
    frames(1);
    const bool aYields = VehicleSensors::lookRound(engine, a, registry).yieldBeside;
    const bool bYields = VehicleSensors::lookRound(engine, b, registry).yieldBeside;
    EXPECT_NE(aYields, bYields);
}

TEST_F(LookRoundTest, ABoxSwitchedOffOrGoingIsNotInTheWay) {
    SceneObject& self = vehicle("Self", {0, 0, 0}, 0.0f, 0.0f);
    SceneObject& b = barrel({0.3f, 0, 2.25f + 2.0f});
    frames(1);
    self.get<RigidBody>()->setVelocity({0, 0, 7.6f});
    ASSERT_TRUE(VehicleSensors::lookRound(engine, self, registry).obstacleAhead);
    BoxCollider& box = *b.get<BoxCollider>();
    box.setEnabled(false);
    EXPECT_FALSE(VehicleSensors::lookRound(engine, self, registry).obstacleAhead) << "switched off";
    box.setEnabled(true);
    EXPECT_TRUE(VehicleSensors::lookRound(engine, self, registry).obstacleAhead) << "on again";
    engine.destroy(box);
    EXPECT_FALSE(VehicleSensors::lookRound(engine, self, registry).obstacleAhead) << "destroyed this frame";
}

TEST_F(LookRoundTest, WithoutABoxOnItsRootItSeesNothing) {
    SceneObject& self = engine.createObject("Bare");
    vehicle("Other", {0, 0, 3.0f}, 0.0f, 0.0f);
    barrel({0, 0, 1.0f});
    frames(1);
    const VehicleSensors::TrafficReading r = VehicleSensors::lookRound(engine, self, registry);
    EXPECT_FALSE(r.vehicleAhead || r.yieldBeside || r.obstacleAhead);
}

}  // namespace
}  // namespace rideout
