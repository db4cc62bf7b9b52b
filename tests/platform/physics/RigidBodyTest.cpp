/*
 * Steps small physics scenes and compares the poses, velocities and inertias of their bodies with
 * values worked out by hand. Tests that use the fixture share its one engine within a test, while
 * those that run several cases through fresh engines start each from an empty scene. A body has
 * two poses that matter throughout: position() and rotation() give the pose of the last step, and
 * its transform gives the shown pose, which trails behind when interpolate is set. Forces and
 * moves asked for between steps show up only after the next step, so the order of requests, steps
 * and reads is part of what is tested.
 */
#include "platform/physics/RigidBody.hpp"

#include <gtest/gtest.h>

#include <glm/gtx/quaternion.hpp>

#include <cstring>
#include <random>

#include "PhysicsScene.hpp"
#include "platform/physics/CapsuleCollider.hpp"
#include "platform/physics/HingeJoint.hpp"
#include "platform/physics/RelativePose.hpp"

namespace rideout {
namespace {

// The engine, the world and the helpers box, groundBox and steps come from the base scene; this
// adds a body that nothing but the test itself pushes.
class PhysicsBodies : public testing::PhysicsScene {
protected:
    // A body floating free: no gravity, no drag.
    RigidBody& floating(const glm::vec3& position = {0, 10, 0}, float mass = 1.0f) {
        RigidBody& b = box(position, glm::vec3(1.0f), mass);
        b.useGravity = false;
        b.angularDrag = 0.0f;
        return b;
    }
};

TEST(RelativePose, ComposesTheLocalPosesUpTheChainFloatForFloat) {
    // The physics reads poses this way (not through the world matrices): each parent applied to
    // the pose so far, as glm composes them.
    Engine engine;
    // The fixed seed repeats the same 200 chains on each run, so a failure named by chain and link
    // can be reproduced.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> spread(-3.0f, 3.0f);
    for (int chainCase = 0; chainCase < 200; ++chainCase) {
        std::vector<Transform*> chain;
        Transform* parent = nullptr;
        for (int depth = 0; depth < 1 + chainCase % 9; ++depth) {
            Transform& t = engine.createObject("Link", parent).transform();
            t.setLocalPosition({spread(rng), spread(rng), spread(rng)});
            // Four free numbers seldom make a unit quaternion. With such a rotation, turning by a
            // product differs from turning twice by far more than rounding, so a different
            // grouping of the products shows up at once.
            t.setLocalRotation(glm::quat(spread(rng), spread(rng), spread(rng), spread(rng)));
            // Scales may be negative and uneven; links at depth 0, 3 and 6 keep a scale of one.
            t.setLocalScale(depth % 3 == 0 ? glm::vec3(1.0f) : glm::vec3(spread(rng), spread(rng), spread(rng)));
            chain.push_back(parent = &t);
        }
        for (std::size_t k = 0; k < chain.size(); ++k) {
            // Odd links from 3 on are read relative to an ancestor halfway up, the rest up to the
            // root. Link 5, for instance, stops at link 2, so links 5, 4 and 3 are composed and
            // link 2's own pose is left out.
            const Transform* ancestor = k > 1 && k % 2 ? chain[k / 2] : nullptr;
            RelativePose expected;
            for (const Transform* x = chain[k]; x && x != ancestor; x = x->parent()) {
                expected.position = x->localPosition() + x->localRotation() * (x->localScale() * expected.position);
                expected.rotation = x->localRotation() * expected.rotation;
                expected.scale = x->localScale() * expected.scale;
            }
            const RelativePose pose = RelativePose::of(*chain[k], ancestor);
            for (int i = 0; i < 3; ++i) {
                // Equality is exact on purpose: a tolerance would hide a change in the order of
                // the multiplications.
                ASSERT_EQ(pose.position[i], expected.position[i]) << "chain " << chainCase << ", link " << k;
                ASSERT_EQ(pose.scale[i], expected.scale[i]) << "chain " << chainCase << ", link " << k;
            }
            for (int i = 0; i < 4; ++i) ASSERT_EQ(pose.rotation[i], expected.rotation[i]) << "chain " << chainCase;
        }
    }
}

TEST_F(PhysicsBodies, ShapesDroppedOnTheGroundRestAtTheirHeight) {
    struct Case {
        const char* name;
        bool meshGround;
        int shape;  // 0 box 1×1×1, 1 sphere r 0.5, 2 box 2×0.5×1
        float restY;
    };
    const Case cases[] = {
        {"box on box", false, 0, 0.5f},   {"box on mesh", true, 0, 0.5f},    {"ball on box", false, 1, 0.5f},
        {"ball on mesh", true, 1, 0.5f},  {"flat box on mesh", true, 2, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        SceneObject& ground = e.createObject("Ground");
        if (c.meshGround) {
            const std::vector<glm::vec3> p{{-50, 0, -50}, {50, 0, -50}, {-50, 0, 50}, {50, 0, 50}};
            // The winding makes both triangles face up: for 0, 2, 1 the edges are (0, 0, 100) and
            // (100, 0, 0), whose cross product points along +y.
            const std::vector<std::uint32_t> i{0, 2, 1, 1, 2, 3};
            ground.add<MeshCollider>().setTriangles(p, i);
        } else {
            // Half the box's thickness down, so its top lies at y = 0 like the mesh. Each restY is
            // then just half the shape's height.
            ground.transform().setPosition({0, -0.5f, 0});
            ground.add<BoxCollider>().setSize({100, 1, 100});
        }
        SceneObject& o = e.createObject("Body");
        o.transform().setPosition({5.3f, 2.0f, -20.2f});  // away from the mesh's seam
        if (c.shape == 1) o.add<SphereCollider>().setRadius(0.5f);
        else o.add<BoxCollider>().setSize(c.shape == 0 ? glm::vec3(1.0f) : glm::vec3(2, 0.5f, 1));
        RigidBody& b = o.add<RigidBody>();
        for (int i = 0; i < 150; ++i) e.frame(Time::kPhysicsStep);
        EXPECT_NEAR(o.transform().position().y, c.restY, 0.01f);
        EXPECT_LT(glm::length(b.velocity()), 0.05f);
    }
}

TEST_F(PhysicsBodies, ForceModesChangeTheVelocityAsDocumented) {
    struct Case {
        ForceMode mode;
        float expected;  // m/s after one step from 10 units on 2 kg
    };
    // The 10 units on 2 kg give 10 / 2 · 0.02 = 0.1 m/s as a force, 10 / 2 = 5 as an impulse, 10 ·
    // 0.02 = 0.2 as an acceleration and 10 as a velocity change; the last two leave the mass out.
    const Case cases[] = {{ForceMode::Force, 10.0f / 2 * 0.02f},
                          {ForceMode::Impulse, 5.0f},
                          {ForceMode::Acceleration, 10.0f * 0.02f},
                          {ForceMode::VelocityChange, 10.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // The mode's number sets z in strides of 5 m, because the bodies of earlier cases are
        // still in the shared engine and must not touch this one.
        RigidBody& b = floating({0, 10, static_cast<float>(static_cast<int>(c.mode)) * 5.0f}, 2.0f);
        steps(1);
        b.addForce({10, 0, 0}, c.mode);
        EXPECT_FLOAT_EQ(b.velocity().x, 0.0f) << "applied at the next step, not at once";
        steps(1);
        EXPECT_NEAR(b.velocity().x, c.expected, 1e-4f);
        steps(1);
        EXPECT_NEAR(b.velocity().x, c.expected, 1e-4f) << "applied once";
    }
}

TEST_F(PhysicsBodies, FrozenRollStaysFrozenWhicheverWayTheBodyHeads) {
    for (float yaw : {0.0f, 45.0f, 90.0f}) {
        SCOPED_TRACE(yaw);
        Engine e;
        SceneObject& o = e.createObject("Bike");
        o.transform().setRotation(glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)));
        o.add<BoxCollider>().setSize({0.5f, 1.0f, 2.0f});
        RigidBody& b = o.add<RigidBody>();
        b.useGravity = false;
        b.angularDrag = 0.0f;
        b.mass = 200;
        // The freeze has to follow the body's own axes. At a yaw of 90° the body's forward lies
        // along the world's x axis, so holding the world's z would leave the roll free.
        b.freeze = RigidBody::FreezeRotationZ;
        for (int i = 0; i < 50; ++i) {
            // A strong roll torque about the body's own forward axis and a weaker yaw.
            b.addTorque(o.transform().forward() * 400.0f + glm::vec3(0, 40, 0));
            e.frame(Time::kPhysicsStep);
        }
        // Roll and pitch both lower up.y, but only by the cosine of the tilt: 1e-3 still allows
        // about 2.5°. right.y grows with the sine of the roll, so the same tolerance there holds
        // roll to about 0.06°.
        const glm::vec3 up = b.rotation() * glm::vec3(0, 1, 0);
        const glm::vec3 right = b.rotation() * glm::vec3(1, 0, 0);
        EXPECT_NEAR(up.y, 1.0f, 1e-3f) << "no roll and no pitch";
        EXPECT_NEAR(right.y, 0.0f, 1e-3f);
        EXPECT_GT(std::fabs(b.angularVelocity().y), 0.1f) << "yaw still free";
    }
}

TEST_F(PhysicsBodies, HighAngularDragStillLetsASteadyTorqueTurnTheBody) {
    RigidBody& b = floating();
    b.angularDrag = 10.0f;
    steps(1);
    const float torque = 2.0f;
    // The spin still missing from the settled value shrinks by 0.8 each step, and 0.8 to the power
    // 100 is about 2e-10, so the start from rest no longer counts.
    for (int i = 0; i < 100; ++i) {
        b.addTorque({0, torque, 0});
        steps(1);
    }
    // Each step: ω ← (ω + τ/I·dt)(1 − 10·dt), which settles at 4·τ/I·dt.
    const float expected = 4.0f * torque / b.inertia().y * 0.02f;
    EXPECT_NEAR(b.angularVelocity().y, expected, expected * 0.02f);
}

TEST_F(PhysicsBodies, DragFollowsOurLawNotBullets) {
    RigidBody& b = floating();
    b.drag = 2.0f;
    b.setVelocity({10, 0, 0});
    steps(10);
    // Each step multiplies the speed by 1 - 2 · 0.02 = 0.96, so ten steps leave about 6.648 m/s. A
    // smooth exponential decay would leave about 6.703, far outside the tolerance.
    EXPECT_NEAR(b.velocity().x, 10.0f * std::pow(1.0f - 2.0f * 0.02f, 10.0f), 1e-3f);
}

TEST_F(PhysicsBodies, MovesTakeEffectAtTheNextStepAndKeepTheVelocity) {
    RigidBody& b = floating();
    b.setVelocity({1, 0, 0});
    steps(1);
    const glm::quat turned = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
    b.movePosition({5, 6, 7});
    b.moveRotation(turned);
    // The moves are still waiting: the body stands where its one step at 1 m/s took it.
    EXPECT_NEAR(b.position().x, 0.02f, 1e-4f);
    steps(1);
    // The target plus one step's travel, 5 + 1 · 0.02, since the move does not stop the body.
    EXPECT_NEAR(glm::distance(b.position(), glm::vec3(5.02f, 6, 7)), 0.0f, 1e-4f);
    // A quaternion and its negative are the same rotation, so only the size of the dot product
    // counts.
    EXPECT_NEAR(std::fabs(glm::dot(b.rotation(), turned)), 1.0f, 1e-5f);
    EXPECT_NEAR(b.velocity().x, 1.0f, 1e-5f);
}

TEST_F(PhysicsBodies, WritingTheTransformOfADynamicBodyTeleportsIt) {
    groundBox();
    RigidBody& b = box({0, 5, 0});
    b.interpolate = true;
    steps(20);
    b.transform().setPosition({10, 3, 0});
    steps(1);
    EXPECT_NEAR(b.position().x, 10.0f, 1e-4f);
    // The step runs on from the written place, so the body has already fallen a little below 3,
    // though by less than 0.1.
    EXPECT_LT(b.position().y, 3.0f);
    EXPECT_GT(b.position().y, 2.9f);
    // The next frames interpolate from the new place, not across the jump.
    engine.frame(1.0f / 60);
    // Blending from the old place would show an x somewhere between 0 and 10.
    EXPECT_NEAR(b.transform().position().x, 10.0f, 1e-4f);
}

TEST_F(PhysicsBodies, ATeleportedBodyReportsItsNewPoseAndAMoveBuildsOnIt) {
    // A spawn places a body and a controller then turns it from its pose before any step: the
    // turn must start from the placement, not from where the body stood before it.
    RigidBody& b = floating();
    steps(1);
    const glm::quat facing = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    b.transform().setPositionAndRotation({3, 4, 5}, facing);
    // No step has run since the transform was written, so the body must take this pose from the
    // transform.
    EXPECT_NEAR(glm::distance(b.position(), glm::vec3(3, 4, 5)), 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(glm::dot(b.rotation(), facing)), 1.0f, 1e-6f);
    const glm::quat roll = glm::angleAxis(glm::radians(10.0f), glm::vec3(0, 0, 1));
    // The roll is multiplied on the right, which turns the body about its own z axis. Started from
    // the pose before the placement, the result would lack the 90° turn.
    b.moveRotation(b.rotation() * roll);
    steps(1);
    EXPECT_NEAR(std::fabs(glm::dot(b.rotation(), facing * roll)), 1.0f, 1e-5f);
}

TEST_F(PhysicsBodies, KinematicBodyFollowsAMovingParent) {
    struct Case {
        const char* name;
        bool parentIsBody;
    };
    for (const Case& c : {Case{"plain parent turned each frame", false}, Case{"spinning interpolated body", true}}) {
        SCOPED_TRACE(c.name);
        Engine e;
        SceneObject& parent = e.createObject("Seat");
        parent.transform().setPosition({0, 5, 0});
        RigidBody* parentBody = nullptr;
        if (c.parentIsBody) {
            parent.add<BoxCollider>();
            parentBody = &parent.add<RigidBody>();
            parentBody->useGravity = false;
            parentBody->angularDrag = 0.0f;
            parentBody->interpolate = true;
            // At 2 rad/s the rider, 2 m out, moves at 4 m/s, so a pose taken from the wrong moment
            // misses by centimetres.
            parentBody->setAngularVelocity({0, 0, 2});
        }
        SceneObject& rider = e.createObject("Rider", &parent.transform());
        rider.transform().setLocalPosition({2, 0, 0});
        rider.add<CapsuleCollider>();
        RigidBody& bone = rider.add<RigidBody>();
        bone.kinematic = true;
        for (int i = 0; i < 40; ++i) {
            if (!c.parentIsBody) parent.transform().setRotation(glm::angleAxis(0.05f * i, glm::vec3(0, 0, 1)));
            const std::uint64_t before = e.physicsStepCount();
            e.frame(1.0f / 60);
            // At 60 frames a second some frames hold no 0.02 s step. The bone moves only with a
            // step, so after such a frame it still matches the parent's earlier pose.
            if (e.physicsStepCount() == before) continue;
            // An interpolated parent's transform lags its step pose. One step turns it 0.04 rad,
            // or 0.08 m at the rider, well over the 1e-3 allowed, so the parent body's own pose is
            // the one to compare with.
            const glm::vec3 parentPos = parentBody ? parentBody->position() : parent.transform().position();
            const glm::quat parentRot = parentBody ? parentBody->rotation() : parent.transform().rotation();
            const glm::vec3 expected = parentPos + parentRot * glm::vec3(2, 0, 0);
            EXPECT_LT(glm::distance(bone.position(), expected), 1e-3f) << "frame " << i;
        }
    }
}

TEST_F(PhysicsBodies, KinematicBodyPushesDynamicBodiesInItsWay) {
    groundBox();
    RigidBody& target = box({0, 0.5f, 0});
    SceneObject& pusher = engine.createObject("Pusher");
    pusher.transform().setPosition({-2, 0.5f, 0});
    pusher.add<BoxCollider>();
    pusher.add<RigidBody>().kinematic = true;
    for (int i = 0; i < 60; ++i) {
        // Writing the transform is what drives a kinematic body. At 0.05 m a step it ends at x =
        // -2 + 60 · 0.05 = 1, past the spot where the target stood, so the target must have been
        // pushed ahead.
        pusher.transform().translateWorld({0.05f, 0, 0});
        steps(1);
    }
    EXPECT_GT(target.position().x, 0.8f);
}

TEST_F(PhysicsBodies, InterpolatedBodyShowsThePoseBetweenTheLastTwoSteps) {
    RigidBody& b = floating();
    b.interpolate = true;
    b.setVelocity({6, 0, 0});
    // Without interpolation the transform should equal the step pose exactly; this body starts 10
    // m higher to keep clear of the first.
    RigidBody& plain = floating({0, 20, 0});
    plain.setVelocity({6, 0, 0});
    float lastStep = b.position().x;
    for (int i = 0; i < 30; ++i) {
        const std::uint64_t before = engine.physicsStepCount();
        engine.frame(1.0f / 60);
        if (engine.physicsStepCount() != before) lastStep = b.position().x;
        const float shown = b.transform().position().x;
        EXPECT_LE(shown, lastStep + 1e-5f);
        // One step covers 6 · 0.02 = 0.12 m, so the shown pose may trail the latest step by that
        // much and no more.
        EXPECT_GE(shown, lastStep - 6.0f * 0.02f - 1e-5f);
        EXPECT_FLOAT_EQ(plain.transform().position().x, plain.position().x);
    }
    // Somewhere in between at least once: this is interpolation, not a copy of the step pose.
    engine.frame(1.0f / 60);
    // The 30 frames above last 0.5 s, exactly 25 steps, where rounding decides which side of a
    // step the time falls on. Two frames more make 26 and two thirds steps, which leaves the shown
    // pose about 0.04 m behind.
    engine.frame(1.0f / 60);
    EXPECT_GT(std::fabs(b.transform().position().x - b.position().x), 1e-3f);
}

// How far fixedUpdate finds an interpolated body's transform from the body's step pose.
class StepPoseWatch : public Component {
public:
    // Not owned. Set it before the next frame runs, as fixedUpdate reads through it at each step.
    RigidBody* body = nullptr;
    // Keeps the largest distance of the whole run, so a single bad step cannot be hidden by later
    // good ones.
    float worst = 0.0f;
    // Shows that fixedUpdate ran at all; without a step, worst would stay 0 and pass.
    int steps = 0;
    void fixedUpdate() override {
        worst = std::max(worst, glm::length(body->transform().position() - body->position()));
        ++steps;
    }
};

TEST_F(PhysicsBodies, FixedUpdateSeesAnInterpolatedBodyAtItsStepPoseAtAnyFrameRate) {
    RigidBody& b = floating();
    b.interpolate = true;
    b.setVelocity({6, 0, 0});
    auto& watch = engine.createObject("Watch").add<StepPoseWatch>();
    watch.body = &b;
    // Frames that run no step, one and several, some at half speed.
    const float deltas[] = {1.0f / 60, 1.0f / 144, 1.0f / 30, 0.05f, 1.0f / 90};
    for (int i = 0; i < 120; ++i) {
        // One frame in seven runs at half speed. As 7 and 5 share no factor, each of the five
        // frame lengths gets its turn at both speeds.
        engine.time().setTimeScale(i % 7 == 3 ? 0.5f : 1.0f);
        engine.frame(deltas[i % 5]);
    }
    // The frames add up to about 2.6 s of scaled time, some 130 steps.
    EXPECT_GT(watch.steps, 100);
    EXPECT_LT(watch.worst, 1e-5f);
}

// Lifts the time scale from 0 as it starts, as a "play" button's scene would.
class StartThatUnfreezes : public Component {
public:
    // This runs inside a frame that began at scale 0, and that same frame then goes on to run
    // steps.
    void start() override { engine().time().setTimeScale(1.0f); }
};

TEST_F(PhysicsBodies, AStartThatLiftsTheTimeScaleFromZeroStillGivesFixedUpdateTheStepPose) {
    RigidBody& b = floating();
    b.interpolate = true;
    b.setVelocity({6, 0, 0});
    auto& watch = engine.createObject("Watch").add<StepPoseWatch>();
    watch.body = &b;
    for (int i = 0; i < 4; ++i) engine.frame(1.0f / 60);  // shown a third of the way between two steps
    engine.time().setTimeScale(0.0f);
    engine.frame(1.0f / 60);
    // At a third of the way the shown pose trails by two thirds of 0.12 m, which is 0.08. Without
    // this gap the check at the end would pass whether or not the step pose was put back.
    ASSERT_GT(glm::length(b.transform().position() - b.position()), 0.05f);
    const int stepsBefore = watch.steps;
    engine.createObject("Play").add<StartThatUnfreezes>();
    // At 1/30 s the frame is longer than one step, so at least one falls within the frame in which
    // the start lifts the scale.
    engine.frame(1.0f / 30);
    EXPECT_GT(watch.steps, stepsBefore);
    EXPECT_LT(watch.worst, 1e-5f);
}

TEST_F(PhysicsBodies, FreezingTheGameKeepsAnInterpolatedBodyWhereItWasShown) {
    RigidBody& b = floating();
    b.interpolate = true;
    b.setVelocity({6, 0, 0});
    for (int i = 0; i < 10; ++i) engine.frame(1.0f / 60);
    const glm::vec3 shown = b.transform().position();
    engine.time().setTimeScale(0.0f);
    for (int i = 0; i < 5; ++i) {
        engine.frame(1.0f / 60);
        // Exact equality: while frozen, the shown pose must neither creep on to the step pose nor
        // drift by rounding.
        EXPECT_EQ(b.transform().position(), shown);
    }
    engine.time().setTimeScale(1.0f);
    engine.frame(1.0f / 60);
    // Resuming must carry on from the shown place without a jump backwards.
    EXPECT_GE(b.transform().position().x, shown.x);
}

TEST_F(PhysicsBodies, CentreOfMassMovesTheShapesNotThePose) {
    groundBox();
    RigidBody& b = box({0, 0.5f, 0});
    // Lets the box settle first, so that any later change of pose comes from the new centre of
    // mass.
    steps(20);
    const glm::vec3 before = b.position();
    const glm::vec3 inertiaBefore = b.inertia();
    b.setCenterOfMass({0, -0.4f, 0});
    steps(1);
    EXPECT_LT(glm::distance(b.position(), before), 1e-3f);
    // The box stands upright, so the local offset of -0.4 carries straight over to world y.
    EXPECT_NEAR(b.worldCenterOfMass().y, b.position().y - 0.4f, 1e-4f);
    steps(50);
    EXPECT_NEAR(b.position().y, 0.5f, 0.01f) << "the box still stands on its face";
    // Parallel-axis rule about the new centre: I + m·d².
    EXPECT_NEAR(b.inertia().x, inertiaBefore.x + 0.16f, 1e-3f);
    // The offset runs along y, so it adds nothing about that axis, while x and z each gain 1 ·
    // 0.4² = 0.16.
    EXPECT_NEAR(b.inertia().y, inertiaBefore.y, 1e-3f);
    EXPECT_NEAR(b.inertia().z, inertiaBefore.z + 0.16f, 1e-3f);
}

// Whose part a collider is follows its object's place in the tree: hung under a body it is one of
// the body's parts, taken off again it stands on its own.
TEST_F(PhysicsBodies, AStaticColliderHungUnderABodyRidesWithIt) {
    RigidBody& b = floating({0, 10, 0});
    SceneObject& post = engine.createObject("Post");
    post.transform().setPosition({5, 10, 0});
    post.add<BoxCollider>().setSize(glm::vec3(1.0f));
    steps(2);
    post.transform().setParent(&b.transform(), true);
    b.setVelocity({0, 0, 4});
    steps(60);
    const glm::vec3 at = post.transform().position();
    // Guards the rays below: 60 steps at 4 m/s carry the post about 4.8 m, so its 1 m box is well
    // clear of z = 0, where the second ray comes down.
    ASSERT_GT(at.z, 3.0f);
    RayHit hit;
    ASSERT_TRUE(world.raycast(at + glm::vec3(0, 5, 0), {0, -1, 0}, hit, 10.0f));
    EXPECT_EQ(hit.body(), &b);
    EXPECT_FALSE(world.raycast({5, 15, 0}, {0, -1, 0}, hit, 10.0f)) << "nothing left where it stood";

    post.transform().setParent(nullptr, true);  // and taken off again, it stays where it is left
    steps(60);
    // The body has flown on for another 60 steps, so a collider still counted as its part would no
    // longer be under this ray.
    ASSERT_TRUE(world.raycast(at + glm::vec3(0, 5, 0), {0, -1, 0}, hit, 10.0f));
    EXPECT_EQ(hit.body(), nullptr);
}

TEST_F(PhysicsBodies, CentreOfMassSwitchedBackToAutomaticIsTheShapesAgain) {
    groundBox();
    RigidBody& b = box({0, 0.5f, 0});
    steps(5);
    const glm::vec3 inertiaBefore = b.inertia();
    b.setCenterOfMass({0, -0.4f, 0});
    // The set centre must have taken hold before it is given up, or the switch back would have
    // nothing to undo.
    steps(2);
    b.automaticCenterOfMass = true;
    steps(2);
    EXPECT_LT(glm::distance(b.worldCenterOfMass(), b.position()), 1e-4f);
    EXPECT_NEAR(b.inertia().x, inertiaBefore.x, 1e-3f);
}

// A car sets its centre of mass anew each step (it pitches and rolls by it). Moving the parts
// about the new centre leaves the body exactly as building its shape again would: a twin whose
// shape is rebuilt at every step (a part's place written again, unchanged) rides bit for bit the
// same, on the ground, pushed, with a flap hinged to it.
TEST(PhysicsCentreOfMass, ACentreSetEachStepRidesAsARebuiltShapeDoes) {
    auto ride = [](bool rebuildEachStep) {
        Engine e;
        SceneObject& ground = e.createObject("Ground");
        ground.transform().setPosition({0, -0.5f, 0});
        ground.add<BoxCollider>().setSize({100, 1, 100});
        SceneObject& car = e.createObject("Car");
        car.transform().setPosition({0, 0.3f, 0});
        // The slight tilt brings the car down unevenly, so its contacts turn it as well as stop
        // it.
        car.transform().setRotation(glm::angleAxis(glm::radians(3.0f), glm::normalize(glm::vec3(1, 0, 1))));
        SceneObject& hull = e.createObject("Hull", &car.transform());
        hull.add<BoxCollider>().setSize({1.8f, 0.6f, 4.0f});
        SceneObject& cab = e.createObject("Cab", &car.transform());
        // The cab sits off centre and turned, so the parts' combined centre and inertia are not
        // simple symmetric values.
        cab.transform().setLocalPosition({0.1f, 0.6f, -0.5f});
        cab.transform().setLocalRotation(glm::angleAxis(glm::radians(20.0f), glm::vec3(0, 1, 0)));
        cab.add<BoxCollider>().setSize({1.6f, 0.6f, 2.0f});
        RigidBody& body = car.add<RigidBody>();
        body.mass = 900.0f;
        SceneObject& flap = e.createObject("Flap");
        flap.transform().setPosition({0, 0.6f, 2.4f});
        flap.add<BoxCollider>().setSize({1.6f, 0.1f, 0.6f});
        RigidBody& flapBody = flap.add<RigidBody>();
        flapBody.mass = 10.0f;
        auto& hinge = flap.add<HingeJoint>();
        hinge.connectedBody = &body;
        // The back edge of the flap: 2.4 - 0.3 puts the hinge at z = 2.1, just ahead of the hull's
        // front face at 2.0.
        hinge.anchor = {0, 0, -0.3f};
        std::vector<float> trace;
        for (int i = 0; i < 240; ++i) {
            const float t = static_cast<float>(i) * 0.1f;
            // The centre wanders by up to 0.2 m in x, 0.05 in y and 0.6 in z. The slower rate in z
            // keeps the path from closing into a short loop.
            body.setCenterOfMass({0.2f * std::sin(t), -0.2f + 0.05f * std::cos(t), 0.6f * std::sin(0.7f * t)});
            if (rebuildEachStep) cab.transform().setLocalPosition(cab.transform().localPosition());
            if (i == 20) body.setVelocity({2.0f, 0.0f, 3.0f});
            if (i == 60) body.addTorque({0.0f, 9000.0f, 2000.0f}, ForceMode::Impulse);
            e.frame(Time::kPhysicsStep);
            for (const RigidBody* b : {&body, &flapBody}) {
                const glm::vec3 p = b->position(), v = b->velocity(), w = b->angularVelocity(), in = b->inertia();
                const glm::quat q = b->rotation();
                trace.insert(trace.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z, v.x, v.y, v.z, w.x, w.y, w.z, in.x, in.y, in.z});
            }
        }
        return trace;
    };
    const std::vector<float> moved = ride(false), rebuilt = ride(true);
    ASSERT_EQ(moved.size(), rebuilt.size());
    // Two bodies with 16 floats each: position 3, rotation 4, velocity 3, spin 3 and inertia 3.
    // Keep this in line with what the trace stores, as both the failure message and the final
    // distance, read from the car's x and z in the last step, depend on it.
    const std::size_t perStep = 32;
    // Comparing the bytes also tells 0.0 from -0.0, which == takes as equal.
    for (std::size_t i = 0; i < moved.size(); ++i)
        ASSERT_EQ(std::memcmp(&moved[i], &rebuilt[i], sizeof(float)), 0)
            << "step " << i / perStep << ", value " << i % perStep << ": " << moved[i] << " vs " << rebuilt[i];
    // It rode: slid, turned and swung.
    EXPECT_GT(std::hypot(moved[moved.size() - perStep], moved[moved.size() - perStep + 2]), 1.0f);
}

TEST_F(PhysicsBodies, FrozenPositionAxesHoldUnderGravity) {
    groundBox();
    RigidBody& b = box({0, 3, 0});
    b.freeze = RigidBody::FreezeAll;
    // Both gravity and this sideways impulse must be held, so the check covers more than one
    // frozen axis.
    b.addForce({100, 0, 0}, ForceMode::Impulse);
    steps(50);
    EXPECT_LT(glm::distance(b.position(), glm::vec3(0, 3, 0)), 1e-4f);
    b.freeze = RigidBody::FreezeNone;
    // Time enough to fall the 2.5 m and settle, which also shows that a frozen body can be set
    // free again.
    steps(100);
    EXPECT_NEAR(b.position().y, 0.5f, 0.01f);
}

}  // namespace
}  // namespace rideout
