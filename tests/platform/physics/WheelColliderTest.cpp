/*
 * Drives small vehicles through simulated physics steps and checks their wheels against numbers
 * worked out by hand: rest position, load shares, slip, driving, braking and steering. A test lays
 * ground, builds a vehicle from a spec so that it starts at rest height, lets it settle for some
 * steps, sets torques, steering or velocity, steps again and then reads the wheels and the body.
 * Tests that loop over vehicles or ground changes build a new engine per case, so nothing carries
 * over, while the others use the fixture's engine and keep vehicles metres apart. Inputs on a
 * wheel stay set until changed, so a test that goes from driving to braking must clear the motor
 * torque itself.
 */
#include "platform/physics/WheelCollider.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "PhysicsScene.hpp"
#include "TestVehicles.hpp"
#include "platform/physics/WheelModel.hpp"

namespace rideout {
namespace {

using testing::Vehicle;
using testing::VehicleSpec;

class PhysicsWheels : public testing::PhysicsScene {
protected:
    // Lifts the vehicle by its rest height so the suspensions start at their target instead of
    // dropping or springing up. For the three specs used here that height comes to 0: the car's is
    // 0.2 · 0.5 + 0.35 − 0.45. A height in `at` is therefore the clearance above flat ground at y
    // = 0.
    Vehicle place(const VehicleSpec& spec, const glm::vec3& at = {0, 0, 0}, float yawDegrees = 0.0f) {
        return testing::build(engine, spec, at + glm::vec3(0, testing::restHeight(spec), 0),
                              glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0, 1, 0)));
    }
    // Metres of compression at rest. The rest height assumes half the travel and the builder
    // leaves `targetPosition` at its default, so the two agree only while that default is 0.5;
    // another default would make vehicles start off their balance.
    static float targetCompression(const WheelCollider& w) {
        return w.suspensionSpring.targetPosition * w.suspensionDistance;
    }
};

TEST_F(PhysicsWheels, SuspensionsRestAtTheirTargetAndStayPut) {
    struct Case {
        VehicleSpec spec;
    };
    const Case cases[] = {{testing::playerBike()}, {testing::car()}, {testing::aiBike()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec.name);
        // A new engine per vehicle keeps the cases apart; the fixture's own engine is not used
        // here.
        Engine e;
        SceneObject& ground = e.createObject("Road");
        // The box is 1 m thick and centred on its object, so half a metre down puts its top at y =
        // 0, where the rest height expects the road.
        ground.transform().setPosition({0, -0.5f, 0});
        ground.add<BoxCollider>().setSize({200, 1, 200});
        Vehicle v = testing::build(e, c.spec, {0, testing::restHeight(c.spec), 0});
        for (int i = 0; i < 100; ++i) e.frame(Time::kPhysicsStep);
        for (WheelCollider* w : v.wheels) {
            EXPECT_TRUE(w->isGrounded());
            EXPECT_NEAR(w->compression(), targetCompression(*w), 0.01f);
        }
        const glm::vec3 start = v.body->position();
        // After 2 s to settle, 10 s more in which the body may move no more than a centimetre in
        // total. This catches a slow creep that a check of the compression alone would miss.
        for (int i = 0; i < 500; ++i) e.frame(Time::kPhysicsStep);
        EXPECT_LT(glm::distance(v.body->position(), start), 0.01f);
        for (WheelCollider* w : v.wheels) EXPECT_NEAR(w->compression(), targetCompression(*w), 0.01f);
    }
}

TEST_F(PhysicsWheels, ParkedOnASlopeWithBrakesTheyHold) {
    const VehicleSpec specs[] = {testing::playerBike(), testing::car(), testing::aiBike()};
    for (const VehicleSpec& spec : specs) {
        SCOPED_TRACE(spec.name);
        Engine e;
        const glm::quat tilt = glm::angleAxis(glm::radians(-10.0f), glm::vec3(1, 0, 0));  // uphill toward +Z
        SceneObject& ground = e.createObject("Slope");
        ground.transform().setRotation(tilt);
        // The offset is turned with the box, so the middle of the tilted top face passes through
        // the origin. An offset straight down would leave the surface slightly off it.
        ground.transform().setPosition(tilt * glm::vec3(0, -0.5f, 0));
        ground.add<BoxCollider>().setSize({100, 1, 100});
        // The rest height is measured along the slope's normal and the vehicle is tilted alike, so
        // its wheels meet the slope as they would flat ground.
        Vehicle v = testing::build(e, spec, tilt * glm::vec3(0, testing::restHeight(spec), 0), tilt);
        for (WheelCollider* w : v.wheels) w->brakeTorque = 3000.0f;
        for (int i = 0; i < 50; ++i) e.frame(Time::kPhysicsStep);
        // The start is taken after 1 s, so the small shift while the tyres take up the load does
        // not count as sliding.
        const glm::vec3 start = v.body->position();
        for (int i = 0; i < 500; ++i) e.frame(Time::kPhysicsStep);
        EXPECT_LT(glm::distance(v.body->position(), start), 0.05f);
    }
}

// Shares are fractions of the body's weight carried at each mount. With two wheels in line the
// front one carries the rear one's distance divided by the wheelbase: mounts at 0.6 and −0.8 give
// 0.8 / 1.4 = 0.571 in front and 0.429 behind.
TEST_F(PhysicsWheels, SprungSharesFollowTheLeverRule) {
    struct Case {
        const char* name;
        std::vector<glm::vec3> mounts;  // relative to the centre of mass
        std::vector<float> expected;    // empty: only the balance is checked
    };
    // In the third case both wheels are behind the centre of mass. The plain lever rule would give
    // 1.6 / 1.4 = 1.14 and −0.14, but a wheel cannot pull on the road, so the nearer one takes
    // everything. With four wheels, weight and balance leave one share free, so no fixed numbers
    // are expected there.
    const Case cases[] = {
        {"bike, centre of mass midway", {{0, 0, 0.7f}, {0, 0, -0.7f}}, {0.5f, 0.5f}},
        {"bike, centre of mass 0.1 m ahead", {{0, 0, 0.6f}, {0, 0, -0.8f}}, {0.8f / 1.4f, 0.6f / 1.4f}},
        {"centre of mass beyond the front wheel", {{0, 0, -0.2f}, {0, 0, -1.6f}}, {1.0f, 0.0f}},
        {"car, centre of mass to the right and ahead",
         {{0.7f, 0, 1.2f}, {-0.9f, 0, 1.2f}, {0.7f, 0, -1.4f}, {-0.9f, 0, -1.4f}}, {}},
        {"three wheels", {{0, 0, 1.0f}, {0.6f, 0, -0.5f}, {-0.5f, 0, -0.5f}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> shares;
        WheelModel::sprungShares(c.mounts, shares);
        ASSERT_EQ(shares.size(), c.mounts.size());
        float sum = 0;
        glm::vec3 moment(0.0f);
        for (std::size_t i = 0; i < shares.size(); ++i) {
            EXPECT_GE(shares[i], 0.0f);
            sum += shares[i];
            // Weighted sum of the mounts: zero in x and z means that the supports balance about
            // the centre of mass.
            moment += shares[i] * c.mounts[i];
            if (!c.expected.empty()) {
                EXPECT_NEAR(shares[i], c.expected[i], 1e-4f) << i;
            }
        }
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
        // Balance is asked only of cases without fixed numbers, since the one beyond the front
        // wheel cannot balance: its moment stays at 1 · −0.2.
        if (c.expected.empty()) {
            EXPECT_NEAR(moment.x, 0.0f, 1e-5f) << "balanced side to side";
            EXPECT_NEAR(moment.z, 0.0f, 1e-5f) << "balanced front to back";
        }
    }
}

TEST_F(PhysicsWheels, SpinInertiaIsCappedAndNeverAddsToTheBodysMass) {
    groundMesh();
    Vehicle bike = place(testing::playerBike());
    steps(2);
    // ½·1000·0.3² = 45 would be 500 kg more at each wheel; the cap is a tenth of 100 kg × 0.3².
    for (WheelCollider* w : bike.wheels) EXPECT_NEAR(w->spinInertia(), 0.1f * 100.0f * 0.09f, 1e-4f);
    EXPECT_FLOAT_EQ(bike.body->mass, 200.0f);
    // Stands 10 m aside, clear of the first bike. Its wheel's own inertia, ½ · 3 · 0.25² = 0.094,
    // is below the cap of 0.1 · 75 · 0.25² = 0.47, so here the uncapped value must come out.
    Vehicle light = place(testing::aiBike(), {10, 0, 0});
    steps(1);
    for (WheelCollider* w : light.wheels) EXPECT_NEAR(w->spinInertia(), 0.5f * 3.0f * 0.25f * 0.25f, 1e-4f);
}

TEST_F(PhysicsWheels, RadiusComesFromTheMeshAcrossTheWheelsPlane) {
    // Half of the 0.62 height. The x extent lies along the axle and says only how wide the tyre
    // is.
    EXPECT_FLOAT_EQ(WheelCollider::radiusFromExtent({0.2f, 0.62f, 0.6f}), 0.31f);
    // The source is static, shared by every wheel collider in the process, so it has to be cleared
    // again below or later tests would measure their wheels with it.
    WheelCollider::setMeshExtentSource([](const SceneObject& o) -> std::optional<glm::vec3> {
        if (o.name() == "Tyre") return glm::vec3(0.25f, 0.7f, 0.7f);
        return std::nullopt;
    });
    SceneObject& tyre = engine.createObject("Tyre");
    SceneObject& bare = engine.createObject("Bare");
    // The radius is read straight after adding, without a step: the mesh is measured as the
    // component joins its object.
    const float measured = tyre.add<WheelCollider>().radius;
    const float unchanged = bare.add<WheelCollider>().radius;
    WheelCollider::setMeshExtentSource(nullptr);
    EXPECT_FLOAT_EQ(measured, 0.35f);
    // With no extent to go by, the wheel keeps its default radius of 0.5.
    EXPECT_FLOAT_EQ(unchanged, 0.5f);
}

TEST_F(PhysicsWheels, ABodyOnWheelsGetsGravityFromThemOnly) {
    groundBox();
    // Dropped from 5 m, the car stays clear of the ground for the few steps of this test, so only
    // gravity and drag act on it.
    Vehicle v = place(testing::car(), {0, 5, 0});
    steps(1);
    // Falling freely: the wheels' sub-steps give exactly g·step per step.
    const float before = v.body->velocity().y;
    steps(1);
    // One step adds −0.1962 m/s, cut to −0.1958 by the car's drag of 0.1. Drag on the speed it
    // already has changes this by only about 0.0004, inside the tolerance, while gravity applied
    // by both the wheels and Bullet would give about −0.39.
    EXPECT_NEAR(v.body->velocity().y - before, -9.81f * 0.02f * (1.0f - 0.1f * 0.02f), 1e-3f);
    for (WheelCollider* w : v.wheels) w->setEnabled(false);
    // One step passes before measuring, so the difference below spans a whole step with the wheels
    // off.
    steps(1);
    const float bullet = v.body->velocity().y;
    steps(1);
    EXPECT_NEAR(v.body->velocity().y - bullet, -9.81f * 0.02f, 0.01f) << "without wheels Bullet's gravity is back";
}

TEST_F(PhysicsWheels, ASteadyMotorTorqueReachesThePredictedTerminalSpeed) {
    groundMesh(1500, 50);
    Vehicle v = place(testing::car(), {0, 0, -1400});
    const float torque = 150.0f, radius = 0.35f, mass = 1200.0f, drag = 0.1f, step = 0.02f;
    for (WheelCollider* w : v.wheels) w->motorTorque = torque;
    // Speed closes on its limit at the drag rate of 0.1 per second, so 60 s is six time constants
    // and leaves about 0.25 % to go.
    seconds(60);
    // Each step v ← (v + F/m·dt)(1 − drag·dt) with F = 4·T/r.
    const float force = 4 * torque / radius;
    // The speed at which a step's gain equals its drag loss: F is 1714 N, so 1714 / 1200 · 0.998 /
    // 0.1 = 14.3 m/s.
    const float terminal = force / mass * (1 - drag * step) / drag;
    EXPECT_NEAR(v.forwardSpeed(), terminal, terminal * 0.1f);
    // Turns per minute of a wheel rolling without slip at this speed, about 389 at 14.3 m/s. It
    // shows that the wheels turn with the road and do not just push the car along.
    const float rolling = v.forwardSpeed() / (2 * static_cast<float>(M_PI) * radius) * 60.0f;
    for (WheelCollider* w : v.wheels) EXPECT_NEAR(w->rpm(), rolling, rolling * 0.1f) << "the wheels spun up";
}

TEST_F(PhysicsWheels, BrakeTorqueStopsTheWheelWithoutReversingIt) {
    struct Case {
        const char* name;
        float brake;
    };
    for (const Case& c : {Case{"gentle", 150.0f}, Case{"hard", 5000.0f}}) {
        SCOPED_TRACE(c.name);
        Engine e;
        SceneObject& ground = e.createObject("Road");
        ground.transform().setPosition({0, -0.5f, 0});
        ground.add<BoxCollider>().setSize({400, 1, 400});
        const VehicleSpec spec = testing::car();
        Vehicle v = testing::build(e, spec, {0, testing::restHeight(spec), -150});
        for (WheelCollider* w : v.wheels) w->motorTorque = 300.0f;
        for (int i = 0; i < 250; ++i) e.frame(Time::kPhysicsStep);
        // Without this a car that never got going would pass the checks below. Five seconds at 300
        // N·m per wheel bring it to about 11 m/s.
        ASSERT_GT(v.forwardSpeed(), 5.0f);
        for (WheelCollider* w : v.wheels) {
            w->motorTorque = 0.0f;
            w->brakeTorque = c.brake;
        }
        // Lowest rate of any wheel in any step, so a brake that turns a wheel backwards for even a
        // single step shows as a negative value.
        float lowest = 1e9f;
        // 30 s, well beyond the six or so that the gentle brake needs with the help of drag.
        for (int i = 0; i < 1500; ++i) {
            e.frame(Time::kPhysicsStep);
            for (WheelCollider* w : v.wheels) lowest = std::min(lowest, w->rpm());
        }
        EXPECT_GE(lowest, 0.0f);
        EXPECT_LT(std::fabs(v.forwardSpeed()), 0.05f);
        for (WheelCollider* w : v.wheels) EXPECT_NEAR(w->rpm(), 0.0f, 0.5f);
    }
}

TEST_F(PhysicsWheels, SidewaysSlipHasTheDocumentedSignAndSize) {
    struct Case {
        const char* name;
        float steer;       // front wheels, degrees
        float rearBrake;   // N·m
        float lateral;     // m/s pushed sideways to the car's right at the start
        float frontMin, frontMax, rearMin, rearMax;
    };
    // The ranges are signed: a right turn must give negative slip and a left turn positive. The
    // front range of the last case spans both signs because only the locked rear is of interest
    // there.
    const Case cases[] = {
        // Turning right, the contacts slide toward the wheels' left: negative, and below the
        // skidmark threshold while the wheels roll.
        {"rolling, steady right turn", 10.0f, 0.0f, 0.0f, -0.4f, -0.01f, -0.4f, -0.001f},
        {"rolling, steady left turn", -10.0f, 0.0f, 0.0f, 0.01f, 0.4f, 0.001f, 0.4f},
        // A locked wheel's denominator is 1 m/s: pushed sideways it slides well past 0.4.
        {"locked rear pushed to the right", 0.0f, 20000.0f, 3.0f, -1.6f, 1.6f, 0.4f, 1.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        SceneObject& ground = e.createObject("Road");
        ground.transform().setPosition({0, -0.5f, 0});
        ground.add<BoxCollider>().setSize({600, 1, 600});
        const VehicleSpec spec = testing::car();
        Vehicle v = testing::build(e, spec, {0, testing::restHeight(spec), 0});
        for (int i = 0; i < 10; ++i) e.frame(Time::kPhysicsStep);
        // Forward at 12 m/s, with the case's push along +X, the car's right as it faces +Z.
        v.body->setVelocity({c.lateral, 0, 12});
        for (WheelCollider* w : v.wheels) {
            const bool front = w->transform().localPosition().z > 0;
            w->motorTorque = front ? 0.0f : 120.0f;
            if (front) w->steerAngle = c.steer;
            else w->brakeTorque = c.rearBrake;
            // A braked rear wheel gets no drive, so nothing works against the lock.
            if (!front && c.rearBrake > 0) w->motorTorque = 0.0f;
        }
        // The locked case is read after two steps, while the sideways push still lasts. The turns
        // get 2 s to become steady.
        const int settle = c.rearBrake > 0 ? 2 : 100;
        for (int i = 0; i < settle; ++i) e.frame(Time::kPhysicsStep);
        for (WheelCollider* w : v.wheels) {
            WheelHit hit;
            ASSERT_TRUE(w->groundHit(hit));
            const bool front = w->transform().localPosition().z > 0;
            EXPECT_GE(hit.sidewaysSlip, front ? c.frontMin : c.rearMin) << w->object().name();
            EXPECT_LE(hit.sidewaysSlip, front ? c.frontMax : c.rearMax) << w->object().name();
        }
    }
}

TEST_F(PhysicsWheels, BoundlessStiffnessAndHugeAsymptotesStayFiniteAndStable) {
    groundMesh(500, 25);
    Vehicle v = place(testing::car());
    for (WheelCollider* w : v.wheels) {
        // The AI car's curves with its grip divisor still at 0.
        w->forwardFriction = {2.0f, 1.0f, 20.0f, 5000.0f, 0.1f / 0.0f};
        // Dividing by zero gives a stiffness of infinity in floating point, so the model must cope
        // with infinite factors without producing NaN.
        w->sidewaysFriction = {0.2f, 1.0f, 2.0f, 7500.0f, 0.1f / 0.0f};
    }
    float topSpeed = 0.0f;
    for (int i = 0; i < 600; ++i) {
        for (WheelCollider* w : v.wheels) {
            const bool front = w->transform().localPosition().z > 0;
            // Drive and brake take turns every 100 steps, 2 s each, three times over, while the
            // steering swings 25° either way.
            w->motorTorque = (i / 100) % 2 == 0 ? 400.0f : 0.0f;
            w->brakeTorque = (i / 100) % 2 == 0 ? 0.0f : 200.0f;
            if (front) w->steerAngle = 25.0f * std::sin(i * 0.02f);
        }
        steps(1);
        topSpeed = std::max(topSpeed, glm::length(v.body->velocity()));
        // Asserted in every step, so the run stops at the first bad value and reports its step.
        ASSERT_TRUE(std::isfinite(v.body->position().x) && std::isfinite(v.body->velocity().x)) << i;
        for (WheelCollider* w : v.wheels) {
            WheelHit hit;
            ASSERT_TRUE(std::isfinite(w->rpm()));
            if (w->groundHit(hit)) {
                ASSERT_TRUE(std::isfinite(hit.forwardSlip) && std::isfinite(hit.sidewaysSlip));
            }
        }
    }
    // The motors alone give at most 4 · 400 / 0.35 / 1200 = 3.8 m/s², or 23 m/s over their 6 s in
    // total. More than 30 would mean that the tyres themselves feed speed into the car.
    EXPECT_LT(topSpeed, 30.0f);
    EXPECT_GT((v.body->rotation() * glm::vec3(0, 1, 0)).y, 0.95f) << "still on its wheels";
    for (WheelCollider* w : v.wheels) EXPECT_TRUE(w->isGrounded());
}

TEST_F(PhysicsWheels, WorldPoseSitsOnTheGroundAndTurnsWithTheWheel) {
    groundMesh(200, 20);
    Vehicle v = place(testing::car(), {0, 0, -150});
    steps(20);
    glm::vec3 p;
    glm::quat q;
    for (WheelCollider* w : v.wheels) {
        w->worldPose(p, q);
        EXPECT_NEAR(p.y, w->radius, 0.01f) << "the wheel's centre one radius above the road";
        w->motorTorque = 150.0f;
        if (w->transform().localPosition().z > 0) w->steerAngle = 20.0f;
    }
    for (int i = 0; i < 60; ++i) {
        // Frames of 1/60 s are shorter than the 0.02 s physics step, so poses are also read
        // between steps. The body is compared through its transform rather than its physics pose,
        // since the two can differ there.
        engine.frame(1.0f / 60);
        WheelCollider& w = *v.wheels[0];
        w.worldPose(p, q);
        // Steered about up, spinning about the axle: the axle stays level and points 20° off.
        const glm::vec3 axle = q * glm::vec3(1, 0, 0);
        const glm::vec3 bodyRight = v.body->transform().rotation() * glm::vec3(1, 0, 0);
        EXPECT_NEAR(axle.y, 0.0f, 0.01f);
        // The clamp keeps `acos` from returning NaN when rounding takes the dot product just past
        // 1.
        EXPECT_NEAR(glm::degrees(std::acos(std::clamp(glm::dot(axle, bodyRight), -1.0f, 1.0f))), 20.0f, 0.5f);
        EXPECT_NEAR(p.y, w.radius, 0.02f);
    }
    EXPECT_GT(v.wheels[0]->rpm(), 10.0f);
}

TEST_F(PhysicsWheels, AWheelMovedOnItsBodyStandsWhereItWasMovedToTheNextStep) {
    // The model keeps each wheel's pose on its body between steps; moving the wheel or turning it
    // shows in the very next step.
    groundMesh(200, 20);
    Vehicle v = place(testing::car());
    steps(30);
    WheelCollider& w = *v.wheels[0];
    WheelHit before, after;
    ASSERT_TRUE(w.groundHit(before));
    Transform& mount = w.transform();
    mount.setLocalPosition(mount.localPosition() + glm::vec3(0.3f, 0.0f, 0.0f));
    steps(1);
    ASSERT_TRUE(w.groundHit(after));
    // Only the shift along the body's right is measured, so any small roll forward or back does
    // not count.
    EXPECT_NEAR(glm::dot(after.point - before.point, v.body->transform().right()), 0.3f, 0.02f);
    mount.setLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    steps(1);
    ASSERT_TRUE(w.groundHit(after));
    // A quarter turn about up points the wheel along the body's right. The absolute value accepts
    // either way along that line.
    EXPECT_NEAR(std::fabs(glm::dot(after.forwardDir, v.body->transform().right())), 1.0f, 0.02f)
        << "it rolls across the body now";
}

// The wheels keep a list of the static colliders round them between steps; whatever happens to
// the ground under a standing car shows in the very next step.
TEST_F(PhysicsWheels, WhatHappensToTheGroundUnderStandingWheelsShowsInTheNextStep) {
    enum class Change { PlankAdded, GroundMovedAway, GroundDestroyed, GroundOnAnotherLayer, HeavyBodyUnder };
    struct Case {
        const char* name;
        Change change;
        bool grounded;     ///< after the change
        bool onTheChange;  ///< the hit names the collider the change brought
    };
    const Case cases[] = {
        {"a plank laid under the wheels", Change::PlankAdded, true, true},
        {"the ground moved away", Change::GroundMovedAway, false, false},
        {"the ground destroyed", Change::GroundDestroyed, false, false},
        {"the ground on a layer the wheels pass through", Change::GroundOnAnotherLayer, false, false},
        {"a heavy body slid under the wheels", Change::HeavyBodyUnder, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        SceneObject& ground = e.createObject("Road");
        ground.transform().setPosition({0, -0.5f, 0});
        BoxCollider& road = ground.add<BoxCollider>();
        road.setSize({200, 1, 200});
        Vehicle v = testing::build(e, testing::car(), {0, testing::restHeight(testing::car()), 0});
        for (int i = 0; i < 20; ++i) e.frame(Time::kPhysicsStep);
        // Makes sure that the wheels stood on the road beforehand, so what is read after the next
        // step is due to the change alone.
        for (WheelCollider* w : v.wheels) ASSERT_TRUE(w->isGrounded());

        const Collider* brought = nullptr;
        switch (c.change) {
        case Change::PlankAdded: {
            SceneObject& plank = e.createObject("Plank");
            // The plank fills 0 to 0.04 m, so its top is 4 cm above the road and the wheels must
            // meet it before the road below.
            plank.transform().setPosition({0, 0.02f, 0});
            BoxCollider& box = plank.add<BoxCollider>();
            box.setSize({10, 0.04f, 10});
            brought = &box;
            break;
        }
        case Change::GroundMovedAway: ground.transform().setPosition({0, -5.0f, 0}); break;
        case Change::GroundDestroyed: e.destroy(ground); break;
        case Change::GroundOnAnotherLayer:
            // The wheels share the ground's first layer, as neither was given another. This must
            // come before the ground changes layer: afterwards `ground.layer()` would be 9 and the
            // call would only stop layer 9 from meeting itself.
            PhysicsWorld::of(e).layers().setCollides(ground.layer(), 9, false);
            ground.setLayer(9);
            break;
        case Change::HeavyBodyUnder: {
            SceneObject& slab = e.createObject("Slab");
            slab.transform().setPosition({0, 0.02f, 0});
            BoxCollider& box = slab.add<BoxCollider>();
            box.setSize({10, 0.04f, 10});
            RigidBody& body = slab.add<RigidBody>();
            body.mass = 100000.0f;
            // Kinematic, so it neither falls nor gives way under the car. Having a body, it is no
            // static collider, so a wheel has to find it by other means than its list of those.
            body.kinematic = true;
            brought = &box;
            break;
        }
        }
        // Exactly one step: a wheel still relying on what it knew of the old ground fails here.
        e.frame(Time::kPhysicsStep);
        for (WheelCollider* w : v.wheels) {
            WheelHit hit;
            EXPECT_EQ(w->groundHit(hit), c.grounded);
            if (c.onTheChange) {
                EXPECT_EQ(hit.collider, brought);
            }
        }
    }
}

TEST_F(PhysicsWheels, WheelsOnAMeshFollowItsTrianglesWhenTheyAreWrittenAgain) {
    // The probe keeps the mesh's triangles near each wheel: a mesh written anew must be read anew.
    SceneObject& road = groundMesh(50.0f, 10.0f);
    Vehicle v = place(testing::car());
    steps(20);
    for (WheelCollider* w : v.wheels) ASSERT_TRUE(w->isGrounded());
    auto& mesh = *road.get<MeshCollider>();
    // Copies are taken because the mesh is about to be rewritten and the original height is needed
    // again for the second half.
    const std::vector<glm::vec3> level(mesh.positions().begin(), mesh.positions().end());
    std::vector<glm::vec3> lowered = level;
    for (glm::vec3& p : lowered) p.y -= 5.0f;
    const std::vector<std::uint32_t> indices(mesh.indices().begin(), mesh.indices().end());

    mesh.setTriangles(lowered, indices);
    steps(1);
    for (WheelCollider* w : v.wheels) EXPECT_FALSE(w->isGrounded()) << "the road dropped away under it";
    // Raised back under the falling car (a step's fall is a few millimetres): on it again.
    mesh.setTriangles(level, indices);
    steps(1);
    for (WheelCollider* w : v.wheels) {
        WheelHit hit;
        ASSERT_TRUE(w->groundHit(hit));
        EXPECT_EQ(hit.collider, &mesh);
        // Back at 0 to a tenth of a millimetre, so the hit comes from the rewritten triangles and
        // not from the lowered ones.
        EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
    }
}

class PhysicsMotorcycle : public PhysicsWheels {
protected:
    Vehicle bike;
    WheelCollider* front = nullptr;
    WheelCollider* rear = nullptr;
    // Lays the road, lets the bike settle for five steps and then sets it going along +Z, the way
    // it faces. `front` and `rear` follow the order of the spec's wheels. Call it once at the
    // start of a test: each call would lay another road and place another bike.
    void ride(float speed) {
        groundMesh(1500, 50);
        bike = place(testing::playerBike(), {0, 0, -1400});
        front = bike.wheels[0];
        rear = bike.wheels[1];
        steps(5);
        bike.body->setVelocity({0, 0, speed});
        steps(1);
    }
};

TEST_F(PhysicsMotorcycle, HugeMotorTorqueAcceleratesWithoutTheRearRunningAway) {
    ride(0.0f);
    rear->motorTorque = 10000.0f;  // some 37 times what the rear tyre carries
    float worst = 0.0f;
    for (int i = 0; i < 250; ++i) {
        steps(1);
        WheelHit hit;
        ASSERT_TRUE(rear->groundHit(hit));
        // The first steps are left out, while the wheel is still finding its grip. After that the
        // slip has to stay below the curve's peak, past which a tyre gives less grip the faster it
        // spins.
        if (i > 5) worst = std::max(worst, hit.forwardSlip);
    }
    EXPECT_LT(worst, rear->forwardFriction.extremumSlip);
    EXPECT_GT(worst, 0.0f);
    EXPECT_GT(bike.forwardSpeed(), 10.0f);
    // Upright to within about 8°, so the drive does not lift or pitch the bike.
    EXPECT_GT((bike.body->rotation() * glm::vec3(0, 1, 0)).y, 0.99f);
}

TEST_F(PhysicsMotorcycle, AMotorTorqueLimitBelowTheTyresPassesOnOnlyTheLimit) {
    // Far more motor torque than either limit; each limit is below what the rear tyre carries, so
    // the bike pulls with limit / radius against its drag (and the wheel's own spin inertia).
    groundMesh(1500, 50);
    const float limits[] = {60.0f, 120.0f};
    Vehicle bikes[2];
    for (int i = 0; i < 2; ++i) {
        bikes[i] = place(testing::playerBike(), {i == 0 ? -10.0f : 10.0f, 0, -1400});
        bikes[i].wheels[1]->motorTorque = 10000.0f;
        bikes[i].wheels[1]->motorTorqueLimit = limits[i];
    }
    steps(100);  // 2 s
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(limits[i]);
        const WheelCollider& w = *bikes[i].wheels[1];
        // A rolling wheel's spin inertia acts as extra mass I / r², here 0.9 / 0.09 = 10 kg. The
        // front wheel's like amount is left to the tolerance.
        const float mass = bikes[i].body->mass + w.spinInertia() / (w.radius * w.radius);
        const float pull = limits[i] / w.radius / mass, drag = bikes[i].body->drag;
        // Speed after 2 s of constant pull against linear drag. A limit of 60 gives 200 N on 210
        // kg, 0.95 m/s², and so about 1.8 m/s; 120 gives twice that.
        const float expected = pull / drag * (1.0f - std::exp(-drag * 2.0f));
        EXPECT_NEAR(bikes[i].forwardSpeed(), expected, 0.1f * expected);
    }
}

TEST_F(PhysicsMotorcycle, ARearSpinningPastItsPeakGripsAgainUnderFullTorque) {
    ride(0.0f);
    // At 0.3 m radius this is a rim speed of about 63 m/s on a standing bike.
    rear->setRpmForTesting(2000.0f);  // a burnout: the tyre far past its peak, on its asymptote
    rear->motorTorque = 10000.0f;
    for (int i = 0; i < 150; ++i) steps(1);
    WheelHit hit;
    ASSERT_TRUE(rear->groundHit(hit));
    EXPECT_LT(hit.forwardSlip, rear->forwardFriction.extremumSlip);
    EXPECT_GT(bike.forwardSpeed(), 5.0f);
}

TEST_F(PhysicsMotorcycle, BrakingFromAHundredStopsAtHalfToEightTenthsOfG) {
    for (float torque : {3000.0f, 8000.0f}) {
        SCOPED_TRACE(torque);
        const float v0 = 100.0f / 2.7f;
        Engine e;
        SceneObject& road = e.createObject("Road");
        const std::vector<glm::vec3> p{{-20, 0, -1000}, {20, 0, -1000}, {-20, 0, 1000}, {20, 0, 1000}};
        // Two triangles whose corner order makes both face up.
        const std::vector<std::uint32_t> idx{0, 2, 1, 1, 2, 3};
        road.add<MeshCollider>().setTriangles(p, idx);
        const VehicleSpec spec = testing::playerBike();
        Vehicle b = testing::build(e, spec, {0, testing::restHeight(spec), -900});
        for (int i = 0; i < 5; ++i) e.frame(Time::kPhysicsStep);
        b.body->setVelocity({0, 0, v0});
        for (WheelCollider* w : b.wheels) w->brakeTorque = torque;
        int n = 0;
        // The cap ends the loop for a bike that does not stop. Such a run counts as 20 s, or 0.19
        // g, and fails the lower bound.
        while (b.forwardSpeed() > 0.01f && n < 1000) {
            e.frame(Time::kPhysicsStep);
            ++n;
        }
        // Mean deceleration from the stopping time: 0.5 g means about 378 steps and 0.8 g about
        // 236.
        const float g = v0 / (static_cast<float>(n) * 0.02f) / 9.81f;
        EXPECT_GE(g, 0.5f);
        EXPECT_LE(g, 0.8f);
        EXPECT_LT(std::fabs(b.body->position().x), 0.5f) << "straight";
    }
}

TEST_F(PhysicsMotorcycle, AnAntiLockBrakeStopsAtThePeakGripAndNeverLocks) {
    // Side by side from 100 shown, anti-lock and plain brakes on both wheels. Far past what the tyres
    // carry the plain brake locks both wheels and slides to a stop on the curve's asymptote; the
    // anti-lock one stops at about the peak grip with the wheels turning. Within what the tyres
    // carry the two are the same brake.
    struct Case {
        float torque;
        float leastRatio, mostRatio;  // anti-lock stopping time over the plain brake's
    };
    const Case cases[] = {{8000.0f, 0.55f, 0.75f}, {3000.0f, 0.55f, 0.75f}, {150.0f, 0.98f, 1.02f}};
    groundMesh(1500, 50);
    float lane = -100.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.torque);
        // Earlier bikes stay in the shared engine, so each case moves over by 40 m. With the pair
        // 10 m either side, the bikes stand 20 m apart.
        lane += 40.0f;
        const float v0 = 100.0f / 2.7f;
        Vehicle bikes[2];
        int stopped[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            bikes[i] = place(testing::playerBike(), {lane + (i == 0 ? -10.0f : 10.0f), 0, -1400});
            for (WheelCollider* w : bikes[i].wheels) w->antiLock = i == 0;
        }
        steps(5);
        for (Vehicle& b : bikes) {
            b.body->setVelocity({0, 0, v0});
            // Spins the wheels up to rolling speed, about 1179 rpm. Left standing, they would
            // start the test as if already locked.
            for (WheelCollider* w : b.wheels) w->setRpmForTesting(v0 / w->radius * 60.0f / (2.0f * 3.14159265f));
            for (WheelCollider* w : b.wheels) w->brakeTorque = c.torque;
        }
        // Counting starts at 1 because 0 in `stopped` means still moving. The loop ends once both
        // have stopped, or after 40 s.
        for (int n = 1; n < 2000 && (!stopped[0] || !stopped[1]); ++n) {
            steps(1);
            for (int i = 0; i < 2; ++i)
                if (!stopped[i] && bikes[i].forwardSpeed() < 0.01f) stopped[i] = n;
            // The last 2 m/s are left out, where the wheels come to rest along with the bike.
            if (!stopped[0] && bikes[0].forwardSpeed() > 2.0f)
                for (WheelCollider* w : bikes[0].wheels) {
                    WheelHit hit;
                    ASSERT_TRUE(w->groundHit(hit));
                    ASSERT_GT(w->rpm(), 0.0f) << "the anti-lock wheel turns at step " << n;
                    ASSERT_LT(std::fabs(hit.forwardSlip), w->forwardFriction.extremumSlip) << "at step " << n;
                }
        }
        ASSERT_TRUE(stopped[0] && stopped[1]);
        const float ratio = static_cast<float>(stopped[0]) / static_cast<float>(stopped[1]);
        EXPECT_GE(ratio, c.leastRatio);
        EXPECT_LE(ratio, c.mostRatio);
        const float g = v0 / (static_cast<float>(stopped[0]) * Time::kPhysicsStep) / 9.81f;
        std::printf("%.0f N·m: anti-lock %.2f g, %.2f of the plain brake's time\n", c.torque, g, ratio);
        // At 150 N·m the brakes ask for only 1000 N, about half a g, so that case never reaches
        // the peak grip and is judged by the ratio alone.
        if (c.torque >= 3000.0f) {
            EXPECT_GE(g, 0.85f);
            EXPECT_LE(g, 1.05f);
        }
        EXPECT_LT(std::fabs(bikes[0].body->position().x - (lane - 10.0f)), 0.1f) << "straight";
    }
}

TEST_F(PhysicsMotorcycle, AnAntiLockBrakeKeepsTheFrontSteering) {
    // Both brakes far past the tyres, the front turned 10°: the locked front slides on where it was
    // going, the anti-lock one still turns the motorcycle, with the rear in line.
    groundMesh(1500, 50);
    Vehicle bikes[2];
    for (int i = 0; i < 2; ++i) {
        bikes[i] = place(testing::playerBike(), {i == 0 ? -20.0f : 20.0f, 0, -1400});
        for (WheelCollider* w : bikes[i].wheels) w->antiLock = i == 0;
    }
    steps(5);
    for (int i = 0; i < 2; ++i) {
        bikes[i].body->setVelocity({0, 0, 15.0f});
        // The spec's angular drag of 10 would damp the turn and hide the difference between the
        // two brakes.
        bikes[i].body->angularDrag = 0.05f;  // nothing but the tyres turns it
        for (WheelCollider* w : bikes[i].wheels) w->setRpmForTesting(15.0f / w->radius * 60.0f / (2.0f * 3.14159265f));
        bikes[i].wheels[0]->steerAngle = 10.0f;
        for (WheelCollider* w : bikes[i].wheels) w->brakeTorque = 8000.0f;
    }
    float rearSlip[2] = {0.0f, 0.0f};
    for (int n = 0; n < 50; ++n) {
        steps(1);
        for (int i = 0; i < 2; ++i) {
            WheelHit hit;
            if (bikes[i].wheels[1]->groundHit(hit)) rearSlip[i] = std::max(rearSlip[i], std::fabs(hit.sidewaysSlip));
        }
    }
    float turned[2];  // degrees the path turned
    for (int i = 0; i < 2; ++i) {
        const glm::vec3 v = bikes[i].body->velocity();
        // Angle of the path from +Z, the direction of the start. It is taken from the velocity and
        // not the heading, since a bike can point into a turn and still slide straight on.
        turned[i] = std::fabs(glm::degrees(std::atan2(v.x, v.z)));
    }
    std::printf("path turned in 1 s braking: anti-lock %.1f degrees (rear slip %.2f), locked %.1f (%.2f)\n", turned[0],
                rearSlip[0], turned[1], rearSlip[1]);
    EXPECT_GT(turned[0], 12.0f);
    EXPECT_GT(turned[0], 3.0f * turned[1]);
    EXPECT_LT(rearSlip[0], bikes[0].wheels[1]->sidewaysFriction.extremumSlip);
}

TEST_F(PhysicsMotorcycle, LockedRearWithSteeringSlides) {
    ride(15.0f);
    front->steerAngle = 22.5f;
    rear->brakeTorque = 8000.0f;
    // A third of the grip in both directions, so the rear breaks away easily.
    rear->forwardFriction.stiffness = rear->sidewaysFriction.stiffness = 1.0f / 3;
    float most = 0.0f;
    for (int i = 0; i < 60; ++i) {
        steps(1);
        WheelHit hit;
        if (rear->groundHit(hit)) most = std::max(most, std::fabs(hit.sidewaysSlip));
        // The lock must hold in every step: the wheel may not be dragged round by the road while
        // it slides sideways.
        EXPECT_FLOAT_EQ(rear->rpm(), 0.0f);
    }
    EXPECT_GT(most, 0.4f);
}

TEST_F(PhysicsMotorcycle, FullLockAtSixtyTurnsWithoutMarking) {
    ride(60.0f / 2.7f);
    front->steerAngle = 15.0f;  // full lock at speed 60
    rear->motorTorque = 200.0f;
    float most = 0.0f, lateral = 0.0f;
    for (int i = 0; i < 150; ++i) {
        steps(1);
        WheelHit f, r;
        ASSERT_TRUE(front->groundHit(f) && rear->groundHit(r));
        // The first second or so is left out while the bike swings into the turn; after that the
        // larger slip of the two wheels counts.
        if (i > 50) most = std::max({most, std::fabs(f.sidewaysSlip), std::fabs(r.sidewaysSlip)});
        // Yaw rate times speed is the sideways acceleration of the turn. The value of the last
        // step is what counts.
        lateral = std::fabs(bike.body->angularVelocity().y) * glm::length(bike.body->velocity());
    }
    EXPECT_LT(most, 0.4f);
    // Proves that the bike really turns, as one that ran straight on would also keep its slip low.
    // At 22 m/s this asks for a yaw rate of about 0.13 rad/s.
    EXPECT_GT(lateral, 0.3f * 9.81f);
}

}  // namespace
}  // namespace rideout
