// Bodies at rest fall asleep and cost nothing; whatever could move them wakes them in time.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <vector>

#include "PhysicsScene.hpp"
#include "platform/physics/Collision.hpp"
#include "platform/physics/HingeJoint.hpp"

namespace rideout::testing {
namespace {

// Settles crates on a ground until they report sleeping, changes one thing, then steps the engine
// again and checks which bodies woke and whether they moved. The tests build on one scene and its
// engine, and the ground must exist before a crate is asked to settle, or it would fall instead of
// sleeping. Most checks after the change come within a single step, so a late wake fails too.
class PhysicsSleep : public PhysicsScene {
protected:
    // A crate settled on the ground, asleep.
    RigidBody& sleepingCrate(const glm::vec3& at = {0, 0.5f, 0}) {
        RigidBody& crate = box(at, glm::vec3(1.0f), 20.0f);
        seconds(4.0f);
        // EXPECT, because gtest's ASSERT macros need a function returning void; if this fails, the
        // test goes on with a crate that is awake.
        EXPECT_TRUE(crate.isSleeping()) << "a crate at rest for 4 s sleeps";
        return crate;
    }
};

// Hears the first contact of its object, and the step it came in.
class FirstContact : public Component {
public:
    // Stays -1 until a contact is heard. `clock` must be set before that, since the callback reads
    // through it.
    int step = -1;
    int* clock = nullptr;
    void onCollisionBegin(const Collision&) override {
        if (step < 0) step = *clock;
    }
};

TEST_F(PhysicsSleep, ACrateAtRestSleepsWhereItLayAndAFallingOneDoesNot) {
    groundBox();
    RigidBody& resting = box({0, 0.5f, 0}, glm::vec3(1.0f), 20.0f);
    RigidBody& falling = box({5, 40.0f, 0}, glm::vec3(1.0f), 20.0f);
    steps(25);
    EXPECT_FALSE(resting.isSleeping()) << "half a second at rest is not enough";
    EXPECT_FALSE(falling.isSleeping());
    seconds(3.0f);
    EXPECT_TRUE(resting.isSleeping());
    EXPECT_FALSE(falling.isSleeping()) << "still falling";
    const glm::vec3 at = resting.position();
    EXPECT_NEAR(at.y, 0.5f, 0.01f);
    seconds(1.0f);
    // Compared exactly, without tolerance, so the smallest drift while asleep fails.
    EXPECT_EQ(resting.position(), at) << "a sleeping body does not creep";
    EXPECT_EQ(resting.transform().position(), at);
    EXPECT_EQ(resting.velocity(), glm::vec3(0.0f));
}

TEST_F(PhysicsSleep, WhatCouldMoveASleepingCrateWakesIt) {
    struct Case {
        const char* name;
        std::function<void(RigidBody&)> act;
        // Where false, only the waking is checked: a torque about y, for one, turns the crate
        // without shifting its centre.
        bool moves;  // the crate is elsewhere after the step
    };
    // The pushes clear the 0.05 m threshold in one step of 0.02 s: 5 m/s gives 0.1 m, and an
    // impulse of 400 on 20 kg gives 20 m/s, about 0.4 m before friction.
    const Case cases[] = {
        {"a force", [](RigidBody& b) { b.addForce({0, 0, 400.0f}, ForceMode::Impulse); }, true},
        {"a torque", [](RigidBody& b) { b.addTorque({0, 200.0f, 0}, ForceMode::Impulse); }, false},
        {"a velocity", [](RigidBody& b) { b.setVelocity({0, 0, 5.0f}); }, true},
        {"a pose write", [](RigidBody& b) { b.transform().setPosition(b.position() + glm::vec3(0, 3.0f, 0)); }, true},
        {"a move", [](RigidBody& b) { b.movePosition(b.position() + glm::vec3(0, 3.0f, 0)); }, true},
        {"a heavier mass", [](RigidBody& b) { b.mass = 80.0f; }, false},
        {"a frozen axis", [](RigidBody& b) { b.freeze = RigidBody::FreezeRotationY; }, false},
        {"gravity off", [](RigidBody& b) { b.useGravity = false; }, false},
        {"a grown collider", [](RigidBody& b) { b.object().get<BoxCollider>()->setSize({1, 3, 1}); }, false},
    };
    // One crate for each case, far apart, all asleep before any is touched.
    groundBox();
    std::vector<RigidBody*> crates;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        crates.push_back(&box({10.0f * static_cast<float>(i), 0.5f, 0}, glm::vec3(1.0f), 20.0f));
    seconds(4.0f);
    std::vector<glm::vec3> before;
    // No step runs inside this loop, so each position is taken before its crate is touched and the
    // single step below answers all the cases.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(crates[i]->isSleeping());
        before.push_back(crates[i]->position());
        cases[i].act(*crates[i]);
    }
    steps(1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_FALSE(crates[i]->isSleeping());
        if (cases[i].moves) {
            EXPECT_GT(glm::distance(crates[i]->position(), before[i]), 0.05f);
        }
    }
}

TEST_F(PhysicsSleep, AStruckCrateReactsInTheStepOfTheContact) {
    groundBox();
    RigidBody& crate = sleepingCrate();
    int clock = 0;
    auto& heard = crate.object().add<FirstContact>();
    heard.clock = &clock;
    SceneObject& ballObject = engine.createObject("Ball");
    // The gap from the ball's surface to the crate's face is 6 - 0.3 - 0.5 = 5.2 m; at 0.3 m a
    // step it closes in about 18 steps, well within the 50 allowed.
    ballObject.transform().setPosition({0, 0.5f, -6.0f});
    ballObject.add<SphereCollider>().setRadius(0.3f);
    RigidBody& ball = ballObject.add<RigidBody>();
    ball.mass = 20.0f;
    ball.useGravity = false;
    ball.setVelocity({0, 0, 15.0f});
    int moved = -1;
    // `clock` already holds the number of the step about to run, so the listener and `moved` count
    // alike.
    for (clock = 1; clock <= 50 && moved < 0; ++clock) {
        steps(1);
        if (crate.velocity().z > 0.1f) moved = clock;
    }
    // Without this, a ball that never arrived would leave both values at -1 and the comparison
    // below would pass.
    ASSERT_GT(heard.step, 0) << "the ball reached the crate";
    EXPECT_EQ(moved, heard.step) << "pushed in the very step the contact began";
    EXPECT_FALSE(crate.isSleeping());
}

TEST_F(PhysicsSleep, TakingAwayTheGroundUnderASleepingCrateLetsItFall) {
    SceneObject& ground = groundBox();
    RigidBody& crate = sleepingCrate();
    // Nothing touches the crate itself here; losing its support has to wake it.
    ground.get<BoxCollider>()->setEnabled(false);
    seconds(0.5f);
    EXPECT_LT(crate.position().y, -0.5f);
}

TEST_F(PhysicsSleep, AJointPartnerWakesWithTheBodyItHangsFrom) {
    groundBox();
    RigidBody& base = sleepingCrate();
    RigidBody& partner = box({1.0f, 0.5f, 0}, glm::vec3(1.0f), 20.0f);
    auto& hinge = partner.object().add<HingeJoint>();
    hinge.connectedBody.reset(&base);
    // Half a metre from the partner's centre at x 1 is x 0.5, the face where the two crates meet.
    hinge.anchor = {-0.5f, 0, 0};
    hinge.axis = {0, 0, 1};
    // Both must be asleep with the joint in place, so that the push on `base` alone is what wakes
    // the partner.
    seconds(4.0f);
    ASSERT_TRUE(base.isSleeping());
    ASSERT_TRUE(partner.isSleeping());
    base.addForce({0, 0, 600.0f}, ForceMode::Impulse);
    steps(1);
    EXPECT_FALSE(partner.isSleeping()) << "woken through the joint";
    seconds(0.5f);
    EXPECT_GT(partner.position().z, 0.05f) << "and dragged along";
}

}  // namespace
}  // namespace rideout::testing
