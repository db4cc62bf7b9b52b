#include "ride/KnockableProp.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/SphereCollider.hpp"
#include "platform/physics/TestVehicles.hpp"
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
        ground.add<BoxCollider>().setSize({50.0f, 1.0f, 50.0f});

        SceneObject& sign = engine.createObject("Sign");
        sign.transform().setPosition({0.0f, 1.0f, 0.0f});
        propBody = &sign.add<RigidBody>();
        propBody->mass = 5.0f;
        sign.add<BoxCollider>().setSize({0.2f, 2.0f, 0.2f});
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
        engine.createObject("Shell", &root.transform()).add<SphereCollider>().setRadius(0.5f);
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

// The motorcycle rolling into a light prop never shoots it: a prop tall enough to meet the hull is
// pushed ahead at no more than about twice the motorcycle's speed (an elastic knock from a much
// heavier body); one low enough to meet only the wheels is not launched either, nor driven into the
// road; and the motorcycle gains no speed from either.
TEST_F(KnockablePropTest, AStruckPropIsPushedNotShot) {
    struct Case {
        float propMass;  // kg
        float height;    // m
        float speed;     // m/s of the motorcycle
    };
    const Case cases[] = {
        {2.0f, 0.55f, 6.1f}, {2.0f, 0.55f, 15.0f}, {0.5f, 0.55f, 15.0f}, {10.0f, 0.55f, 30.0f},
        {2.0f, 0.75f, 6.1f}, {2.0f, 0.75f, 15.0f}, {2.0f, 0.9f, 6.1f},   {2.0f, 0.9f, 30.0f},
        {0.5f, 0.9f, 15.0f}, {15.0f, 0.9f, 6.1f},
        {15.0f, 0.9f, 30.0f}, {50.0f, 0.9f, 15.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.propMass << " kg prop " << c.height << " m tall struck at " << c.speed
                                          << " m/s");
        Engine e;
        e.prefs().open(dir.str());
        SceneObject& ground = e.createObject("Ground");
        ground.transform().setPosition({0.0f, -0.5f, 0.0f});
        ground.add<BoxCollider>().setSize({400.0f, 1.0f, 400.0f});
        SceneObject& cone = e.createObject("Cone");
        cone.transform().setPosition({0.0f, c.height * 0.5f + 0.005f, 0.0f});
        RigidBody& prop = cone.add<RigidBody>();
        prop.mass = c.propMass;
        cone.add<BoxCollider>().setSize({0.36f, c.height, 0.36f});
        cone.add<KnockableProp>();

        // The hull rides high, as the motorcycle's does (0.54 to 1.1 m): a cone meets the wheels.
        testing::VehicleSpec spec = testing::playerBike();
        spec.boxSize = {0.42f, 0.56f, 1.5f};
        spec.boxCenter = {0.0f, 0.82f, -0.05f};
        testing::Vehicle bike = testing::build(e, spec, {0.0f, testing::restHeight(spec), -6.0f});
        bike.body->object().setTag("Player");
        for (int i = 0; i < 30; ++i) e.frame(kFrame);  // settled on their wheels and the ground
        bike.body->setVelocity({0.0f, 0.0f, c.speed});

        float propTop = 0.0f, bikeTop = 0.0f, propHighest = 0.0f, propLowest = 1.0f;
        for (int i = 0; i < 90; ++i) {
            e.frame(kFrame);
            propTop = std::max(propTop, glm::length(prop.velocity()));
            bikeTop = std::max(bikeTop, glm::length(bike.body->velocity()));
            propHighest = std::max(propHighest, prop.position().y);
            propLowest = std::min(propLowest, prop.position().y);
        }
        EXPECT_LE(propTop, 2.2f * c.speed);
        EXPECT_LE(bikeTop, c.speed * 1.02f) << "the motorcycle gains no speed";
        EXPECT_LT(propHighest, 2.0f) << "not thrown into the air";
        EXPECT_GT(propLowest, 0.0f) << "not driven into the road";
        if (c.height > 0.6f) {
            EXPECT_EQ(prop.freeze, RigidBody::FreezeNone) << "it was knocked";
            EXPECT_GT(prop.position().z, 0.5f) << "pushed along ahead of the motorcycle";
        }
    }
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
