#include "ride/KnockableProp.hpp"

#include <gtest/gtest.h>

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/SphereCollider.hpp"
#include "support/TempDir.hpp"

namespace rideout {
namespace {

constexpr float kFrame = 1.0f / 60;

// A prop standing on the ground, and a body thrown at it.
class KnockablePropTest : public ::testing::Test {
protected:
    KnockablePropTest() {
        Log::setQuiet(true);
        engine.prefs().open(dir.str());
        SceneObject& ground = engine.createObject("Ground");
        ground.transform().setPosition({0.0f, -0.5f, 0.0f});
        ground.add<BoxCollider>().size = {50.0f, 1.0f, 50.0f};

        SceneObject& sign = engine.createObject("Sign");
        sign.transform().setPosition({0.0f, 1.0f, 0.0f});
        propBody = &sign.add<RigidBody>();
        propBody->mass = 5.0f;
        sign.add<BoxCollider>().size = {0.2f, 2.0f, 0.2f};
        prop = &sign.add<KnockableProp>();
    }

    /// A body tagged `tag` on the root, its collider on a child, thrown at the prop.
    void throwAt(const std::string& tag) {
        SceneObject& root = engine.createObject("Thrown");
        root.setTag(tag);
        root.transform().setPosition({-3.0f, 1.0f, 0.0f});
        RigidBody& body = root.add<RigidBody>();
        body.mass = 200.0f;
        body.useGravity = false;
        engine.createObject("Shell", &root.transform()).add<SphereCollider>().radius = 0.5f;
        body.setVelocity({8.0f, 0.0f, 0.0f});
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }

    testing::TempDir dir;
    Engine engine;
    RigidBody* propBody = nullptr;
    KnockableProp* prop = nullptr;
};

TEST_F(KnockablePropTest, StandsFrozenUntilHit) {
    EXPECT_EQ(prop->myrigidbody.get(), propBody);
    EXPECT_EQ(propBody->freeze, RigidBody::FreezeAll);
    frames(60);
    EXPECT_NEAR(propBody->position().y, 1.0f, 1e-3f);
}

TEST_F(KnockablePropTest, ThePlayersMotorcycleKnocksItOver) {
    throwAt("Player");
    frames(90);
    EXPECT_EQ(propBody->freeze, RigidBody::FreezeNone);
    EXPECT_GT(glm::length(propBody->position() - glm::vec3(0.0f, 1.0f, 0.0f)), 0.2f) << "it moved";
}

TEST_F(KnockablePropTest, TrafficLeavesItStanding) {
    for (const char* tag : {"Vehicle", "PlayerBody", "Untagged"}) {
        SCOPED_TRACE(tag);
        throwAt(tag);
        frames(90);
        EXPECT_EQ(propBody->freeze, RigidBody::FreezeAll);
    }
}

}  // namespace
}  // namespace rideout
