// The lane network at run time: node labels and modes, lane start, the junction's signal cycle.
#include <gtest/gtest.h>

#include "platform/debug/DebugDraw.hpp"
#include "traffic/TrafficFixture.hpp"

namespace rideout {
namespace {

using testing::TrafficFixture;

// Builds small lanes between junctions and checks what their nodes hold once created, then runs a
// signalled junction frame by frame. Objects are wired between begin() and end(), so that labels
// and modes are worked out from the finished links; frames() afterwards runs lane start and the
// signal cycle. Nodes are numbered from 1. The signal tests share one builder that keeps its
// lanes, so the stop flags on their last nodes can be read back after each frame.
class LaneNetworkTest : public TrafficFixture {};

TEST_F(LaneNetworkTest, NodesAreLabelledByWhetherTheirNextLinkIsAJunction) {
    begin();
    SceneObject& a = junction("A", {0, 0, 0});
    SceneObject& b = junction("B", {0, 0, 100});
    SceneObject& three = lane("Three", line({0, 0, 10}, {0, 0, 90}, 3), &a, &b);
    SceneObject& single = lane("Single", {{50, 0, 0}}, &a, &b);
    end();
    EXPECT_EQ(node(three, 1).current, "before");
    EXPECT_EQ(node(three, 2).current, "before");
    EXPECT_EQ(node(three, 3).current, "next");
    EXPECT_EQ(node(single, 1).current, "next") << "a lane of one node ends at a junction";
}

// A mode is set on one or two nodes and expected on four. In the third case node 2 holds 1, node 1
// takes it over, and after lane start nodes 3 and 4 have it too.
TEST_F(LaneNetworkTest, LaneModesAfterCreationAndLaneStart) {
    struct Case {
        const char* what;
        int exitMode;      ///< 0: the lane's first node is no junction exit
        int designerMode;  ///< written on node 2 before creation
        int expected;      ///< on every node after lane start
    };
    const Case cases[] = {
        {"exit of a centre-mode way gives the whole lane mode 2", 2, 1, 2},
        {"exit of a side-mode way gives the whole lane mode 1", 1, 2, 1},
        {"no exit: the first node inherits its neighbour's mode", 0, 1, 1},
        {"no exit and no mode: the lane stays 0", 0, 0, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the cases at x = 0, 30, 60 and 90, because nothing in the loop removes the networks
        // of earlier turns.
        const float x = 30.0f * static_cast<float>(n++);
        begin();
        SceneObject& j = junction("J", {x, 0, 0});
        SceneObject& k = junction("K", {x, 0, 60});
        SceneObject& path = lane("Lane", line({x, 0, 10}, {x, 0, 50}, 4), &j, &k);
        node(path, 2).mode = c.designerMode;
        if (c.exitMode != 0) {
            VehicleWays& ways = *j.get<VehicleWays>();
            // Node 1 becomes the junction's exit, and its mode outranks the designer's: in the
            // first case 2 on node 1 beats 1 on node 2.
            ways.way2.reset(&nodeObject(path, 1));
            ways.way2Mode = c.exitMode;
        }
        end();
        frames(1);
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(node(path, i).mode, c.expected) << "node " << i;
        EXPECT_EQ(path.get<VehiclePath>()->fristNode.get(), &nodeObject(path, 1));
    }
}

// The count says one way, yet the third slot is filled. Its mode must reach node 3 by the end of
// creation, without a frame being run.
TEST_F(LaneNetworkTest, AnExitBeyondWaysStillGetsItsMode) {
    begin();
    SceneObject& j = junction("J", {0, 0, 0});
    SceneObject& path = lane("Lane", line({0, 0, 10}, {0, 0, 40}, 3), &j, &j);
    VehicleWays& ways = *j.get<VehicleWays>();
    ways.ways = 1;
    ways.way3.reset(&nodeObject(path, 3));
    ways.way3Mode = 2;
    end();
    EXPECT_EQ(node(path, 3).mode, 2);
}

TEST_F(LaneNetworkTest, NodesAreDrawnByTheirStateAndLinks) {
    begin();
    SceneObject& j = junction("J", {0, 0, 0});
    SceneObject& k = junction("K", {0, 0, 60});
    SceneObject& path = lane("Lane", line({0, 0, 10}, {0, 0, 50}, 4), &j, &k);
    end();
    // Changed after end(), when the links exist. Nodes 1 and 2 stay as built, so their different
    // colours come from their places in the lane.
    node(path, 3).stop = true;
    node(path, 4).way_next.reset();
    const glm::vec4 red{1, 0, 0, 1}, green{0, 1, 0, 1}, yellow{1, 1, 0, 1};
    const std::pair<int, glm::vec4> cases[] = {{1, green}, {2, yellow}, {3, red}, {4, red}};
    for (const auto& [number, colour] : cases) {
        // A fresh recorder for each node keeps the shape count at one.
        DebugDraw draw;
        node(path, number).onDebugDraw(draw);
        ASSERT_EQ(draw.shapes().size(), 1u);
        EXPECT_EQ(draw.shapes()[0].colour, colour) << "node " << number;
        EXPECT_EQ(draw.shapes()[0].b, glm::vec3(0.5f)) << "a cube of edge 0.5";
    }
}

// A signalled junction with one stop node in each of groups 1 and 2, and optionally 3.
class SignalCycleTest : public TrafficFixture {
protected:
    // Call it once per test, since a second call would overwrite the kept lanes. Three lanes are
    // built either way; without the third group, the last lane's stop node belongs to no phase.
    VehicleWays& signalled(bool thirdGroup, float phase) {
        begin();
        SceneObject& j = junction("J", {0, 0, 0});
        SceneObject& k = junction("K", {0, 0, 200});
        for (int g = 0; g < 3; ++g)
            lanes[g] = &lane("Lane" + std::to_string(g), line({20.0f * g, 0, 10}, {20.0f * g, 0, 190}, 3), &k, &j);
        VehicleWays& ways = *j.get<VehicleWays>();
        ways.traffic = true;
        ways.TrafficTime = phase;
        ways.TrafficWays1 = {&nodeObject(*lanes[0], 3)};
        ways.TrafficWays2 = {&nodeObject(*lanes[1], 3)};
        if (thirdGroup) ways.TrafficWays3 = {&nodeObject(*lanes[2], 3)};
        end();
        return ways;
    }
    bool stopped(int group) { return node(*lanes[group - 1], 3).stop; }

    /// The phases seen over `count` frames, each change once.
    std::vector<int> phases(VehicleWays& ways, int count) {
        // Starts with the phase before the first frame, so the result has one entry more than the
        // changes seen.
        std::vector<int> seen{ways.TrafficNumber};
        for (int i = 0; i < count; ++i) {
            frames(1);
            if (ways.TrafficNumber != seen.back()) seen.push_back(ways.TrafficNumber);
        }
        return seen;
    }
    SceneObject* lanes[3] = {};
};

TEST_F(SignalCycleTest, PhasesCycleThroughTheGroupsInUse) {
    // 200 frames at 1/60 s are about 3.3 s: six changes at 0.5 s each fit, a seventh at 3.5 s does
    // not, which gives seven entries.
    EXPECT_EQ(phases(signalled(false, 0.5f), 200), (std::vector<int>{1, 2, 1, 2, 1, 2, 1}));
}

TEST_F(SignalCycleTest, AThirdGroupJoinsTheCycle) {
    EXPECT_EQ(phases(signalled(true, 0.5f), 200), (std::vector<int>{1, 2, 3, 1, 2, 3, 1}));
}

// Records each frame itself, as phases() merges equal neighbours and would hide a frame that
// failed to advance.
TEST_F(SignalCycleTest, APhaseOfZeroSecondsAdvancesEveryFrame) {
    VehicleWays& ways = signalled(true, 0.0f);
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        frames(1);
        seen.push_back(ways.TrafficNumber);
    }
    EXPECT_EQ(seen.size(), 6u);
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], seen[i - 1] % 3 + 1) << "frame " << i;
}

TEST_F(SignalCycleTest, OnlyTheCurrentGroupIsClearAndTheJunctionsStopHoldsAll) {
    // Ten seconds a phase keeps group 1 current through the three frames run here.
    VehicleWays& ways = signalled(true, 10.0f);
    frames(1);
    ASSERT_EQ(ways.TrafficNumber, 1);
    EXPECT_FALSE(stopped(1));
    EXPECT_TRUE(stopped(2));
    EXPECT_TRUE(stopped(3));

    ways.stop = true;
    frames(1);
    EXPECT_TRUE(stopped(1) && stopped(2) && stopped(3));
    ways.stop = false;
    frames(1);
    EXPECT_FALSE(stopped(1));
    EXPECT_TRUE(stopped(2) && stopped(3));
}

TEST_F(SignalCycleTest, TheCyclePausesWhileTimeStandsStill) {
    VehicleWays& ways = signalled(false, 1.0f);
    frames(30);
    const float left = ways.TrafficTimer;
    engine.time().setTimeScale(0.0f);
    // At normal speed these would be 10 s, enough for ten phases.
    frames(600);
    EXPECT_EQ(ways.TrafficNumber, 1);
    EXPECT_FLOAT_EQ(ways.TrafficTimer, left);
    engine.time().setTimeScale(1.0f);
    // About half of the 1 s phase was used before the pause. These 0.67 s finish it but not the
    // next, so the number is 2.
    frames(40);
    EXPECT_EQ(ways.TrafficNumber, 2);
}

TEST_F(SignalCycleTest, AJunctionWithoutTrafficLeavesTheFlagsAlone) {
    VehicleWays& ways = signalled(false, 0.5f);
    ways.traffic = false;
    // One flag up and one down, so that an overwrite in either direction would show within the 120
    // frames, which span four phases.
    node(*lanes[0], 3).stop = true;
    node(*lanes[1], 3).stop = false;
    frames(120);
    EXPECT_TRUE(stopped(1));
    EXPECT_FALSE(stopped(2));
}

}  // namespace
}  // namespace rideout
