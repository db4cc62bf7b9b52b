#include <gtest/gtest.h>

#include "platform/physics/RigidBody.hpp"
#include "PhysicsScene.hpp"

namespace rideout {
namespace {

using Scene = testing::PhysicsScene;

TEST_F(Scene, PhysicsBoxDroppedOnTheGroundRestsOnIt) {
    groundBox();
    RigidBody& b = box({0, 3, 0});
    seconds(3);
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.01f);
    EXPECT_NEAR(b.position().y, 0.5f, 0.01f);
}

}  // namespace
}  // namespace rideout
