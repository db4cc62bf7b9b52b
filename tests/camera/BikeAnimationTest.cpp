/*
 * Drives the rider through his two states and checks what each one means: seated, with the
 * ragdoll's bodies, colliders and joints out of action and the rig animating him, and thrown, with
 * the ragdoll in the physics world and the rig off. BikeControl is disabled in the fixture, so a
 * test writes speed, gear, steering and ground contact into its fields, runs frames of one physics
 * step each, and reads back the crash flag, the rest timer, the rig's values and the bone
 * positions. expectSeated and expectThrown define the two states for the crash and seat tests.
 * Inputs must be written before the frame that is to react to them, and a new fixture runs two or
 * three frames before it is judged.
 */
#include "camera/BikeAnimation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "camera/BikeAnimationFixture.hpp"
#include "platform/anim/RiderSkeleton.hpp"
#include "platform/math/Euler.hpp"
#include "platform/physics/CapsuleCollider.hpp"
#include "platform/physics/ConeTwistJoint.hpp"
#include "platform/physics/HingeJoint.hpp"
#include "platform/physics/LayerTable.hpp"
#include "platform/physics/SphereCollider.hpp"

namespace rideout::testing {
namespace {

// The constraint count covers the whole physics world and not just the rider, so a test that uses
// this check cannot have joints of its own in the scene.
void expectSeated(RiderFixture& f) {
    EXPECT_TRUE(f.seated());
    EXPECT_TRUE(f.rig->enabled());
    for (RigidBody* b : f.riderBodies()) EXPECT_FALSE(b->inWorld()) << b->object().name();
    for (Collider* c : f.riderColliders()) EXPECT_FALSE(c->enabled()) << c->object().name();
    EXPECT_EQ(PhysicsWorld::of(f.engine).constraintCount(), 0u) << "the joints wait out of the world";
}

// Having no parent means the motorcycle's transform no longer carries the rider; from here his
// bodies move him. Joints are not counted here. The real crash test counts them one frame after
// the throw.
void expectThrown(RiderFixture& f) {
    EXPECT_EQ(f.riderRoot->parent(), nullptr);
    EXPECT_FALSE(f.rig->enabled());
    for (RigidBody* b : f.riderBodies()) {
        EXPECT_TRUE(b->inWorld()) << b->object().name();
        EXPECT_FALSE(b->kinematic) << b->object().name();
    }
    for (Collider* c : f.riderColliders()) EXPECT_TRUE(c->enabled()) << c->object().name();
}

// ---- the rider's build ------------------------------------------------------------------------------

TEST(RiderRagdoll, TheRiderHasABodyForEveryCapsuleAndAJointForEveryLink) {
    RiderFixture f;
    f.frames(2);
    const RiderSkeleton& s = RiderSkeleton::standard();
    ASSERT_NE(f.rig, nullptr) << "the rig sits on the rider's root";
    EXPECT_EQ(&f.rig->object(), &f.riderRoot->object());

    std::vector<RigidBody*> bodies = f.riderBodies();
    // The equal count catches a missing body, and the lookup by name below catches one that the
    // skeleton does not describe.
    ASSERT_EQ(bodies.size(), s.bodies.size());
    for (RigidBody* b : bodies) {
        SCOPED_TRACE(b->object().name());
        const RiderSkeleton::Body* spec = s.body(b->object().name());
        ASSERT_NE(spec, nullptr);
        EXPECT_FLOAT_EQ(b->mass, spec->mass);
        EXPECT_EQ(b->object().layer(), LayerTable::kRider);
        EXPECT_EQ(b->object().tag(), "PlayerBody");
        EXPECT_NE(b->object().get<CapsuleCollider>(), nullptr);
    }
    int hinges = 0, cones = 0;
    for (const RiderSkeleton::Joint& j : s.joints) {
        SCOPED_TRACE(j.bone);
        Transform* bone = f.rig->bone(j.bone);
        ASSERT_NE(bone, nullptr);
        // Fetched through the base class so that a link of either kind is found. The casts below
        // sort them, and the final sum fails if a joint is neither a hinge nor a cone twist.
        Joint* joint = bone->object().get<Joint>();
        ASSERT_NE(joint, nullptr);
        EXPECT_EQ(joint->connectedBody.get(), f.rig->bone(j.connectedBone)->object().get<RigidBody>());
        if (dynamic_cast<HingeJoint*>(joint)) ++hinges;
        if (dynamic_cast<ConeTwistJoint*>(joint)) ++cones;
    }
    EXPECT_EQ(hinges + cones, static_cast<int>(s.joints.size()));
}

TEST(RiderRagdoll, TheSeatedPlayerKeepsAHeadSensorOnTheMainBody) {
    RiderFixture f;
    f.frames(3);
    SphereCollider* sensor = f.ragdoll->sensor();
    ASSERT_NE(sensor, nullptr);
    EXPECT_TRUE(sensor->trigger());
    EXPECT_TRUE(sensor->enabled()) << "on while the ragdoll's own colliders are off";
    EXPECT_EQ(sensor->object().tag(), "PlayerBody");
    // The sensor hangs on the main body and not under the rider's root, so riderColliders() does
    // not list it. That is how expectSeated can demand that the rider's colliders are off while
    // the sensor stays on.
    EXPECT_EQ(sensor->transform().parent(), f.mainBody);
    const float height = RiderSkeleton::standard().sensor.height;
    // The sensor height is measured from the rider's root, so it is converted from that space
    // before it is compared with the sensor's world position.
    EXPECT_LT(glm::distance(sensor->transform().position(), f.riderRoot->toWorldPoint({0.0f, height, 0.0f})), 1e-4f);

    auto found = PhysicsWorld::of(f.engine).overlapSphere(sensor->transform().position(), 0.05f);
    EXPECT_NE(std::find(found.begin(), found.end(), sensor), found.end()) << "a trigger volume can find it";
    for (Collider* c : found) EXPECT_TRUE(c == sensor || c->object().root() == f.root) << c->object().name();
}

// ---- the crash rule ---------------------------------------------------------------------------------

enum class Ahead { Nothing, Wall, FarWall, OwnPart, LowCurb };

// The gaps bracket the probe's reach: a wall at 0.8 m is hit and one at 1.2 m is not. The part of
// the own motorcycle is nearer still, at 0.5 m, so only its place under the root can spare it. The
// low curb spans heights 0.2 to 0.35, while the probe starts at 0.5. A level probe passes 0.15 m
// above it, and one that is to meet its near face 0.9 m away has to drop by at least that much.
TEST(BikeAnimationCrash, AFrontalHitAboveFiftyThrowsTheRider) {
    struct Case {
        const char* name;
        float speed;
        bool canCrash;
        bool grounded;
        Ahead ahead;
        bool crash;
    };
    const Case cases[] = {
        {"wall at 60", 60.0f, true, true, Ahead::Wall, true},
        {"wall at 50 exactly", 50.0f, true, true, Ahead::Wall, false},
        {"wall just above 50", 50.1f, true, true, Ahead::Wall, true},
        {"crashing not allowed", 60.0f, false, true, Ahead::Wall, false},
        {"nothing ahead", 120.0f, true, true, Ahead::Nothing, false},
        {"wall beyond the probe", 120.0f, true, true, Ahead::FarWall, false},
        {"a part of the own motorcycle", 120.0f, true, true, Ahead::OwnPart, false},
        {"low curb, wheels down: the probe looks level", 60.0f, true, true, Ahead::LowCurb, false},
        {"low curb, airborne: the probe tilts down", 60.0f, true, false, Ahead::LowCurb, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RiderFixture f;
        switch (c.ahead) {
            case Ahead::Nothing: break;
            case Ahead::Wall: f.wallAhead(0.8f); break;
            case Ahead::FarWall: f.wallAhead(1.2f); break;
            case Ahead::OwnPart: f.wallAhead(0.5f, &f.root->transform()); break;
            case Ahead::LowCurb: f.wallAhead(0.9f, nullptr, 0.15f, 0.2f); break;
        }
        // These frames run before any speed is set, so the rider settles in the saddle with the
        // obstacle already in place. The single frame after the inputs are written then has to
        // decide the crash alone.
        f.frames(3);
        expectSeated(f);

        f.bike->canCrash = c.canCrash;
        f.bike->grounded = c.grounded;
        f.bike->speed = c.speed;
        f.frame();
        EXPECT_EQ(f.bike->crash, c.crash);
        if (c.crash) {
            expectThrown(f);
            // The timer still shows the full rest time because the hit was seen in this very
            // frame.
            EXPECT_FLOAT_EQ(f.animation->timer, 5.0f);
            EXPECT_TRUE(f.crashSound->isPlaying());
        } else {
            expectSeated(f);
            EXPECT_FLOAT_EQ(f.animation->timer, 0.0f);
            EXPECT_FALSE(f.crashSound->isPlaying());
        }
    }
}

TEST(BikeAnimationCrash, EndingACrashSeatsTheRiderAtOnceWithoutRightingTheBike) {
    RiderFixture f;
    f.wallAhead(0.8f);
    f.frames(3);
    f.bike->grounded = true;
    f.bike->speed = 60.0f;
    f.frame();
    ASSERT_TRUE(f.bike->crash);
    // The wall is still within reach of the probe. Without this zero the hit would go on, and the
    // frames after endCrash() would throw the rider again.
    f.bike->speed = 0.0f;
    f.frames(10);
    expectThrown(f);

    f.animation->endCrash();
    EXPECT_FALSE(f.bike->crash);
    EXPECT_FLOAT_EQ(f.animation->timer, 0.0f);
    expectSeated(f);
    // Taken after the rider is seated again, so the 30 frames that follow measure only what
    // happens once the crash has ended.
    const glm::vec3 before = f.body->position();
    f.frames(30);
    expectSeated(f);
    EXPECT_FALSE(f.bike->crash);
    EXPECT_LT(glm::distance(f.body->position(), before), 0.01f) << "no righting push";

    f.animation->endCrash();  // while riding it changes nothing
    expectSeated(f);
    EXPECT_FALSE(f.bike->crash);
}

TEST(BikeAnimationCrash, WhileTheHitLastsTheRestStartsAgainButTheSoundPlaysOnce) {
    RiderFixture f;
    f.wallAhead(0.8f);
    f.frames(3);
    f.bike->speed = 60.0f;
    int starts = 0;
    for (int i = 0; i < 30; ++i) {
        f.frame();
        // A sound that is playing with play time 0 was started in the frame just run. A restart on
        // each frame of contact would bring the count to 30 instead of 1.
        if (f.crashSound->isPlaying() && f.crashSound->playTime() == 0.0) ++starts;
        EXPECT_FLOAT_EQ(f.animation->timer, 5.0f);
    }
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(f.bike->crash);

    f.bike->speed = 0.0f;  // stopped against the wall: the rest now runs out
    // Speed 0 ends the refreshing of the timer, so the five seconds count from here. 200 steps
    // must not be enough to use them up, and 260 must be.
    f.frames(200);
    EXPECT_TRUE(f.bike->crash);
    f.frames(60);
    EXPECT_FALSE(f.bike->crash);
    expectSeated(f);
    EXPECT_EQ(starts, 1);
}

// A body driven into a static wall at 60 km/h, with gravity, on a floor: the whole crash and the way
// back. The fixture's BikeControl is off, so the speed it would show is worked out here.
TEST(BikeAnimationCrash, ARealCrashThrowsTheRiderForTheRestTimeThenSeatsHimOnAnUprightBike) {
    RiderFixture f({.dynamicBike = true});
    SceneObject& floor = f.engine.createObject("Floor");
    floor.transform().setPosition({0.0f, -0.5f, 0.0f});
    floor.add<BoxCollider>().setSize({40.0f, 1.0f, 40.0f});
    // The frame box reaches down to 0.05 above the root (centre 0.3, half height 0.25). With the
    // root at -0.04 its underside starts 0.01 above the floor, whose top is at 0, so the
    // motorcycle begins almost resting and not sunk into it.
    f.root->transform().setPosition({0.0f, -0.04f, 0.0f});
    f.wallAhead(4.0f);
    // The seated pose is recorded before the ride, as the reference for checking that the bones
    // return to it after the ragdoll has moved them.
    const glm::vec3 hipsSeat = f.rig->bone("Hips")->localPosition();
    const glm::quat hipsTurn = f.rig->bone("Hips")->localRotation();
    // The shown speed is the velocity in metres per second times 2.7, so the start velocity of 60
    // / 2.7, about 22.2, shows as 60. It must be called before each frame, since that frame's
    // crash check reads the field.
    auto shownSpeed = [&f] { f.bike->speed = glm::length(f.body->velocity()) * 2.7f; };

    f.frames(2);
    f.body->setVelocity({0.0f, 0.0f, 60.0f / 2.7f});
    int framesToCrash = 0;
    float speedAtCrash = 0.0f;
    // The limit of 100 frames turns a crash that never comes into a failed assertion instead of an
    // endless loop. speedAtCrash ends as the value the deciding frame was given.
    while (!f.bike->crash && framesToCrash < 100) {
        shownSpeed();
        speedAtCrash = f.bike->speed;
        f.frame();
        ++framesToCrash;
    }
    ASSERT_TRUE(f.bike->crash) << "no crash after " << framesToCrash << " frames";
    EXPECT_GT(speedAtCrash, 50.0f);
    expectThrown(f);

    // The rider leaves with the motorcycle's speed, his joints in the world with him.
    f.frame();
    const float thrown = f.rig->bone("Hips")->object().get<RigidBody>()->velocity().z;
    // Dividing by 2.7 goes back to metres per second. At a shown speed of 54 the motorcycle does
    // 20, and the hips must keep more than 10 of it; the margin allows for what the joints and
    // contacts take away in the first step.
    EXPECT_GT(thrown, 0.5f * speedAtCrash / 2.7f);
    EXPECT_EQ(PhysicsWorld::of(f.engine).constraintCount(), RiderSkeleton::standard().joints.size());

    int starts = 1;
    bool seatedEarly = false;
    // Rounded and not truncated, because the float division may land just under a whole number and
    // lose a step.
    const int restFrames = static_cast<int>(std::lround(5.0f / Time::kPhysicsStep));
    // Starts at 2 because frames have already run since the crash, and stops short of the full
    // rest so that the exact frame in which the timer runs out does not matter here.
    for (int i = 2; i < restFrames - 2; ++i) {
        shownSpeed();
        f.frame();
        if (f.crashSound->isPlaying() && f.crashSound->playTime() == 0.0) ++starts;
        seatedEarly = seatedEarly || f.seated() || !f.bike->crash;
        if (i == restFrames / 2) f.root->transform().setRotation(math::fromEuler({0.0f, 30.0f, 85.0f}));  // falls over
    }
    EXPECT_FALSE(seatedEarly) << "the rider stays off for the whole rest";
    EXPECT_EQ(starts, 1);
    // The rider's seat offset and the hips' recorded offset add up to where the hips would be if
    // he were still seated. Measuring against the main body as it lies now keeps the motorcycle's
    // own fall out of the distance.
    const glm::vec3 seatedHips = f.mainBody->toWorldPoint(f.animation->myPosition + hipsSeat);
    EXPECT_GT(glm::distance(f.rig->bone("Hips")->position(), seatedHips), 0.3f) << "the ragdoll really left the saddle";

    // Covers the last few frames of the rest and stops as soon as the crash ends, so the seat is
    // checked in the very frame in which the rider returns.
    for (int i = 0; i < 10 && f.bike->crash; ++i) {
        shownSpeed();
        f.frame();
    }
    EXPECT_FALSE(f.bike->crash);
    expectSeated(f);
    EXPECT_EQ(f.riderRoot->localPosition(), f.animation->myPosition);
    EXPECT_LT(glm::distance(f.rig->bone("Hips")->localPosition(), hipsSeat), 1e-5f) << "the bones are back in place";
    // A quaternion and its negative are the same rotation, hence the absolute value. A dot product
    // of 0.9999 allows a difference of about 1.6 degrees.
    EXPECT_GT(std::abs(glm::dot(f.rig->bone("Hips")->localRotation(), hipsTurn)), 0.9999f);

    f.frame();  // the righting turn is applied at the step
    // For a unit up vector, y is the cosine of the lean, so the check below allows at most 3
    // degrees. The heading must stay near the 30 degrees the motorcycle was given when it was laid
    // over: righting removes the roll and keeps the yaw.
    const glm::vec3 up = f.body->rotation() * glm::vec3(0.0f, 1.0f, 0.0f);
    EXPECT_GT(up.y, std::cos(glm::radians(3.0f))) << "the motorcycle stands upright";
    EXPECT_NEAR(math::toEuler(f.body->rotation()).y, 30.0f, 3.0f) << "facing the way it lay";
    // Bodies that are out of the world must still stand where their bones are, or the next throw
    // could begin from an old position.
    for (RigidBody* b : f.riderBodies())
        EXPECT_LT(glm::distance(b->position(), b->transform().position()), 0.01f) << b->object().name();
}

// ---- seated -----------------------------------------------------------------------------------------

TEST(BikeAnimationSeat, TheSeatedRiderFollowsTheLeaningMainBody) {
    RiderFixture f;
    f.frames(3);
    std::vector<RigidBody*> bodies = f.riderBodies();
    ASSERT_FALSE(bodies.empty());
    std::vector<glm::vec3> seat;
    // Each body's place is stored in the main body's space while it is upright. Turned back into
    // world space after a lean, it gives the place a rigidly seated body should have.
    for (RigidBody* b : bodies) seat.push_back(f.mainBody->toLocalPoint(b->position()));

    for (float lean : {-45.0f, -30.0f, -10.0f, 0.0f, 15.0f, 35.0f, 45.0f, 20.0f}) {
        SCOPED_TRACE(lean);
        f.mainBody->setLocalRotation(math::fromEuler({0.0f, 0.0f, lean}));
        f.frame();
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            SCOPED_TRACE(bodies[i]->object().name());
            EXPECT_LT(glm::distance(bodies[i]->position(), f.mainBody->toWorldPoint(seat[i])), 0.01f);
            // The check above compares the body with the saddle and this one with its own bone, so
            // a body that lags behind is told apart from a bone that is in the wrong place.
            EXPECT_LT(glm::distance(bodies[i]->position(), bodies[i]->transform().position()), 0.01f);
        }
    }
    expectSeated(f);
}

TEST(BikeAnimationSeat, PartsSwitchedOnUnderASeatedRiderAreSwitchedOffOnTheNextFrame) {
    RiderFixture f;
    f.frames(3);
    expectSeated(f);
    // Collected while everything is off, since the test needs the same objects again to switch one
    // body and one collider on behind the rider's back.
    std::vector<RigidBody*> bodies = f.riderBodies();
    std::vector<Collider*> colliders = f.riderColliders();
    ASSERT_FALSE(bodies.empty());
    ASSERT_FALSE(colliders.empty());
    // As the console may, between two frames of a rider left seated for a while.
    bodies.front()->setEnabled(true);
    bodies.front()->kinematic = false;
    colliders.back()->setEnabled(true);
    f.frame();
    expectSeated(f);
    // expectSeated does not look at the kinematic flag, so the one changed above is checked
    // separately.
    EXPECT_TRUE(bodies.front()->kinematic);
}

// ---- rig feed and IK --------------------------------------------------------------------------------

TEST(BikeAnimationRig, TheRigHearsTheMotorcyclesSpeedAndSteering) {
    // The rig's speed turns negative only when gear 0 and the backward flag come together; the
    // fourth and fifth rows have one of the two each and stay at +5. The same steering of 0.5
    // reaches the rig at 60 and is held at 0 at 40.
    struct Case {
        const char* name;
        float speed;
        int gear;
        bool backward;
        float steer;
        float rigSpeed;
        float rigRight;
    };
    const Case cases[] = {
        {"fast: steering passes", 60.0f, 3, false, 0.5f, 60.0f, 0.5f},
        {"slow: steering stays centred", 40.0f, 2, false, 0.5f, 40.0f, 0.0f},
        {"reversing", 5.0f, 0, true, 0.0f, -5.0f, 0.0f},
        {"backward flag in a forward gear", 5.0f, 1, true, 0.0f, 5.0f, 0.0f},
        {"gear 0 rolling forward", 5.0f, 0, false, 0.0f, 5.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RiderFixture f;
        f.bike->speed = c.speed;
        f.bike->currentGear = c.gear;
        f.bike->Backward = c.backward;
        f.bike->steer = c.steer;
        f.frames(3);
        EXPECT_FLOAT_EQ(f.rig->getFloat("speed"), c.rigSpeed);
        EXPECT_FLOAT_EQ(f.rig->getFloat("right"), c.rigRight);
        EXPECT_TRUE(f.rig->getBool("grounded"));
    }
}

TEST(BikeAnimationRig, TheRigLearnsOfAJumpAfterAFifthOfASecond) {
    struct Case {
        float airborne;
        bool grounded;
    };
    // 0.18 s and 0.3 s lie on either side of the fifth of a second. Short hops therefore leave the
    // rig grounded, while landing is reported in the next frame without any delay.
    for (const Case& c : {Case{0.1f, true}, Case{0.18f, true}, Case{0.3f, false}}) {
        SCOPED_TRACE(c.airborne);
        RiderFixture f;
        f.frames(3);
        f.bike->grounded = false;
        // The airborne time is turned into whole physics steps, rounded so that a quotient just
        // below a whole number does not drop one.
        f.frames(static_cast<int>(std::lround(c.airborne / Time::kPhysicsStep)));
        EXPECT_EQ(f.rig->getBool("grounded"), c.grounded);
        f.bike->grounded = true;
        f.frame();
        EXPECT_TRUE(f.rig->getBool("grounded")) << "back on the ground at once";
    }
}

TEST(BikeAnimationIk, HandsAndFeetGoToTheGripsAndPegs) {
    struct Case {
        const char* name;
        bool ikActive;
        float speed;
        bool reversing;
        bool leftHand, rightHand, leftFoot, rightFoot;  // goal on its target
    };
    // The left foot leaves its peg somewhere between 12 and 8. Reversing also frees the right hand
    // and the right foot, so only the left hand still holds on.
    const Case cases[] = {
        {"riding at 60", true, 60.0f, false, true, true, true, true},
        {"12 km/h: left foot on its peg", true, 12.0f, false, true, true, true, true},
        {"8 km/h: left foot down", true, 8.0f, false, true, true, false, true},
        {"reversing at 5: only the left hand", true, 5.0f, true, true, false, false, false},
        {"IK off", false, 60.0f, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RiderFixture f({.ikActive = c.ikActive});
        f.bike->speed = c.speed;
        f.bike->currentGear = c.reversing ? 0 : 2;
        f.bike->Backward = c.reversing;
        f.frames(3);
        struct Goal {
            Limb limb;
            const char* bone;
            Transform* target;
            bool expected;
        };
        const Goal goals[] = {
            {Limb::LeftHand, "LeftHand", f.leftGrip, c.leftHand},
            {Limb::RightHand, "RightHand", f.rightGrip, c.rightHand},
            {Limb::LeftFoot, "LeftFoot", f.leftPeg, c.leftFoot},
            {Limb::RightFoot, "RightFoot", f.rightPeg, c.rightFoot},
        };
        for (const Goal& g : goals) {
            SCOPED_TRACE(g.bone);
            const Rig::Goal& goal = f.rig->goal(g.limb);
            const glm::vec3 end = f.rig->bone(g.bone)->position();
            // Two things are checked for a limb with a target: that the goal sits on the target
            // with full weight, and that the bone really gets there. A free limb has to be more
            // than 3 cm away while a held one is within 1 cm, so a half-pulled limb passes neither
            // check.
            const float toTarget = glm::distance(end, g.target->position());
            if (g.expected) {
                EXPECT_LT(glm::distance(goal.position, g.target->position()), 1e-4f);
                EXPECT_FLOAT_EQ(goal.positionWeight, 1.0f);
                EXPECT_FLOAT_EQ(goal.rotationWeight, 1.0f);
                EXPECT_LT(toTarget, 0.01f) << "the limb reaches it";
            } else {
                EXPECT_GT(toTarget, 0.03f) << "the limb keeps its animated place";
            }
        }
        // With IK off the goal weights themselves have to be 0, so the pose is not pulled towards
        // a goal even slightly. The right hand stands for the other limbs.
        if (!c.ikActive) {
            EXPECT_FLOAT_EQ(f.rig->goal(Limb::RightHand).positionWeight, 0.0f);
            EXPECT_FLOAT_EQ(f.rig->goal(Limb::RightHand).rotationWeight, 0.0f);
        }
    }
}

TEST(BikeAnimationIk, AGoalLeftWithoutItsTargetDoesNotPinTheLimbWhereItWas) {
    RiderFixture f;
    f.bike->speed = 30.0f;
    f.frames(3);
    // The hand must really be on the grip first, otherwise there would be no old goal that could
    // hold it back.
    ASSERT_LT(glm::distance(f.rig->bone("RightHand")->position(), f.rightGrip->position()), 0.01f);
    // Reversing drops the right hand's target; the bike then moves on.
    f.bike->speed = 5.0f;
    f.bike->currentGear = 0;
    f.bike->Backward = true;
    // Read before the root moves, so that adding the shift gives the place of a hand that simply
    // travels along.
    const glm::vec3 before = f.rig->bone("RightHand")->position();
    f.root->transform().setPosition({3.0f, 0.0f, 7.0f});
    f.frames(2);
    const glm::vec3 shift(3.0f, 0.0f, 7.0f);
    // The motorcycle moves about 7.6 m, so a hand still pulled to its old goal would miss by far
    // more than 0.5 m. The tolerance leaves room for the hand to go from the grip to its animated
    // place.
    EXPECT_LT(glm::distance(f.rig->bone("RightHand")->position(), before + shift), 0.5f)
        << "the hand travels with the rider";
}

}  // namespace
}  // namespace rideout::testing
