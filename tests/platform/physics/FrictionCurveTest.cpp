/*
 * Tests a slip-to-friction curve given by an extremum point, an asymptote point and a stiffness
 * factor. One test samples both pieces of several curves and checks that they pass through those
 * points without turning back in between. The other checks that stiffness scales the result, and
 * that infinite, NaN, huge and negative values still give finite, bounded numbers.
 */
#include "platform/physics/FrictionCurve.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace rideout {
namespace {

TEST(PhysicsFrictionCurve, PassesThroughItsPointsAndEachPieceIsMonotone) {
    struct Case {
        const char* name;
        FrictionCurve curve;
    };
    // The values are extremum slip and value, asymptote slip and value, then stiffness. The last
    // row therefore reaches 3.0 at slip 0.4 and levels out at 1.5 from slip 0.8.
    const Case cases[] = {
        {"forward default", {0.4f, 1.0f, 0.8f, 0.5f, 1.0f}},
        {"sideways default", {0.2f, 1.0f, 0.5f, 0.75f, 1.0f}},
        {"AI car forward, rising to a huge asymptote", {2.0f, 1.0f, 20.0f, 5000.0f, 1.0f}},
        {"stiffness 3", {0.4f, 1.0f, 0.8f, 0.5f, 3.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FrictionCurve& f = c.curve;
        const float k = f.stiffness;
        EXPECT_FLOAT_EQ(f.evaluate(0.0f), 0.0f);
        EXPECT_NEAR(f.evaluate(f.extremumSlip), f.extremumValue * k, 1e-4f * k);
        // The tolerance grows with the value: an asymptote of 5000 allows an error of 5, where a
        // fixed 1e-4 would be finer than a float can resolve at that size.
        EXPECT_NEAR(f.evaluate(f.asymptoteSlip), f.asymptoteValue * k, 1e-3f * k * f.asymptoteValue);
        EXPECT_NEAR(f.evaluate(f.asymptoteSlip * 3.0f), f.asymptoteValue * k, 1e-3f * k * f.asymptoteValue);
        EXPECT_FLOAT_EQ(f.evaluate(-f.extremumSlip), f.evaluate(f.extremumSlip)) << "sign ignored";
        // Rising to the extremum; then toward the asymptote without overshooting either end.
        float last = 0.0f;
        for (int i = 1; i <= 100; ++i) {
            const float v = f.evaluate(f.extremumSlip * static_cast<float>(i) / 100.0f);
            EXPECT_GE(v, last);
            last = v;
        }
        const bool falls = f.asymptoteValue < f.extremumValue;
        // `last` still holds the value at the extremum, so the first sample is compared across the
        // joint between the pieces. For the forward default, s runs from 0.404 to 0.8.
        for (int i = 1; i <= 100; ++i) {
            const float s = f.extremumSlip + (f.asymptoteSlip - f.extremumSlip) * static_cast<float>(i) / 100.0f;
            const float v = f.evaluate(s);
            if (falls) EXPECT_LE(v, last + 1e-5f);
            else EXPECT_GE(v, last - 1e-5f);
            last = v;
        }
        EXPECT_FLOAT_EQ(f.peak(), std::max(f.extremumValue, f.asymptoteValue) * k);
    }
}

TEST(PhysicsFrictionCurve, StiffnessScalesItAndOddStiffnessesStayFinite) {
    const FrictionCurve base{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    for (float slip : {0.1f, 0.4f, 0.6f, 2.0f}) {
        FrictionCurve doubled = base;
        doubled.stiffness = 2.0f;
        EXPECT_FLOAT_EQ(doubled.evaluate(slip), 2.0f * base.evaluate(slip));
    }
    struct Case {
        const char* name;
        float stiffness;
    };
    const Case cases[] = {{"divided by zero", 1.0f / 0.0f},
                          {"not a number", std::numeric_limits<float>::quiet_NaN()},
                          {"largest float", std::numeric_limits<float>::max()}};
    FrictionCurve huge{2.0f, 1.0f, 20.0f, 5000.0f, 1.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        huge.stiffness = c.stiffness;
        // Slip 0.0 matters here, since zero times an infinite stiffness would be NaN.
        for (float slip : {0.0f, 0.01f, 2.0f, 10.0f, 100.0f}) {
            EXPECT_TRUE(std::isfinite(huge.evaluate(slip)));
            EXPECT_LE(huge.evaluate(slip), FrictionCurve::kMaxGrip);
        }
        // With stiffness 1 this slip gives at most 1.0, so passing 1000 shows that all three
        // stiffnesses, NaN included, count as very large and not as zero.
        EXPECT_GT(huge.evaluate(0.01f), 1000.0f);
    }
    FrictionCurve negative = base;
    negative.stiffness = -1.0f;
    // Slip 0.4 is the extremum, where plain scaling would give -1.0; the result has to stop at
    // zero.
    EXPECT_FLOAT_EQ(negative.evaluate(0.4f), 0.0f);
}

}  // namespace
}  // namespace rideout
