// How the motorcycles ride on the test track, measured as a rider would feel it: a steering tap
// under throttle, full lock under throttle, launches, braking and coasting to a stop, braking at
// full lock, a launch right after a load, a second load, level jumps off the ramp and a bike parked
// across the slope.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <glm/gtc/quaternion.hpp>

#include "app/HandlingFigures.hpp"
#include "app/Program.hpp"
#include "bike/BikeControl.hpp"
#include "bike/CanvasController.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/core/Transform.hpp"
#include "platform/math/Euler.hpp"
#include "platform/math/Smoothing.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/WheelCollider.hpp"
#include "support/TempDir.hpp"

namespace rideout::testing {
namespace {

struct Quiet {
    Quiet() { Log::setQuiet(true); }
    ~Quiet() { Log::setQuiet(false); }
};

class Handling : public ::testing::Test {
protected:
    Quiet quiet;
    TempDir data;
    HandlingFigures ride{data.str()};
};

// On every motorcycle: their power and drag differ, and so does what the throttle does in a turn.
TEST_F(Handling, ASteeringTapUnderThrottleIsCaught) {
    for (int b = 0; b < 4; ++b)
        for (const float shown : {30.0f, 60.0f, 100.0f}) {
            SCOPED_TRACE("Motorbike" + std::to_string(b) + " at " + std::to_string(static_cast<int>(shown)));
            const HandlingFigures::Tap tap = ride.steeringTap(b, shown);
            std::printf("Motorbike%d, tap at %.0f: slip %.2f after 1 s (worst %.2f), heading moved %.2f degrees\n",
                        b, shown, tap.slipAfter, tap.worstSlip, tap.headingChange);
            EXPECT_GE(tap.entrySpeed, shown) << "reached the speed before the tap";
            EXPECT_LT(tap.slipAfter, 3.0f);
            EXPECT_LT(tap.headingChange, 5.0f);
        }
}

TEST_F(Handling, FullLockUnderFullThrottleHoldsItsLine) {
    for (int b = 0; b < 4; ++b) {
        SCOPED_TRACE("Motorbike" + std::to_string(b));
        const HandlingFigures::Turn at60 = ride.fullLock(b, 60.0f, 5.0f);
        std::printf("Motorbike%d, full lock from 60: %.2f g, lowest %.1f shown, worst slip %.1f, radius %.1f m\n", b,
                    at60.lateralG, at60.lowestSpeed, at60.worstSlip, at60.radius);
        EXPECT_GE(at60.lowestSpeed, 50.0f);
        EXPECT_GE(at60.lateralG, 0.75f);
        EXPECT_LT(at60.worstSlip, 10.0f);
        const HandlingFigures::Turn at100 = ride.fullLock(b, 100.0f, 5.0f);
        std::printf("Motorbike%d, full lock from 100: %.2f g, lowest %.1f shown, worst slip %.1f, radius %.1f m\n", b,
                    at100.lateralG, at100.lowestSpeed, at100.worstSlip, at100.radius);
        EXPECT_GT(at100.lowestSpeed, 0.0f) << "reached 100 before the turn";
        EXPECT_LT(at100.worstSlip, 15.0f) << "no spin";
    }
}

TEST_F(Handling, LevelJumpsOffTheRampLandOnBothWheelsWithTheRiderOn) {
    for (const float shown : {60.0f, 80.0f, 100.0f}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(shown)) + " shown");
        const HandlingFigures::Jump j = ride.rampJump(3, shown);
        std::printf("ramp at %.0f: foot %.1f, lip %.1f, %.2f s in the air, worst pitch %.1f nose-down\n", shown,
                    j.footSpeed, j.lipSpeed, j.airTime, j.worstPitch);
        EXPECT_NEAR(j.footSpeed, shown, 0.1f * shown);
        ASSERT_TRUE(j.flew) << "over the lip, not stopped at it";
        EXPECT_GT(j.lipSpeed, 0.6f * j.footSpeed) << "nothing at the lip stops it";
        EXPECT_TRUE(j.landedOnBoth);
        EXPECT_TRUE(j.riderSeated);
        EXPECT_LT(j.worstPitch, 15.0f);
    }
}

TEST_F(Handling, LaunchesAreOrderedByTheMotorcycles) {
    float to100[4] = {};
    for (int b = 0; b < 4; ++b) {
        SCOPED_TRACE("Motorbike" + std::to_string(b));
        const HandlingFigures::Launch l = ride.launch(b, 30.0f);
        std::printf("Motorbike%d: 0-60 %.2f s, 0-100 %.2f s, top %.1f, peak %.2f g\n", b, l.to60, l.to100, l.topSpeed,
                    l.peakG);
        ASSERT_GT(l.to100, 0.0f) << "reaches 100";
        to100[b] = l.to100;
        if (b == 3) {
            EXPECT_GE(l.peakG, 0.5f) << "the tyre passes on what a real motorcycle pulls";
        }
    }
    // Power, not the rear tyre, sets them apart.
    for (int b = 1; b < 4; ++b) EXPECT_GE(to100[b - 1], 1.15f * to100[b]) << "Motorbike" << b;
}

TEST_F(Handling, ThePowerShiftPullsHarderFromSixtyToAHundred) {
    for (int b = 0; b < 4; ++b) {
        SCOPED_TRACE("Motorbike" + std::to_string(b));
        const HandlingFigures::Boost p = ride.powerShift(b, 60.0f, 100.0f);
        std::printf("Motorbike%d: 60 to %.0f at %.3f g, with the power shift at %.3f g\n", b, p.upTo, p.without,
                    p.with);
        ASSERT_GT(p.upTo, 80.0f) << "the shift lasts well into the band";
        EXPECT_GE(p.with, 1.3f * p.without);
    }
}

TEST_F(Handling, TheBrakesStopWellShortOfCoastingWithTheRearInLine) {
    for (int b = 0; b < 4; ++b) {
        SCOPED_TRACE("Motorbike" + std::to_string(b));
        const HandlingFigures::Stop braked = ride.stop(b, 100.0f, false);
        const HandlingFigures::Stop coasted = ride.stop(b, 100.0f, true);
        const HandlingFigures::Stop from50 = ride.stop(b, 50.0f, false);
        std::printf("Motorbike%d from 100: brakes %.1f m (peak %.2f g, pitch %.1f, rear slip %.1f), coasting %.0f m "
                    "(peak %.2f g); brakes from 50 %.1f m\n",
                    b, braked.distance, braked.peakG, braked.worstPitch, braked.rearSlip, coasted.distance,
                    coasted.peakG, from50.distance);
        ASSERT_GT(braked.distance, 0.0f) << "stops";
        ASSERT_GT(coasted.distance, 0.0f) << "rolls to a stop within a minute";
        EXPECT_LT(braked.distance, 0.3f * coasted.distance);
        // A strong brake on a dry street, not the tyres' slide: 37 m/s at 0.9 g stop within 80 m.
        EXPECT_LT(braked.distance, 80.0f);
        EXPECT_GE(braked.peakG, 0.8f);
        EXPECT_LE(braked.peakG, 1.15f);
        EXPECT_LT(coasted.peakG, 0.3f) << "letting go of the throttle slows gently";
        // Stopping distance grows with the square of the speed when the tyres, not the drag, stop it.
        EXPECT_GT(braked.distance, 3.0f * from50.distance);
        for (const HandlingFigures::Stop* s : {&braked, &from50}) {
            EXPECT_LT(s->worstPitch, 5.0f) << "does not go over the front";
            EXPECT_LT(s->worstSlip, 1.0f) << "runs straight";
            EXPECT_LT(s->rearSlip, 2.0f) << "the rear stays in line";
            EXPECT_TRUE(s->riderSeated);
        }
    }
}

TEST_F(Handling, BrakingAtFullLockStillTurns) {
    for (int b = 0; b < 4; ++b) {
        SCOPED_TRACE("Motorbike" + std::to_string(b));
        const HandlingFigures::Stop s = ride.stop(b, 60.0f, false, true);
        std::printf("Motorbike%d braking at full lock from 60: %.1f m, turned %.0f degrees, rear slip %.1f\n", b,
                    s.distance, s.headingChange, s.rearSlip);
        ASSERT_GT(s.distance, 0.0f) << "stops";
        EXPECT_GT(s.headingChange, 90.0f);
        // Past 0.4 rad the rear tyre slides and marks the road.
        EXPECT_LT(s.rearSlip, glm::degrees(0.4f)) << "the rear does not step out";
        EXPECT_TRUE(s.riderSeated);
    }
}

TEST_F(Handling, ParkedAcrossTheSlopeItStaysPut) {
    // The 10° slope rises toward +Z out of the field at z 100; across it the motorcycle heads +X.
    std::string error;
    ASSERT_TRUE(ride.load(3, error)) << error;
    const float tilt = glm::radians(10.0f), along = 12.0f;
    ride.body().transform().setPositionAndRotation(
        {110.0f, along * std::sin(tilt) + 0.02f, 100.0f + along * std::cos(tilt)},
        glm::angleAxis(-tilt, glm::vec3(1, 0, 0)) * glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    ride.body().setVelocity(glm::vec3(0.0f));
    ride.body().setAngularVelocity(glm::vec3(0.0f));
    ride.seconds(1.0f);  // settles on its wheels, nothing held
    const glm::vec3 start = ride.body().position();
    const float heading = ride.heading();
    ride.seconds(10.0f);
    const float moved = glm::distance(ride.body().position(), start);
    const float turned = std::fabs(std::fmod(ride.heading() - heading + 540.0f, 360.0f) - 180.0f);
    std::printf("parked across the slope: moved %.1f mm, turned %.2f degrees in 10 s\n", moved * 1000.0f, turned);
    EXPECT_TRUE(ride.bike().wheels[0].collider->isGrounded() && ride.bike().wheels[1].collider->isGrounded());
    EXPECT_LT(moved, 0.01f);
    EXPECT_LT(turned, 0.5f);
}

TEST_F(Handling, ALaunchIsTheSameHoweverSoonAfterTheLoad) {
    const HandlingFigures::Launch soon = ride.launch(3, 10.0f, 0.1f);
    const HandlingFigures::Launch later = ride.launch(3, 10.0f, 5.0f);
    std::printf("launch 0.1 s after the load: %.2f at 10 s; 5 s after: %.2f\n", soon.at10, later.at10);
    EXPECT_NEAR(soon.at10, later.at10, 0.02f * later.at10);
}

/// The body's position at the end of a scripted ride on the track as it was just loaded: a run
/// along the street that turns away from the wall, or one that rides straight into it (its
/// contacts with the wall and the road are what a second load must not inherit).
glm::vec3 scriptedRide(HandlingFigures& ride, bool intoTheWall) {
    std::string error;
    if (!ride.load(2, error)) ADD_FAILURE() << error;
    CanvasController& c = ride.controls();
    if (intoTheWall) {
        ride.place({-30.0f, 0.0f, 40.0f}, 0.0f);  // 120 m short of the wall, heading at it
        c.MoveForwardOn();
        ride.seconds(10.0f);  // hits it after about 8 s and keeps pushing
        c.MoveForwardOff();
        ride.seconds(3.0f);
        return ride.body().position();
    }
    c.MoveForwardOn();
    ride.seconds(6.0f);
    c.MoveRightOn();  // away from the wall
    ride.seconds(1.5f);
    c.MoveRightOff();
    c.NitroOn();
    ride.seconds(2.0f);
    c.NitroOff();
    c.MoveForwardOff();
    c.MoveBackOn();
    ride.seconds(2.0f);
    c.MoveBackOff();
    return ride.body().position();
}

TEST_F(Handling, TheSameRideAfterASecondLoadEndsWhereTheFirstDid) {
    for (const bool intoTheWall : {false, true}) {
        SCOPED_TRACE(intoTheWall ? "into the wall" : "along the street");
        const glm::vec3 first = scriptedRide(ride, intoTheWall);
        ride.program().runFrames(7);  // a part-step left on the fixed-step clock
        const glm::vec3 second = scriptedRide(ride, intoTheWall);
        std::printf("%s: the second ride ends %.2f mm from the first, at (%.2f, %.2f, %.2f)\n",
                    intoTheWall ? "into the wall" : "along the street", glm::distance(first, second) * 1000.0f,
                    second.x, second.y, second.z);
        EXPECT_LT(glm::distance(first, second), 0.01f) << "a load starts the clock and the physics afresh";
    }
}

}  // namespace
}  // namespace rideout::testing
