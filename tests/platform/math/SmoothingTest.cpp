// The smoothing primitives shared by the game's components.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/math/Smoothing.hpp"

namespace rideout::math {
namespace {

// Checks the functions that move a value towards a goal: limited steps, blends, angle wrapping,
// easing and the damped spring. Most tests walk a table of inputs with results worked out by hand;
// the spring is instead run beside a reference written out here, then checked for direction,
// overshoot and settling. The angle functions take the shorter way but return a value that runs on
// from the current one, so results such as 370 or -45 are right.
TEST(Smoothing, MoveTowardChangesByAtMostDWithoutPassing) {
    struct Case {
        float current, target, d, expected;
    };
    // 0.95 plus 0.1 would pass the target, so the result stops at 1; a step of 0 stays where it
    // is.
    const Case cases[] = {
        {0, 1, 0.1f, 0.1f}, {0, -1, 0.1f, -0.1f}, {0.95f, 1, 0.1f, 1}, {1, 1, 0.1f, 1},
        {-1, 0, 0.1f, -0.9f}, {0, 0.05f, 0.1f, 0.05f}, {5, 0, 10, 0}, {0, 1, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(moveToward(c.current, c.target, c.d), c.expected)
            << c.current << " toward " << c.target << " by " << c.d;
}

TEST(Smoothing, BlendClampsItsFraction) {
    struct Case {
        float v, x, t, expected;
    };
    // A fraction of 2 acts as 1 and one of -1 acts as 0, so a blend never leaves the span between
    // its ends.
    const Case cases[] = {
        {0, 10, 0.5f, 5}, {0, 10, 0, 0}, {0, 10, 1, 10}, {0, 10, 2, 10}, {0, 10, -1, 0}, {10, 0, 0.25f, 7.5f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(blend(c.v, c.x, c.t), c.expected) << c.t;
    const glm::vec3 b = blend(glm::vec3(0), glm::vec3(2, 4, 6), 0.5f);
    EXPECT_EQ(b, glm::vec3(1, 2, 3));
    EXPECT_EQ(blend(glm::vec3(0), glm::vec3(2, 4, 6), 3.0f), glm::vec3(2, 4, 6));
}

TEST(Smoothing, BlendAngleGoesTheShorterWay) {
    struct Case {
        float v, x, t, expected;
    };
    // From 350 to 10 is a turn of +20, so halfway is 360 and not 0. From 0 to 720 is two whole
    // turns, which counts as no turn.
    const Case cases[] = {
        {350, 10, 0.5f, 360}, {10, 350, 0.5f, 0}, {0, 90, 0.5f, 45}, {0, 270, 0.5f, -45},
        {170, -170, 0.5f, 180}, {0, 720, 0.5f, 0}, {30, 60, 2.0f, 60},
    };
    for (const Case& c : cases) EXPECT_NEAR(blendAngle(c.v, c.x, c.t), c.expected, 1e-4f) << c.v << " to " << c.x;
}

TEST(Smoothing, AngleWrapping) {
    struct Case {
        float in, to360, to180;
    };
    const Case cases[] = {
        {0, 0, 0}, {360, 0, 0}, {-90, 270, -90}, {540, 180, 180}, {-1e-9f, 0, 0}, {725, 5, 5}, {190, 190, -170},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(wrapAngle360(c.in), c.to360, 1e-4f) << c.in;
        EXPECT_NEAR(wrapAngle180(c.in), c.to180, 1e-4f) << c.in;
        // The case -1e-9 is the hard one: adding 360 to it in float rounds to 360 itself, which is
        // outside the range.
        EXPECT_LT(wrapAngle360(c.in), 360.0f);
    }
    EXPECT_FLOAT_EQ(deltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(deltaAngle(10, 350), -20);
    EXPECT_NEAR(moveTowardAngle(350, 10, 5), 355, 1e-4f);
    // The step of 50 is more than the 20 degrees left, so it stops at the target, which from 350
    // is 370.
    EXPECT_NEAR(moveTowardAngle(350, 10, 50), 370, 1e-4f);
}

TEST(Smoothing, SmoothstepEasesBetweenItsEnds) {
    struct Case {
        float a, b, t, expected;
    };
    // The curve is t * t * (3 - 2t). At 0.25 that is 0.0625 * 2.5 = 0.15625; from 2 to 4 at 0.75
    // it is 2 + 2 * 0.84375 = 3.6875.
    const Case cases[] = {
        {0, 1, 0, 0}, {0, 1, 1, 1}, {0, 1, 0.5f, 0.5f}, {0, 1, 0.25f, 0.15625f}, {2, 4, 0.75f, 3.6875f},
        {0, 1, -1, 0}, {0, 1, 2, 1}, {4, 2, 0.5f, 3},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(smoothstep(c.a, c.b, c.t), c.expected) << c.t;
}

// The chase camera's critically damped spring, written out once more as the test's reference.
float referenceSmoothDampAngle(float current, float target, float& v, float smooth, float dt) {
    // Moves the target onto the turn nearest to current: from 350 to 10 the remainder is 20, so
    // the target becomes 370.
    target = current + std::remainder(target - current, 360.0f);
    // The floor keeps the division below finite when the smoothing time is 0.
    const float T = std::max(smooth, 0.0001f);
    const float omega = 2.0f / T;
    const float x = omega * dt;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (v + omega * change) * dt;
    v = (v - omega * temp) * e;
    float result = target + (change + temp) * e;
    // Both sides agree when the result has passed the target, whichever way it was moving. It then
    // lands on the target and loses its speed, so it cannot swing back.
    if ((target - current > 0.0f) == (result > target)) {
        result = target;
        v = 0.0f;
    }
    return result;
}

TEST(Smoothing, SmoothDampAngleFollowsTheSpecsCriticallyDampedSpring) {
    struct Case {
        float current, target, smooth, dt;
    };
    const Case cases[] = {
        {0, 90, 0.3f, 1.0f / 60}, {350, 10, 0.3f, 1.0f / 60}, {10, 350, 0.5f, 0.02f}, {0, 179, 0.1f, 1.0f / 30},
        {720, 5, 0.3f, 1.0f / 60}, {0, 90, 0.0f, 1.0f / 60}, {0, 90, 0.3f, 0.0f},
    };
    for (const Case& c : cases) {
        float v = 0.0f, vRef = 0.0f, x = c.current, xRef = c.current;
        // Each side feeds on its own last value and speed, so a small difference in the formula
        // would show as it builds up.
        for (int i = 0; i < 200; ++i) {
            x = smoothDampAngle(x, c.target, v, c.smooth, c.dt);
            xRef = referenceSmoothDampAngle(xRef, c.target, vRef, c.smooth, c.dt);
            ASSERT_NEAR(x, xRef, 1e-3f) << c.current << " to " << c.target << ", step " << i;
            ASSERT_NEAR(v, vRef, 1e-2f) << c.current << " to " << c.target << ", step " << i;
        }
    }
}

TEST(Smoothing, SmoothDampAngleNeverOvershootsAndTakesTheShorterWay) {
    struct Case {
        float current, target;
        float direction;  ///< the sign of every step
    };
    const Case cases[] = {{0, 90, 1}, {90, 0, -1}, {350, 10, 1}, {10, 350, -1}, {0, 270, -1}, {-170, 170, -1}};
    for (const Case& c : cases) {
        for (float smooth : {0.05f, 0.3f, 2.0f}) {
            float v = 0.0f, x = c.current;
            // The target on the same turn as the start: from 10 to 350 it is -10. The angle is not
            // wrapped as it moves, so plain comparison works.
            const float goal = c.current + deltaAngle(c.current, c.target);
            for (int i = 0; i < 600; ++i) {
                const float before = x;
                x = smoothDampAngle(x, c.target, v, smooth, 1.0f / 60);
                // Multiplying by the direction makes one check serve for rising and falling
                // angles.
                ASSERT_GE((x - before) * c.direction, -1e-4f) << "moves one way only";
                ASSERT_LE((x - goal) * c.direction, 1e-4f) << "never past the target";
            }
            EXPECT_NEAR(deltaAngle(x, c.target), 0.0f, 0.05f) << c.current << " to " << c.target << " settles";
        }
    }
}

TEST(Smoothing, SmoothDampHalfwayAfterAboutItsSmoothTime) {
    // The spring's character: from rest it covers most of the way in about its smoothing time.
    float v = 0.0f, x = 0.0f;
    // 18 steps of 1/60 s are 0.3 s, exactly one smoothing time.
    for (int i = 0; i < 18; ++i) x = smoothDamp(x, 100.0f, v, 0.3f, 1.0f / 60);
    EXPECT_GT(x, 50.0f);
    EXPECT_LT(x, 100.0f);
    float still = 0.0f;
    // Already at the target and at rest, so neither the value nor the speed may drift at all.
    EXPECT_EQ(smoothDamp(5.0f, 5.0f, still, 0.3f, 1.0f / 60), 5.0f);
    EXPECT_EQ(still, 0.0f);
}

}  // namespace
}  // namespace rideout::math
