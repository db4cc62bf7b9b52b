// The runtime: one game's engine, world and presentation, shared with nothing else.
#include "platform/runtime/Runtime.hpp"

#include <gtest/gtest.h>

#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/RigidBody.hpp"

namespace rideout::testing {
namespace {

RigidBody& dropBox(Engine& engine, const char* name) {
    SceneObject& o = engine.createObject(name);
    o.add<BoxCollider>();
    return o.add<RigidBody>();
}

TEST(Runtime, TwoRuntimesAreTwoSeparateGames) {
    Runtime first, second;
    dropBox(first.engine(), "A");
    dropBox(first.engine(), "B");
    dropBox(second.engine(), "C");
    EXPECT_NE(&first.physics(), &second.physics());
    EXPECT_EQ(first.engine().system<PhysicsWorld>(), &first.physics());
    EXPECT_EQ(first.engine().system<RenderSystem>(), &first.presentation().render);
    first.engine().frame(Time::kPhysicsStep);
    EXPECT_EQ(first.physics().bodyCount(), 2u);
    EXPECT_LT(first.engine().find("A")->transform().position().y, 0.0f) << "the first world steps its bodies";
    EXPECT_EQ(second.engine().find("C")->transform().position().y, 0.0f) << "the second does not step with it";
    second.engine().frame(Time::kPhysicsStep);
    EXPECT_EQ(second.physics().bodyCount(), 1u);
}

TEST(Runtime, AWorldGoesWithItsEngine) {
    // Engines made one after another (often at the same address) each start with an empty world,
    // and the bodies' goodbyes as an engine ends reach its own world while it still stands.
    for (int run = 0; run < 3; ++run) {
        Engine engine;
        dropBox(engine, "Box");
        engine.frame(Time::kPhysicsStep);
        EXPECT_EQ(PhysicsWorld::of(engine).bodyCount(), 1u) << "run " << run;
    }
}

}  // namespace
}  // namespace rideout::testing
