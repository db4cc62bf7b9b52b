// Euler angles: roll (Z), then pitch (X), then yaw (Y); read back in 0..360, pitch from -90..90.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/Euler.hpp"
#include "platform/math/Smoothing.hpp"

namespace rideout::math {
namespace {

// Pins down how Euler angles, quaternions and look directions turn into each other. Vectors hold
// (pitch, yaw, roll) in degrees, and most checks go through the helpers below, which compare
// angles round the circle and rotations by the angle between them, since one rotation can have
// several sets of angles. The first tests fix the order of turns and the form read back; later
// ones cover the grid, the poles, the partial reads and the building functions.
constexpr float kTol = 1e-3f;  // degrees

// Compares by the shorter way round, so 359.9999 matches 0, and a pitch set as -17 matches one
// read as 343.
void expectAngle(float actual, float expected, const std::string& what) {
    EXPECT_NEAR(deltaAngle(expected, actual), 0.0f, kTol) << what << ": " << actual << " vs " << expected;
}

// Compares what the quaternions do, not their components, so q and -q count as the same rotation.
void expectSameRotation(const glm::quat& a, const glm::quat& b, const std::string& what) {
    EXPECT_LT(angleBetween(a, b), 0.01f) << what;
}

// Takes the length of the difference, so one tolerance covers all three components together.
void expectVec(const glm::vec3& actual, const glm::vec3& expected, const std::string& what) {
    EXPECT_NEAR(glm::length(actual - expected), 0.0f, 1e-5f)
        << what << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

TEST(Euler, AppliesRollThenPitchThenYaw) {
    struct Case {
        glm::vec3 euler;  // (pitch, yaw, roll)
        glm::vec3 in, out;
        const char* what;
    };
    // Quarter turns tell the orders apart. For (90, 0, 90), roll takes x to y and pitch takes y to
    // z; with pitch first, x would stay put and roll would then turn it into y.
    const Case cases[] = {
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}, "yaw 90 faces +X"},
        {{30, 0, 0}, {0, 0, 1}, {0, -0.5f, 0.8660254f}, "a positive pitch looks down"},
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}, "roll 90 turns right into up"},
        {{90, 0, 90}, {1, 0, 0}, {0, 0, 1}, "roll first (x to y), then pitch (y to z)"},
        {{0, 90, 90}, {1, 0, 0}, {0, 1, 0}, "roll first (x to y), then yaw leaves y"},
        {{90, 90, 0}, {0, 1, 0}, {1, 0, 0}, "pitch first (y to z), then yaw (z to x)"},
        {{90, 90, 90}, {1, 0, 0}, {1, 0, 0}, "x to y to z to x"},
    };
    for (const Case& c : cases) expectVec(fromEuler(c.euler) * c.in, c.out, c.what);
    const glm::vec3 e(20, 70, -35);
    // Quaternion products act from right to left, so the roll on the right is applied first and
    // the yaw last.
    const glm::quat composed = angleAxis(e.y, {0, 1, 0}) * angleAxis(e.x, {1, 0, 0}) * angleAxis(e.z, {0, 0, 1});
    expectSameRotation(fromEuler(e), composed, "fromEuler is Ry * Rx * Rz");
}

TEST(Euler, ReadsBackInZeroTo360WithPitchKeptInMinus90To90) {
    struct Case {
        glm::vec3 set, read;
        const char* what;
    };
    // A pitch past 90 reads as 180 minus the pitch with half a turn added to yaw and roll: 100
    // becomes (80, 180, 180). Likewise (-100, 30, 0) has pitch -80, read as 280, and yaw 30 + 180
    // = 210.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, "identity"},
        {{-30, -90, -45}, {330, 270, 315}, "negative angles read in 0..360"},
        {{0, 0, 180}, {0, 0, 180}, "upside down: roll 180, pitch 0"},
        {{180, 0, 0}, {0, 180, 180}, "pitched over onto its back reads as turned round and upside down"},
        {{100, 0, 0}, {80, 180, 180}, "pitch beyond 90"},
        {{-100, 30, 0}, {280, 210, 180}, "pitch beyond -90"},
        {{0, 0, 80}, {0, 0, 80}, "roll 80"},
        {{0, 0, 100}, {0, 0, 100}, "roll 100 stays roll 100"},
        {{30, 45, 100}, {30, 45, 100}, "roll 100 with pitch and yaw"},
        {{0, 359, 0}, {0, 359, 0}, "yaw just under 360"},
        {{0, 360, 0}, {0, 0, 0}, "360 reads 0"},
        {{89.5f, 10, 20}, {89.5f, 10, 20}, "near straight down, still exact"},
    };
    for (const Case& c : cases) {
        const glm::vec3 r = toEuler(fromEuler(c.set));
        expectAngle(r.x, c.read.x, std::string(c.what) + " (pitch)");
        expectAngle(r.y, c.read.y, std::string(c.what) + " (yaw)");
        expectAngle(r.z, c.read.z, std::string(c.what) + " (roll)");
        for (int i = 0; i < 3; ++i) {
            // expectAngle cannot tell 360 from 0, so the range needs its own check.
            EXPECT_GE(r[i], 0.0f) << c.what;
            EXPECT_LT(r[i], 360.0f) << c.what;
        }
        // Where the angles read differ from those set, they must still describe the same rotation.
        expectSameRotation(fromEuler(r), fromEuler(c.set), c.what);
    }
}

TEST(Euler, RoundTripsOverAGridOfAngles) {
    // Pitch stays within 85 degrees of level, where a rotation has just one set of angles, so the
    // read must return the very angles that were set.
    for (float pitch = -85.0f; pitch <= 85.0f; pitch += 17.0f)
        for (float yaw = 0.0f; yaw < 360.0f; yaw += 37.0f)
            for (float roll = -180.0f; roll < 180.0f; roll += 29.0f) {
                const glm::vec3 e(pitch, yaw, roll);
                const glm::vec3 r = toEuler(fromEuler(e));
                const std::string what = "(" + std::to_string(pitch) + ", " + std::to_string(yaw) + ", " +
                                         std::to_string(roll) + ")";
                expectAngle(r.x, pitch, what);
                expectAngle(r.y, yaw, what);
                expectAngle(r.z, roll, what);
            }
}

TEST(Euler, StraightUpOrDownPutsTheTurnInYaw) {
    // With pitch at 90 or -90, yaw and roll turn about the same axis and only their combined turn
    // is defined. Here yaw 10 and roll 30 make one yaw of 10 - 30 = -20, read as 340, when looking
    // straight down, and of 10 + 30 = 40 when looking straight up.
    for (float pitch : {90.0f, -90.0f}) {
        const glm::quat q = fromEuler({pitch, 10.0f, 30.0f});
        const glm::vec3 r = toEuler(q);
        expectAngle(r.x, pitch, "pitch");
        // Exactly zero, not merely near it: the whole turn has been moved into yaw.
        EXPECT_EQ(r.z, 0.0f);
        expectSameRotation(fromEuler(r), q, "the same rotation");
    }
}

TEST(Euler, ThePartialReadsAreToEulersOwnToTheBit) {
    // Readers that need only some angles must see exactly what toEuler gives them: the ride is
    // repeated to the bit. Unnormalised, straight up and down, upside down, a grid.
    std::vector<glm::quat> rotations = {glm::quat(1, 0, 0, 0), glm::quat(2.0f, 0.3f, -0.4f, 0.1f),
                                        fromEuler({90, 10, 30}), fromEuler({-90, 200, -30}),
                                        fromEuler({0, 0, 180}), fromEuler({89.999f, 45, 10})};
    // Pitches run past 90 both ways, so the grid includes rotations that toEuler reads back as a
    // different set of angles.
    for (float pitch = -170.0f; pitch <= 170.0f; pitch += 34.0f)
        for (float yaw = 0.0f; yaw < 360.0f; yaw += 53.0f)
            for (float roll = -180.0f; roll < 180.0f; roll += 47.0f) rotations.push_back(fromEuler({pitch, yaw, roll}));
    for (const glm::quat& q : rotations) {
        const glm::vec3 all = toEuler(q);
        const glm::vec2 pitchYaw = toEulerPitchYaw(q);
        const float roll = toEulerRoll(q);
        const std::string what = "(" + std::to_string(q.w) + ", " + std::to_string(q.x) + ", " + std::to_string(q.y) +
                                 ", " + std::to_string(q.z) + ")";
        // Comparing floats with EXPECT_EQ would take 0.0 and -0.0 as equal; comparing their bits
        // does not.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(pitchYaw.x), std::bit_cast<std::uint32_t>(all.x)) << what;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(pitchYaw.y), std::bit_cast<std::uint32_t>(all.y)) << what;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(roll), std::bit_cast<std::uint32_t>(all.z)) << what;
    }
}

TEST(Euler, LookRotationFacesAlongForwardWithUpAsNearUpAsPossible) {
    struct Case {
        glm::vec3 forward, up;
        const char* what;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, "east"},
        {{0, 0, -1}, {0, 1, 0}, "back"},
        {{1, 1, 0}, {0, 1, 0}, "up a slope"},
        {{0, -1, 1}, {0, 1, 0}, "down a slope"},
        {{0, 1, 0}, {0, 1, 0}, "straight up (parallel to up)"},
        {{0, 0, 3}, {1, 1, 0}, "a tilted up"},
    };
    for (const Case& c : cases) {
        const glm::quat q = lookRotation(c.forward, c.up);
        // Local +Z is the facing direction. The given forward need not have length 1, as (0, 0, 3)
        // shows, so it is normalised for the comparison.
        expectVec(q * glm::vec3(0, 0, 1), glm::normalize(c.forward), c.what);
        const glm::vec3 up = q * glm::vec3(0, 1, 0);
        EXPECT_NEAR(glm::dot(up, glm::normalize(c.forward)), 0.0f, 1e-5f) << c.what;
        // When forward is parallel to up, the cross product is zero and there is no side to stay
        // on, so only the facing and the right angle are checked.
        if (glm::length(glm::cross(c.up, c.forward)) > 1e-3f) {
            EXPECT_GT(glm::dot(up, c.up), 0.0f) << c.what << ": up stays on the side of the given up";
        }
    }
    expectVec(toEuler(lookRotation({1, 0, 0})), {0, 90, 0}, "east is yaw 90");
    // glm::quat takes w first, so (1, 0, 0, 0) is the rotation that turns nothing.
    EXPECT_EQ(lookRotation({0, 0, 0}), glm::quat(1, 0, 0, 0)) << "no direction: no turn";
}

TEST(Euler, AngleAxisAndAngleBetween) {
    EXPECT_NEAR(angleBetween(angleAxis(30, {0, 2, 0}), glm::quat(1, 0, 0, 0)), 30.0f, 1e-3f) << "any axis length";
    // An axis of length zero cannot be normalised; the result must be exactly no turn, not NaN.
    EXPECT_EQ(angleAxis(30, {0, 0, 0}), glm::quat(1, 0, 0, 0));
    EXPECT_NEAR(angleBetween(fromEuler({0, 350, 0}), fromEuler({0, 10, 0})), 20.0f, 1e-3f) << "the shorter way";
    EXPECT_NEAR(angleBetween(glm::quat(1, 0, 0, 0), -glm::quat(1, 0, 0, 0)), 0.0f, 1e-3f) << "q and -q are one";
}

}  // namespace
}  // namespace rideout::math
