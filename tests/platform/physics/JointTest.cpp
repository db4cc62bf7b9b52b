/*
 * Runs hinge and cone-twist joints in a stepped world and measures whether the joined bodies stay
 * together. A bone's origin is also its joint's pivot, so checks on position are checks on the
 * joint. The ragdoll test takes one chain of three bodies from carried to falling and back by
 * switching the kinematic flags and colliders, and expects the same number of constraints at the
 * end.
 */
#include <gtest/gtest.h>

#include "PhysicsScene.hpp"
#include "platform/physics/CapsuleCollider.hpp"
#include "platform/physics/ConeTwistJoint.hpp"
#include "platform/physics/HingeJoint.hpp"

namespace rideout {
namespace {

class PhysicsJoints : public testing::PhysicsScene {
protected:
    struct Bone {
        RigidBody* body;
        CapsuleCollider* collider;
    };
    // The capsule is centred 0.25 below the object's origin, halfway to the point 0.5 below where
    // the ragdoll hangs its forearm.
    Bone bone(const std::string& name, Transform* parent, const glm::vec3& local) {
        SceneObject& o = engine.createObject(name, parent);
        o.transform().setLocalPosition(local);
        auto& c = o.add<CapsuleCollider>();
        c.setRadius(0.08f);
        c.setHeight(0.5f);
        c.setCenter({0, -0.25f, 0});
        RigidBody& b = o.add<RigidBody>();
        b.mass = 5.0f;
        return {&b, &c};
    }
    // Applies rotation and position but no scale, so it suits unscaled bodies.
    static glm::vec3 worldPoint(const RigidBody& b, const glm::vec3& local) { return b.position() + b.rotation() * local; }
};

TEST_F(PhysicsJoints, HingeSwingsAboutItsAxisOnly) {
    Bone arm = bone("Arm", nullptr, {0, 3, 0});
    auto& hinge = arm.body->object().add<HingeJoint>();
    hinge.axis = {1, 0, 0};  // fixed to the world at the arm's origin
    arm.body->setAngularVelocity({0, 0, 0});
    steps(1);
    arm.body->setVelocity({0, 0, 2.0f});  // a push across the axis sets it swinging
    // The y and z parts of this spin go against the hinge. The joint has to take them out, or the
    // axis check in the loop fails.
    arm.body->setAngularVelocity({3.0f, 1.0f, 2.0f});
    float swing = 0.0f;
    for (int i = 0; i < 150; ++i) {
        steps(1);
        EXPECT_LT(glm::distance(arm.body->position(), glm::vec3(0, 3, 0)), 0.01f);
        const glm::vec3 axis = arm.body->rotation() * glm::vec3(1, 0, 0);
        EXPECT_GT(axis.x, 0.999f) << "turned about the hinge axis only, step " << i;
        // Turns the arm's rest direction, straight down, and keeps its largest reach along z. That
        // is the sine of the swing angle, so the 0.2 asked for below is about 11.5 degrees and
        // proves that the hinge is not simply stuck.
        swing = std::max(swing, std::fabs((arm.body->rotation() * glm::vec3(0, -1, 0)).z));
    }
    EXPECT_GT(swing, 0.2f);
    EXPECT_EQ(world.constraintCount(), 1u);
}

TEST_F(PhysicsJoints, RagdollSwitchesBetweenKinematicAndDynamic) {
    groundBox();
    SceneObject& seat = engine.createObject("Seat");
    seat.transform().setPosition({0, 2, 0});
    Bone torso = bone("Torso", &seat.transform(), {0, 0.5f, 0});
    Bone upper = bone("UpperArm", &torso.body->transform(), {0.2f, 0, 0});
    // At rest the torso is at y 2.5, the upper arm at (0.2, 2.5, 0) and the forearm at (0.2, 2.0,
    // 0).
    Bone lower = bone("Forearm", &upper.body->transform(), {0, -0.5f, 0});
    auto& shoulder = upper.body->object().add<ConeTwistJoint>();
    shoulder.connectedBody = torso.body;
    shoulder.axis = {0, -1, 0};
    shoulder.swingAxis = {1, 0, 0};
    auto& elbow = lower.body->object().add<HingeJoint>();
    elbow.connectedBody = upper.body;
    elbow.useLimits = true;
    elbow.lowerLimit = -120.0f;
    elbow.upperLimit = 0.0f;
    const std::vector<Bone> bones{torso, upper, lower};
    // The two settings flip together: a carried bone follows its transform and collides with
    // nothing, while a loose one is moved by the world and can land.
    auto ragdoll = [&](bool on) {
        for (const Bone& b : bones) {
            b.body->kinematic = !on;
            b.collider->setEnabled(on);
        }
    };
    ragdoll(false);
    // Seated: the bones ride along with the seat, touching nothing.
    for (int i = 0; i < 20; ++i) {
        // Twenty moves of 0.05 take the seat 1.0 along x; the upper arm's offset adds the other
        // 0.2.
        seat.transform().translateWorld({0.05f, 0, 0});
        steps(1);
    }
    EXPECT_NEAR(lower.body->position().x, 1.0f + 0.2f, 1e-3f);
    EXPECT_NEAR(lower.body->position().y, 2.0f, 1e-3f);
    EXPECT_EQ(world.constraintCount(), 2u);
    // Thrown off: the bones fall and land, and stay joined.
    const glm::vec3 shoulderOnTorso = glm::vec3(0.2f, 0, 0);
    const glm::vec3 elbowOnUpper = glm::vec3(0, -0.5f, 0);
    ragdoll(true);
    seconds(3);
    for (const Bone& b : bones) EXPECT_LT(b.body->position().y, 0.6f) << b.body->object().name();
    // The gap is measured between the child's origin and the point of the parent where it was
    // first attached.
    EXPECT_LT(glm::distance(worldPoint(*torso.body, shoulderOnTorso), upper.body->position()), 0.03f);
    EXPECT_LT(glm::distance(worldPoint(*upper.body, elbowOnUpper), lower.body->position()), 0.03f);
    // Back in the saddle: poses come from the transforms again.
    ragdoll(false);
    // The fall changed the local poses, so all three bones need theirs put back or they would be
    // carried in the shape they landed in. glm::quat takes w first, which makes (1, 0, 0, 0) no
    // rotation.
    torso.body->transform().setLocalPosition({0, 0.5f, 0});
    torso.body->transform().setLocalRotation(glm::quat(1, 0, 0, 0));
    upper.body->transform().setLocalPosition({0.2f, 0, 0});
    upper.body->transform().setLocalRotation(glm::quat(1, 0, 0, 0));
    lower.body->transform().setLocalPosition({0, -0.5f, 0});
    lower.body->transform().setLocalRotation(glm::quat(1, 0, 0, 0));
    steps(2);
    EXPECT_LT(glm::distance(lower.body->position(), glm::vec3(1.2f, 2.0f, 0)), 1e-3f);
    EXPECT_EQ(world.constraintCount(), 2u);
}

}  // namespace
}  // namespace rideout
