// The scripted vehicle on the delivery van's template: its outputs, its despawn, and the van's body
// driving it along a lane.
#include "traffic/AIVehicle.hpp"

#include <gtest/gtest.h>

#include "traffic/AIVehicleBody.hpp"
#include "traffic/TrafficFixture.hpp"

namespace rideout {
namespace {

using testing::TrafficFixture;

class AIVehicleTest : public TrafficFixture {
protected:
    /// A van spawned at node 1 of a straight centre lane running north from the origin.
    AIVehicle& spawnOnLane(int nodes = 12, float length = 110.0f) {
        begin();
        SceneObject& j = junction("J", {0, 0, -10});
        SceneObject& k = junction("K", {0, 0, length + 10});
        path = &lane("Lane", line({0, 0, 0}, {0, 0, length}, nodes), &j, &k, 2);
        end();
        frames(1);
        node(*path, 1).InstantiateCar();
        SceneObject* van = engine.find("AICar");
        EXPECT_NE(van, nullptr);
        return *van->get<AIVehicle>();
    }
    SceneObject* path = nullptr;
};

TEST_F(AIVehicleTest, TheVanDrivesItsLaneToTheJunction) {
    AIVehicle& van = spawnOnLane();
    Ref<SceneObject> vanObject(&van.object());
    float widest = 0.0f;
    int frame = 0;
    for (; frame < 60 * 30 && van.currentPoint.get() != &nodeObject(*path, 12); ++frame) {
        frames(1);
        ASSERT_TRUE(vanObject);
        widest = std::max(widest, std::abs(vanObject->transform().position().x));
    }
    EXPECT_LT(frame, 60 * 15) << "10 m/s on a 110 m lane";
    EXPECT_LT(widest, 1.0f) << "a centre lane keeps it near the chain";
    EXPECT_TRUE(vanObject->get<AIVehicleBody>()->grounded);
}

}  // namespace
}  // namespace rideout
