// The rider rig: two-bone IK reaches what it can and stretches toward what it cannot, goals come
// from onRigIk, the skeleton file is read (and a bad one refused with its place), and widget clips
// fade and fire their events.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include "../ui/UiProbe.hpp"
#include "platform/anim/RiderBuilder.hpp"
#include "platform/anim/Rig.hpp"
#include "platform/anim/TwoBoneIk.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/math/SameBits.hpp"
#include "platform/runtime/PresentationSystems.hpp"
#include "support/RuntimeFixture.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Widget.hpp"

namespace rideout::testing {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Shoulder at the origin, elbow 0.3 m down, wrist 0.25 m further: 0.55 m of reach.
class Arm : public ::testing::Test {
protected:
    Arm() {
        lower.transform().setLocalPosition({0, -0.3f, 0});
        end.transform().setLocalPosition({0, -0.25f, 0});
    }
    // The rotation weight is fixed at 0, so the identity goal rotation has no influence and the
    // tests look at position alone. The last argument is the hint: a straight arm should bend
    // toward +z.
    void solve(const glm::vec3& goal, float weight = 1.0f) {
        TwoBoneIk::solve(upper.transform(), lower.transform(), end.transform(), goal, glm::quat(1, 0, 0, 0), weight, 0.0f,
                         {0, 0, 1});
    }
    // Measured between world positions, so a solve that moved a joint instead of turning its
    // parent would show up as a changed length.
    float upperLength() const { return glm::distance(upper.transform().position(), lower.transform().position()); }
    float lowerLength() const { return glm::distance(lower.transform().position(), end.transform().position()); }

    // Declared ahead of the joints because their initializers create objects in it. Each joint
    // hangs under the one before, which the solver requires.
    Engine engine;
    SceneObject& upper = engine.createObject("UpperArm");
    SceneObject& lower = engine.createObject("Forearm", &upper.transform());
    SceneObject& end = engine.createObject("Hand", &lower.transform());
};

TEST_F(Arm, AReachableGoalIsReachedWithinACentimetre) {
    // Distances from the shoulder run from 0.15 m to 0.549 m. Bones of 0.3 and 0.25 m can reach
    // from 0.05 to 0.55 m, so the last goal is one millimetre short of a straight arm.
    const glm::vec3 goals[] = {{0, -0.4f, 0.2f}, {0.3f, 0.1f, 0.2f}, {0, 0, 0.5f}, {-0.1f, -0.1f, 0.05f}, {0, -0.549f, 0}};
    for (const glm::vec3& goal : goals) {
        SCOPED_TRACE(::testing::Message() << "goal " << goal.x << ", " << goal.y << ", " << goal.z);
        solve(goal);
        EXPECT_LT(glm::distance(end.transform().position(), goal), 0.01f);
        EXPECT_NEAR(upperLength(), 0.3f, 1e-4f) << "bones keep their lengths";
        EXPECT_NEAR(lowerLength(), 0.25f, 1e-4f);
        // Solving again from the bent pose lands in the same place.
        solve(goal);
        EXPECT_LT(glm::distance(end.transform().position(), goal), 0.01f);
    }
}

TEST_F(Arm, AGoalOutOfReachStraightensTheArmTowardIt) {
    // The direction has length 1, so the hand should stop at 0.55 times it, that is (0.33, 0.44,
    // 0).
    const glm::vec3 goal(0.6f, 0.8f, 0.0f);  // 1 m away
    solve(goal);
    const glm::vec3 hand = end.transform().position();
    EXPECT_NEAR(glm::length(hand), 0.55f, 1e-3f) << "at full reach";
    EXPECT_NEAR(glm::distance(hand, glm::normalize(goal) * 0.55f), 0.0f, 1e-3f) << "on the line to the goal";
}

TEST_F(Arm, TheBendFollowsTheHintAndWeightsBlend) {
    // The goal lies along the arm, which therefore has no bend of its own. By the law of cosines
    // the elbow should come out about 0.19 m toward the hint, well above the 0.05 asked for.
    solve({0, -0.4f, 0});
    EXPECT_GT(lower.transform().position().z, 0.05f) << "a straight arm bends toward the hint";

    const glm::vec3 before = end.transform().position();
    solve({0.2f, -0.2f, 0.3f}, 0.0f);
    EXPECT_NEAR(glm::distance(end.transform().position(), before), 0.0f, 1e-5f) << "weight 0 leaves the pose";

    const glm::vec3 goal(0.0f, -0.3f, 0.3f);
    solve(goal, 0.5f);
    // A half weight aims at the point midway between the old hand position and the goal, here
    // about (0, -0.35, 0.15), which is within reach. It is not half of each joint's turn.
    EXPECT_LT(glm::distance(end.transform().position(), glm::mix(before, goal, 0.5f)), 0.01f);
}

// The same bend done the plain way: read each world pose from the transforms, turn a bone in world
// space, read the chain again. The rig's solve must land on the very same bits, or a ride (a thrown
// rider starts from his bones) would change with it.
void solveThroughTransforms(Transform& upper, Transform& lower, Transform& end, const glm::vec3& goal,
                            const glm::quat& goalRotation, float positionWeight, float rotationWeight,
                            const glm::vec3& bendHint) {
    // Swings a bone about its own position so that the point "from" ends up in the direction of
    // "to". When either lies practically on the joint there is no direction to turn by, and
    // normalizing would divide by nearly zero, so the bone stays as it is.
    auto aim = [](Transform& bone, const glm::vec3& from, const glm::vec3& to) {
        const glm::vec3 a = from - bone.position(), b = to - bone.position();
        if (glm::length(a) < 1e-6f || glm::length(b) < 1e-6f) return;
        bone.setRotation(glm::normalize(glm::rotation(glm::normalize(a), glm::normalize(b)) * bone.rotation()));
    };
    // Zero and negative weights both skip the bend. The random test below draws weights down to
    // -0.2 to cover that.
    if (positionWeight > 0.0f) {
        // Read once, before a bone turns. The lengths come from world positions, so a scaled
        // parent is accounted for.
        const glm::vec3 a = upper.position(), b = lower.position(), c = end.position();
        const float upperLength = glm::length(b - a), lowerLength = glm::length(c - b);
        // The weight blends the target position, and the chain is then solved fully for the
        // blended point.
        const glm::vec3 toTarget = glm::mix(c, goal, positionWeight) - a;
        const float distance = glm::length(toTarget);
        if (upperLength > 1e-6f && lowerLength > 1e-6f && distance > 1e-6f) {
            const glm::vec3 dir = toTarget / distance;
            glm::vec3 bend = b - a;
            // Removes the part of the elbow's offset that runs along the shoulder-to-hand line.
            // What is left points to the side the elbow bends to now, so a bent arm keeps its
            // bending side.
            if (glm::length(c - a) > 1e-6f) bend -= glm::normalize(c - a) * glm::dot(bend, glm::normalize(c - a));
            // Under a thousandth of the upper bone the arm counts as straight and the leftover is
            // rounding noise, so the caller's hint decides.
            if (glm::length(bend) < 1e-3f * upperLength) bend = bendHint;
            // The bend has to be perpendicular to the new direction for the sine and cosine below
            // to give a point at the right distance from the shoulder.
            bend -= dir * glm::dot(bend, dir);
            if (glm::length(bend) > 1e-6f) {
                bend = glm::normalize(bend);
            } else {
                // Reached when the bend direction lies along the target line, for example a hint
                // pointing straight at the goal. The x axis serves unless the direction is within
                // a tenth of it, in which case y does, so the cross product does not vanish.
                const glm::vec3 other = std::abs(dir.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
                bend = glm::normalize(glm::cross(dir, other));
            }
            // Keeps the three lengths a possible triangle: for 0.3 and 0.25 the distance is held
            // between 0.05001 and 0.55. The small addition also stops it from being zero when both
            // bones are equally long, which would make the next line divide by zero.
            const float d = std::clamp(distance, std::abs(upperLength - lowerLength) + 1e-5f, upperLength + lowerLength);
            // Law of cosines for the angle at the shoulder. With bones 0.3 and 0.25 and a distance
            // of 0.4 it gives 0.1875 / 0.24 = 0.78. The clamp absorbs rounding just past 1 at full
            // stretch.
            const float cosA = std::clamp((upperLength * upperLength + d * d - lowerLength * lowerLength) /
                                              (2.0f * upperLength * d), -1.0f, 1.0f);
            const float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
            // The upper bone is turned first so that the elbow reaches its corner of the triangle.
            aim(upper, lower.position(), a + upperLength * (dir * cosA + bend * sinA));
            // Must follow the line above: turning the upper bone has carried the lower one along,
            // so its position and the end's are read again here.
            aim(lower, end.position(), a + dir * d);
        }
    }
    // Comes last because turning the two bones also turned the end joint. Done earlier, its world
    // rotation would be spoilt by the bend.
    if (rotationWeight > 0.0f) end.setRotation(glm::normalize(glm::slerp(end.rotation(), goalRotation, rotationWeight)));
}

TEST(TwoBoneIkPoses, TheSolveOnPosesGivesTheBitsOfASolveThroughTransforms) {
    const glm::quat tilted = glm::normalize(glm::quat(0.9f, 0.2f, -0.3f, 0.1f));
    const glm::quat bent = glm::angleAxis(glm::radians(-50.0f), glm::vec3(1, 0, 0));
    struct Case {
        const char* what;
        bool parented;
        glm::vec3 parentScale;
        // With the identity the solver has to use the hint, with the 50 degree turn it has to keep
        // the existing bend, so both ways of choosing a side are compared.
        glm::quat elbow;  ///< the lower joint's starting turn (identity: a straight chain)
        glm::vec3 goal;
        float positionWeight, rotationWeight;
    };
    // Goals with x near 10 belong to chains under the parent placed at (10, 1, -5); the ones
    // without a parent lie near the origin. The last goal equals the shoulder's own position, so
    // the target distance is zero, the bend is skipped and the rotation alone applies.
    const Case cases[] = {
        {"a reachable goal from a bent arm", true, glm::vec3(1.0f), bent, {10.3f, 1.1f, -4.6f}, 1.0f, 1.0f},
        {"a goal out of reach", true, glm::vec3(1.0f), bent, {12.0f, 3.0f, -2.0f}, 1.0f, 1.0f},
        {"a straight arm bending toward the hint", true, glm::vec3(1.0f), glm::quat(1, 0, 0, 0), {10.2f, 1.3f, -4.9f}, 1.0f, 0.0f},
        {"half weights", true, glm::vec3(1.0f), bent, {10.4f, 0.9f, -4.7f}, 0.5f, 0.5f},
        {"a scaled parent", true, glm::vec3(1.0f, 2.0f, 0.5f), bent, {10.3f, 0.6f, -4.8f}, 1.0f, 1.0f},
        {"no parent", false, glm::vec3(1.0f), bent, {0.2f, -0.3f, 0.25f}, 1.0f, 1.0f},
        {"the rotation alone", true, glm::vec3(1.0f), bent, {10.3f, 1.1f, -4.6f}, 0.0f, 0.7f},
        {"the goal on the shoulder", false, glm::vec3(1.0f), bent, {0.1f, 0.2f, 0.0f}, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        // Builds the same chain for each solver. The parent object is made even when the chain is
        // not attached to it, and the returned pointers are good as long as this round's engine.
        auto chain = [&](const char* name) {
            SceneObject& parent = engine.createObject(name);
            // World placement comes before the local scale. With unequal factors such as (1, 2,
            // 0.5) the world length of a bone depends on where it points.
            parent.transform().setPosition({10.0f, 1.0f, -5.0f});
            parent.transform().setRotation(tilted);
            parent.transform().setLocalScale(c.parentScale);
            SceneObject& upper = engine.createObject("Upper", c.parented ? &parent.transform() : nullptr);
            SceneObject& lower = engine.createObject("Lower", &upper.transform());
            SceneObject& end = engine.createObject("End", &lower.transform());
            upper.transform().setLocalPosition({0.1f, 0.2f, 0.0f});
            upper.transform().setLocalRotation(glm::angleAxis(glm::radians(20.0f), glm::vec3(0, 0, 1)));
            lower.transform().setLocalPosition({0.0f, -0.3f, 0.0f});
            lower.transform().setLocalRotation(c.elbow);
            end.transform().setLocalPosition({0.0f, -0.25f, 0.0f});
            return std::array<Transform*, 3>{&upper.transform(), &lower.transform(), &end.transform()};
        };
        const auto posed = chain("Posed"), plain = chain("Plain");
        const glm::quat goalRotation = glm::angleAxis(glm::radians(35.0f), glm::normalize(glm::vec3(1, 2, 0)));
        const glm::vec3 hint(0.0f, 0.0f, 1.0f);
        // Twice: the second solve starts from the bent pose the first left.
        for (int pass = 0; pass < 2; ++pass) {
            TwoBoneIk::solve(*posed[0], *posed[1], *posed[2], c.goal, goalRotation, c.positionWeight, c.rotationWeight, hint);
            solveThroughTransforms(*plain[0], *plain[1], *plain[2], c.goal, goalRotation, c.positionWeight,
                                   c.rotationWeight, hint);
            for (std::size_t k = 0; k < 3; ++k) {
                // Local rotations are compared because the solve does nothing but turn the joints.
                // If all three agree, so do the poses.
                const glm::quat a = posed[k]->localRotation(), b = plain[k]->localRotation();
                EXPECT_TRUE(math::sameBits(a, b)) << "pass " << pass << ", joint " << k << ": " << a.w << " " << a.x << " "
                                                  << a.y << " " << a.z << " against " << b.w << " " << b.x << " " << b.y
                                                  << " " << b.z;
            }
        }
    }
}

TEST(TwoBoneIkPoses, ManyChainsAndGoalsGiveTheBitsOfASolveThroughTransforms) {
    // Chains as the rider's: limbs hanging straight down the bone's y with exact zeros elsewhere, a
    // parent turned any way, sometimes scaled or missing; goals near and out of reach, on and off
    // the chain, and any weights. Three solves each, every one from the pose the last one left.
    std::mt19937 random(20261225);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    auto turn = [&] {
        // Four independent numbers scaled to unit length can point any way at all. Directions are
        // not evenly spread, which does not matter for this comparison.
        return glm::normalize(glm::quat(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)));
    };
    // True with roughly the given probability; it mixes in the special cases that plain random
    // numbers would almost never hit, such as exact zeros and identities.
    auto chance = [&](float p) { return uniform(0, 1) < p; };
    int mismatches = 0;
    for (int chainIndex = 0; chainIndex < 400; ++chainIndex) {
        // The chain's random values are drawn here, before the builder below, so both copies get
        // the same ones. Drawing inside the builder would give the two solvers different chains.
        const bool parented = !chance(0.1f);
        const glm::vec3 parentScale = chance(0.2f) ? glm::vec3(uniform(0.5f, 2), uniform(0.5f, 2), uniform(0.5f, 2)) : glm::vec3(1);
        const glm::vec3 parentPosition(uniform(-200, 200), uniform(-2, 5), uniform(-200, 200));
        const glm::quat parentRotation = turn();
        const glm::vec3 shoulder(uniform(-0.2f, 0.2f), uniform(-0.1f, 0.2f), chance(0.5f) ? 0.0f : uniform(-0.1f, 0.1f));
        const float upperLength = uniform(0.2f, 0.45f), lowerLength = uniform(0.2f, 0.45f);
        const glm::quat upperTurn = chance(0.2f) ? glm::quat(1, 0, 0, 0) : turn();
        const glm::quat elbow = chance(0.2f) ? glm::quat(1, 0, 0, 0)
                                             : glm::angleAxis(glm::radians(uniform(-120, 120)), glm::vec3(1, 0, 0));
        const glm::quat wrist = chance(0.3f) ? glm::quat(1, 0, 0, 0) : turn();
        Engine engine;
        auto chain = [&](const char* name) {
            SceneObject& parent = engine.createObject(name);
            parent.transform().setPosition(parentPosition);
            parent.transform().setRotation(parentRotation);
            parent.transform().setLocalScale(parentScale);
            SceneObject& upper = engine.createObject("Upper", parented ? &parent.transform() : nullptr);
            SceneObject& lower = engine.createObject("Lower", &upper.transform());
            SceneObject& end = engine.createObject("End", &lower.transform());
            upper.transform().setLocalPosition(shoulder);
            upper.transform().setLocalRotation(upperTurn);
            lower.transform().setLocalPosition({0.0f, -upperLength, 0.0f});
            lower.transform().setLocalRotation(elbow);
            end.transform().setLocalPosition({0.0f, -lowerLength, 0.0f});
            end.transform().setLocalRotation(wrist);
            return std::array<Transform*, 3>{&upper.transform(), &lower.transform(), &end.transform()};
        };
        const auto posed = chain("Posed"), plain = chain("Plain");
        for (int pass = 0; pass < 3; ++pass) {
            const glm::vec3 from = plain[0]->position();
            // Up to 1.3 times the full length, so somewhat under a quarter of these goals are out
            // of reach and some fall close to the shoulder.
            const float reach = (upperLength + lowerLength) * uniform(0.0f, 1.3f);
            // One goal in twenty sits exactly on the end joint, where the solve should change
            // little and rounding differences would show. Goal, weights and hint are drawn once
            // per pass and passed to both solvers.
            const glm::vec3 goal = chance(0.05f) ? plain[2]->position() : from + reach * glm::normalize(turn() * glm::vec3(0, -1, 0));
            const glm::quat goalRotation = chance(0.05f) ? plain[2]->rotation() : turn();
            // Mostly full weight, otherwise anything from -0.2 to 1, so that weights at or below
            // zero take the skipping branch too.
            const float positionWeight = chance(0.7f) ? 1.0f : uniform(-0.2f, 1.0f);
            const float rotationWeight = chance(0.7f) ? 1.0f : uniform(-0.2f, 1.0f);
            const glm::vec3 hint = chance(0.5f) ? glm::vec3(0, 0, 1) : turn() * glm::vec3(0.3f, -0.5f, 1.0f);
            TwoBoneIk::solve(*posed[0], *posed[1], *posed[2], goal, goalRotation, positionWeight, rotationWeight, hint);
            solveThroughTransforms(*plain[0], *plain[1], *plain[2], goal, goalRotation, positionWeight, rotationWeight, hint);
            for (std::size_t k = 0; k < 3; ++k)
                if (!math::sameBits(posed[k]->localRotation(), plain[k]->localRotation())) {
                    ++mismatches;
                    ADD_FAILURE() << "chain " << chainIndex << ", pass " << pass << ", joint " << k;
                }
        }
        // The count is of joints, not chains. Each pass starts from the last pose, so one
        // difference tends to spread and would flood the output.
        if (mismatches > 10) break;  // enough to see the fault
    }
}

TEST(TwoBoneIkPoses, AChainThatIsNotLinkedIsLeftAsItIs) {
    Engine engine;
    SceneObject& upper = engine.createObject("Upper");
    // Without a parent link, turning the upper joint would not carry this one along, and the
    // solver's reckoning would not hold.
    SceneObject& lower = engine.createObject("Lower");  // not under the upper joint
    SceneObject& end = engine.createObject("End", &lower.transform());
    lower.transform().setLocalPosition({0, -0.3f, 0});
    end.transform().setLocalPosition({0, -0.25f, 0});
    const glm::quat goalRotation = glm::angleAxis(1.0f, glm::vec3(0, 1, 0));
    TwoBoneIk::solve(upper.transform(), lower.transform(), end.transform(), {0.2f, -0.2f, 0.2f}, goalRotation, 1.0f, 1.0f,
                     {0, 0, 1});
    // Both weights are 1, so a solver that went ahead would have turned something. Even the end
    // joint's rotation must be refused, as the chain is rejected as a whole.
    for (SceneObject* o : {&upper, &lower, &end}) EXPECT_EQ(o->transform().localRotation(), glm::quat(1, 0, 0, 0)) << o->name();
}

TEST(RiderSkeleton, TheRidersFileHasEveryBoneChainAndBody) {
    const RiderSkeleton& s = RiderSkeleton::standard();
    for (const char* bone : {"Hips", "Spine", "Chest", "Neck", "Head", "LeftUpperArm", "LeftForearm", "LeftHand",
                             "RightUpperArm", "RightForearm", "RightHand", "LeftThigh", "LeftShin", "LeftFoot",
                             "RightThigh", "RightShin", "RightFoot"})
        EXPECT_NE(s.findBone(bone), nullptr) << bone;
    for (Limb limb : {Limb::LeftHand, Limb::RightHand, Limb::LeftFoot, Limb::RightFoot}) EXPECT_NE(s.chain(limb), nullptr);
    EXPECT_GE(s.bodies.size(), 10u);
    // A tree of n bodies has exactly n - 1 joints; one fewer would leave a loose part, one more
    // would close a loop.
    EXPECT_EQ(s.joints.size(), s.bodies.size() - 1) << "the bodies form one tree";
    EXPECT_EQ(s.sensor.tag, "PlayerBody");
}

TEST(RiderSkeleton, ABadFileIsRefusedWithItsPlace) {
    struct Case {
        const char* text;
        const char* errorPart;
    };
    // Each text breaks one rule: a parent that was not declared, an offset of two numbers, an
    // unknown limb name, a chain whose joints are siblings. Links must run upper, lower, end. In
    // the last case the parser reads "n" at column 3 as a possible null and trips over the "o" at
    // column 4.
    const Case cases[] = {
        {R"({"bones": [{"name": "Hips", "offset": [0,0,0]}, {"name": "Arm", "parent": "Chest", "offset": [0,0,0]}],
             "chains": [], "bodies": [], "joints": []})",
         "bones[1].parent"},
        {R"({"bones": [{"name": "Hips", "offset": [0,0]}], "chains": [], "bodies": [], "joints": []})", "bones[0].offset"},
        {R"({"bones": [{"name": "Hips", "offset": [0,0,0]}], "chains": [],
             "bodies": [{"bone": "Hips", "radius": 0.2, "length": 0.1, "mass": 1}], "joints": []})",
         "bodies[0]"},
        {R"({"bones": [{"name": "Hips", "offset": [0,0,0]}], "chains": [{"limb": "Tail", "upper": "Hips", "lower": "Hips", "end": "Hips"}],
             "bodies": [], "joints": []})",
         "chains[0].limb"},
        {R"({"bones": [{"name": "Hips", "offset": [0,0,0]}, {"name": "Thigh", "parent": "Hips", "offset": [0,0,0]},
                       {"name": "Shin", "parent": "Hips", "offset": [0,0,0]}, {"name": "Foot", "parent": "Shin", "offset": [0,0,0]}],
             "chains": [{"limb": "LeftFoot", "upper": "Thigh", "lower": "Shin", "end": "Foot"}], "bodies": [], "joints": []})",
         "chains[0].lower: \"Shin\" is not a child of \"Thigh\""},
        {R"({"bones": [{"name": "Hips", "offset": [0,0,0]}, {"name": "Thigh", "parent": "Hips", "offset": [0,0,0]},
                       {"name": "Shin", "parent": "Thigh", "offset": [0,0,0]}, {"name": "Foot", "parent": "Thigh", "offset": [0,0,0]}],
             "chains": [{"limb": "LeftFoot", "upper": "Thigh", "lower": "Shin", "end": "Foot"}], "bodies": [], "joints": []})",
         "chains[0].end: \"Foot\" is not a child of \"Shin\""},
        {"{ not json", "line 1, column 4: syntax error"},
    };
    const std::string path = ::testing::TempDir() + "rider-skeleton-test.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorPart);
        // The temporary stream closes here, so load sees the finished text. Each round overwrites
        // the file of the one before.
        std::ofstream(path) << c.text;
        std::string error;
        EXPECT_FALSE(RiderSkeleton::load(path, error).has_value());
        // The message has to hold both the file's path and the place inside it, since the place
        // alone does not say which skeleton is at fault.
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
    std::remove(path.c_str());
}

// Pins the rider's right hand to a grip, as the motorcycle's rider animation does.
class GripHolder : public Component {
public:
    // Has to be set before the first frame, because onRigIk reads through it without a check.
    Ref<Transform> grip;
    int calls = 0;
    // Goals are given in world space and set afresh on each pass, so the hand follows the grip
    // when the bike moves. With both weights at 1 nothing of the animated hand pose remains.
    void onRigIk(Rig& rig) override {
        ++calls;
        rig.setGoalPositionWeight(Limb::RightHand, 1.0f);
        rig.setGoalRotationWeight(Limb::RightHand, 1.0f);
        rig.setGoalPosition(Limb::RightHand, grip->position());
        rig.setGoalRotation(Limb::RightHand, grip->rotation());
    }
};

class RiderRig : public RuntimeTest {
protected:
    RiderRig() {
        // Building the rider under the bike makes GripHolder's object an ancestor of the rig,
        // which is how the rig finds it without being told.
        rider = &RiderBuilder::build(engine, &bike.transform(), RiderSkeleton::standard(), {.player = true});
        rig = rider->get<Rig>();
        // World coordinates, close enough to the rider for the right arm to reach; the pinning
        // test allows one centimetre.
        grip.transform().setPosition({0.3f, 0.55f, 0.45f});
        grip.transform().setRotation(glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 0, 1)));
        holder.grip.reset(&grip.transform());
    }
    // Bike, holder and grip are made by these initializers, in this order, before the
    // constructor's body builds the rider and links the grip.
    SceneObject& bike = engine.createObject("Bike");
    GripHolder& holder = bike.add<GripHolder>();
    SceneObject& grip = engine.createObject("Grip", &bike.transform());
    SceneObject* rider = nullptr;
    Rig* rig = nullptr;
};

TEST_F(RiderRig, TheBuilderMakesTheSkeletonWithARigAndTagsThePlayersBody) {
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rider->transform().parent(), &bike.transform());
    Transform* hand = rig->bone("RightHand");
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->parent()->object().name(), "RightForearm");
    EXPECT_EQ(rig->bone("Spine")->object().tag(), "PlayerBody");
    EXPECT_EQ(rig->bone("RightHand")->object().tag(), "Untagged") << "the hand has no body of its own";

    // The physics comes from the caller, once a body and once a joint.
    std::vector<std::string> bodies, joints;
    // The builder makes bones and leaves physics to these two callbacks, so the lists show what a
    // caller would be asked to create.
    RiderBuilder::Options options;
    options.rootName = "AIRider";
    options.onBody = [&](SceneObject& bone, const RiderSkeleton::Body&) { bodies.push_back(bone.name()); };
    options.onJoint = [&](SceneObject& bone, SceneObject& connected, const RiderSkeleton::Joint&) {
        // The bone that owns the joint comes first and the body it hangs from second, hence
        // "LeftShin-LeftThigh" in the check below.
        joints.push_back(bone.name() + "-" + connected.name());
    };
    // No parent and no player flag: the rider stands at the top of the scene, and its spine must
    // lack the tag the player's spine carries.
    SceneObject& plain = RiderBuilder::build(engine, nullptr, RiderSkeleton::standard(), options);
    EXPECT_EQ(bodies.size(), RiderSkeleton::standard().bodies.size());
    ASSERT_EQ(joints.size(), RiderSkeleton::standard().joints.size());
    EXPECT_NE(std::find(joints.begin(), joints.end(), "LeftShin-LeftThigh"), joints.end());
    EXPECT_EQ(plain.transform().findChild("Hips/Spine")->object().tag(), "Untagged") << "not the player's";
}

TEST_F(RiderRig, GoalsSetInTheIkPassPinTheHand) {
    // Speed changes the animated pose under the hand, so the check below shows that the goal wins
    // over the animation.
    rig->setFloat("speed", 60.0f);
    engine.frame(kFrame);
    EXPECT_EQ(holder.calls, 1) << "a component on an ancestor of the rig is asked";
    Transform* hand = rig->bone("RightHand");
    EXPECT_LT(glm::distance(hand->position(), grip.transform().position()), 0.01f);
    // A quaternion and its negative are the same turn, so the sign of the dot product is dropped.
    // The limit of 0.9999 allows a difference of about 1.6 degrees.
    EXPECT_GT(std::abs(glm::dot(hand->rotation(), grip.transform().rotation())), 0.9999f) << "and turn it as the grip";

    rig->setEnabled(false);
    engine.frame(kFrame);
    EXPECT_EQ(holder.calls, 1) << "a disabled rig runs no IK pass";
}

// Counts the IK passes it is asked to join.
class IkCounter : public Component {
public:
    int calls = 0;
    void onRigIk(Rig&) override { ++calls; }
};

TEST_F(RiderRig, TheIkPassFollowsComponentsAndParentsThatChangeBetweenPasses) {
    // Lets the rig run one pass first. If it remembers whom to ask, the changes below have to
    // bring that memory up to date.
    engine.frame(kFrame);
    ASSERT_EQ(holder.calls, 1);

    IkCounter& added = bike.add<IkCounter>();  // on an ancestor, after the first pass
    SceneObject& elsewhere = engine.createObject("Elsewhere");
    IkCounter& listener = elsewhere.add<IkCounter>();
    // This object is not above the rig in the scene, so it would not be found by walking up the
    // parents and has to ask.
    rig->listen(listener);
    engine.frame(kFrame);
    EXPECT_EQ(added.calls, 1) << "a component added since the last pass";
    EXPECT_EQ(listener.calls, 1) << "a listener that asked since the last pass";
    rig->listen(listener);
    engine.frame(kFrame);
    EXPECT_EQ(listener.calls, 2) << "once a pass, however often it asked";
    EXPECT_EQ(added.calls, 2);

    added.setEnabled(false);
    // The rig must let go of a listener that no longer exists. The reference is dead from here on,
    // which is why its count is not read again.
    engine.destroy(listener);
    engine.frame(kFrame);
    EXPECT_EQ(added.calls, 2) << "a disabled component is left out";
    // One call for each of the four frames so far; the changes around it neither skipped nor
    // doubled the holder's call.
    EXPECT_EQ(holder.calls, 4);

    SceneObject& other = engine.createObject("OtherBike");
    IkCounter& otherAncestor = other.add<IkCounter>();
    // Moves the rider, rig included, under another bike. The set of ancestors changes although no
    // component was added or removed.
    rider->transform().setParent(&other.transform());
    engine.frame(kFrame);
    EXPECT_EQ(otherAncestor.calls, 1) << "the new parent's components";
    EXPECT_EQ(holder.calls, 4) << "and no longer the old one's";
}

// Pins every limb to its animated pose: by the rig's hold, or by reading the end bones as goals.
class PoseHolder : public Component {
public:
    // Selects which of the two ways this holder uses; the test builds one rider for each and
    // expects the same result.
    bool byTheRig = true;
    glm::vec3 rightHandAt{0.0f};  ///< the right hand's position goal, set after its hold
    void onRigIk(Rig& rig) override {
        for (std::size_t i = 0; i < kLimbCount; ++i) {
            const Limb limb = static_cast<Limb>(i);
            // One foot at half position weight and the other at 0.3 rotation weight make the
            // blending part of the comparison as well.
            rig.setGoalPositionWeight(limb, limb == Limb::LeftFoot ? 0.5f : 1.0f);
            rig.setGoalRotationWeight(limb, limb == Limb::RightFoot ? 0.3f : 1.0f);
            if (byTheRig) {
                rig.holdAnimatedPose(limb);
            } else {
                // Goals are set before the rig bends any limb, so the end bones still show the
                // animated pose at this point.
                const Transform* end = rig.bone(RiderSkeleton::standard().chain(limb)->end);
                rig.setGoalPosition(limb, end->position());
                rig.setGoalRotation(limb, end->rotation());
            }
        }
        // Must come after the loop. It replaces the held position of the right hand while the
        // rotation taken there stays in force, so one limb mixes both kinds of goal.
        rig.setGoalPosition(Limb::RightHand, rightHandAt);
    }
};

TEST_F(RiderRig, HoldingTheAnimatedPoseGivesTheBitsOfReadingTheEndBones) {
    // The fixture's own rider is not part of this comparison, so its grip holder is switched off.
    holder.setEnabled(false);
    std::array<Rig*, 2> rigs{};
    std::array<SceneObject*, 2> bikes{};
    std::array<PoseHolder*, 2> holders{};
    for (std::size_t k = 0; k < 2; ++k) {
        bikes[k] = &engine.createObject(k == 0 ? "HeldBike" : "ReadBike");
        holders[k] = &bikes[k]->add<PoseHolder>();
        holders[k]->byTheRig = k == 0;
        SceneObject& r = RiderBuilder::build(engine, &bikes[k]->transform(), RiderSkeleton::standard(), {});
        rigs[k] = r.get<Rig>();
        ASSERT_NE(rigs[k], nullptr);
    }
    const std::string bones[] = {"LeftUpperArm", "LeftForearm", "LeftHand", "RightUpperArm", "RightForearm", "RightHand",
                                 "LeftThigh", "LeftShin", "LeftFoot", "RightThigh", "RightShin", "RightFoot"};
    for (int frame = 0; frame < 12; ++frame) {
        SCOPED_TRACE(frame);
        const float t = static_cast<float>(frame);
        for (std::size_t k = 0; k < 2; ++k) {
            // Both bikes get the same place and turn each frame, so the world poses agree and any
            // difference comes from how the goals were taken.
            bikes[k]->transform().setPosition({3.0f * t, 0.1f * t, -40.0f + 2.5f * t});
            bikes[k]->transform().setRotation(glm::angleAxis(0.2f * t, glm::normalize(glm::vec3(0.1f, 1.0f, 0.2f))));
            // Runs from -20 at frame 0 through 8 at frame 2 to 134 at frame 11.
            rigs[k]->setFloat("speed", 14.0f * t - 20.0f);  // backing, standing, riding
            rigs[k]->setFloat("right", std::sin(t));
            // False at frames 4 and 9, which brings the airborne pose in as well.
            rigs[k]->setBool("grounded", frame % 5 != 4);
            // Worked out after the bike has been moved, so the goal belongs to this frame's
            // position and not the last one's.
            holders[k]->rightHandAt = bikes[k]->transform().toWorldPoint({0.3f, 0.9f, 0.4f});
        }
        engine.frame(kFrame);
        for (const std::string& name : bones)
            EXPECT_TRUE(math::sameBits(rigs[0]->bone(name)->localRotation(), rigs[1]->bone(name)->localRotation())) << name;
        for (std::size_t i = 0; i < kLimbCount; ++i) {
            // Comparing bones alone could miss a wrong goal hidden by a partial weight, so the
            // stored goals are checked too.
            const Rig::Goal &held = rigs[0]->goal(static_cast<Limb>(i)), &read = rigs[1]->goal(static_cast<Limb>(i));
            EXPECT_TRUE(math::sameBits(held.position, read.position) && math::sameBits(held.rotation, read.rotation))
                << "limb " << i << ": the goal kept is the pose taken";
        }
    }
}

TEST_F(RiderRig, TheParametersMoveTheProceduralPose) {
    holder.setEnabled(false);
    // Sets all three parameters each time, so a call does not inherit the one before, then runs a
    // single frame. The bike stands still, which makes the head positions comparable.
    auto headAfter = [&](float speed, float right, bool grounded) {
        rig->setFloat("speed", speed);
        rig->setFloat("right", right);
        rig->setBool("grounded", grounded);
        engine.frame(kFrame);
        return rig->bone("Head")->position();
    };
    const glm::vec3 still = headAfter(0, 0, true);
    const glm::vec3 fast = headAfter(120, 0, true);
    const glm::vec3 turning = headAfter(120, 1, true);
    const glm::vec3 flying = headAfter(120, 0, false);
    // Forward is +z and right is +x here. The lean and the airborne pose are compared with the
    // fast pose at the same speed of 120, so the crouch does not blur the result.
    EXPECT_GT(fast.z, still.z + 0.05f) << "crouches forward with speed";
    EXPECT_GT(turning.x, fast.x + 0.05f) << "leans into a right turn";
    EXPECT_LT(flying.z, fast.z) << "straightens up in the air";
}

class FadePanel : public RuntimeTest {
protected:
    // FadeIn has no start condition and plays when the panel is shown, while FadeOut waits for its
    // trigger. The panel is hidden last, so activating it in a test is what starts the first clip.
    FadePanel() {
        Log::setQuiet(true);
        canvas.add<Canvas>();
        panelWidget.alpha = 0.0f;
        RigClip in;
        in.name = "FadeIn";
        in.keys = {key(0.0f, 0.0f), key(0.5f, 1.0f)};
        RigEvent done;
        // Placed exactly on the last key, the hardest spot to get right: the event must fire as
        // the clip ends and must not be lost with it.
        done.time = 0.5f;
        done.call.target.reset(&probeObject);
        done.call.operation = "UiProbe.Hit";
        in.events = {done};
        RigClip out;
        out.name = "FadeOut";
        out.startOn = "respawnEnabled";
        out.keys = {key(0.0f, 1.0f), key(0.25f, 0.0f)};
        panelRig.clips = {in, out};
        panel.setActive(false);
    }
    static RigKey key(float t, float a) {
        RigKey k;
        k.time = t;
        k.alpha = a;
        return k;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
    SceneObject& probeObject = engine.createObject("GameManager");
    UiProbe& probe = probeObject.add<UiProbe>();
    SceneObject& canvas = engine.createObject("Canvas");
    SceneObject& panel = engine.createObject("FadePanel", &canvas.transform());
    Widget& panelWidget = panel.add<Widget>();
    Rig& panelRig = panel.add<Rig>();
};

TEST_F(FadePanel, ShowingThePanelFadesItInAndCallsTheEndEventOnce) {
    panel.setActive(true);
    frames(15);  // 0.25 s
    // Halfway through the half-second fade. One frame is worth 0.033 of alpha, more than the
    // tolerance, so a start one frame early or late would fail.
    EXPECT_NEAR(panelWidget.alpha, 0.5f, 0.02f);
    EXPECT_TRUE(probe.calls.empty());
    // 31 frames in all, one more than half a second needs, since thirty float steps need not add
    // up to exactly 0.5.
    frames(16);
    EXPECT_FLOAT_EQ(panelWidget.alpha, 1.0f);
    EXPECT_EQ(probe.calls, std::vector<std::string>{"Hit"});
    // A further second shows that the ended clip neither repeats nor fires its event again, and
    // that no clip counts as playing any longer.
    frames(60);
    EXPECT_EQ(probe.calls.size(), 1u);
    EXPECT_EQ(panelRig.playingClip(), "");
}

TEST_F(FadePanel, TheTriggerPlaysTheFadeOutAndIsUsedUp) {
    panel.setActive(true);
    // 40 frames are 0.67 s, so the fade in is over before the trigger is set.
    frames(40);
    panelRig.setTrigger("respawnEnabled");
    frames(1);
    EXPECT_EQ(panelRig.playingClip(), "FadeOut");
    // Starting the clip clears the trigger. Left set, it would start the fade out again as soon as
    // it ended.
    EXPECT_FALSE(panelRig.isTriggerSet("respawnEnabled"));
    // A third of a second, more than the clip's 0.25 s, so alpha has reached the last key.
    frames(20);
    EXPECT_FLOAT_EQ(panelWidget.alpha, 0.0f);

    // Alpha is 0 at this point. The trigger must still be taken with time stopped, and the jump to
    // 1 comes from FadeOut's first key; without passing time the fade goes no further, however
    // many frames run.
    engine.time().setTimeScale(0.0f);
    panelRig.setTrigger("respawnEnabled");
    frames(30);
    EXPECT_FLOAT_EQ(panelWidget.alpha, 1.0f) << "a clip started while the game is frozen holds its first key";
}

}  // namespace
}  // namespace rideout::testing
