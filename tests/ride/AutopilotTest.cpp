#include "ride/Autopilot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "support/TempDir.hpp"

namespace rideout {
namespace {

using Piece = AutopilotRoutes::Piece;
using Riding = Autopilot::Riding;

constexpr float kRadians = 0.0174532925f;

/// Heading of a compass yaw in degrees: 0 north (+z), 90 east (+x).
glm::vec2 heading(float yaw) { return {std::sin(yaw * kRadians), std::cos(yaw * kRadians)}; }

Riding at(glm::vec2 position, float yaw, float speed) {
    Riding r;
    r.position = position;
    r.heading = heading(yaw);
    r.speed = speed;
    return r;
}

// An autopilot on its own: no ride manager, no motorcycle; the test plays the motorcycle.
class AutopilotTest : public ::testing::Test {
protected:
    AutopilotTest() {
        Log::setQuiet(true);
        engine.prefs().open(dir.str());
        pilot = &engine.createObject("Autopilot").add<Autopilot>();
    }

    int nodeAt(glm::vec2 p) const {
        const auto& nodes = pilot->routes().nodes();
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (glm::distance(nodes[i].at, p) < 0.01f) return static_cast<int>(i);
        return -1;
    }

    testing::TempDir dir;
    Engine engine;
    Autopilot* pilot = nullptr;
};

TEST_F(AutopilotTest, SteersBackTowardTheLane) {
    // A straight avenue north along x = 0; the lane runs laneOffset to its right (east, +x).
    pilot->setRoutes(AutopilotRoutes({{{0, -300}, {0, 300}, 14}}));
    const float lane = pilot->laneOffset;
    struct Case {
        const char* name;
        glm::vec2 position;
        float yaw;
        bool left, right;
    };
    const std::vector<Case> cases{
        {"on the lane, facing along it", {lane, 0}, 0, false, false},
        {"left of the lane", {lane - 5, 0}, 0, false, true},
        {"right of the lane", {lane + 5, 0}, 0, true, false},
        {"on the lane, facing off to the left", {lane, 0}, -25, false, true},
        {"on the lane, facing off to the right", {lane, 0}, 25, true, false},
        {"riding south, west of its lane", {-lane - 5, 0}, 180, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pilot->setRoutes(pilot->routes());  // forget the place of the last case
        const auto controls = pilot->decide(at(c.position, c.yaw, 8.0f));
        EXPECT_EQ(controls.left, c.left);
        EXPECT_EQ(controls.right, c.right);
        EXPECT_FALSE(controls.left && controls.right);
        if (c.left) {
            EXPECT_LT(pilot->wantedSteer(), 0.0f);
        }
        if (c.right) {
            EXPECT_GT(pilot->wantedSteer(), 0.0f);
        }
    }
}

TEST_F(AutopilotTest, ALaneOffsetChangedMidRideMovesTheLaneAtOnce) {
    // The lane path is kept while the route stays the same: a new offset must still move it.
    pilot->setRoutes(AutopilotRoutes({{{0, -300}, {0, 300}, 14}}));
    const glm::vec2 p{pilot->laneOffset, 0};
    auto c = pilot->decide(at(p, 0, 8.0f));
    EXPECT_FALSE(c.left || c.right) << "on the lane";
    pilot->laneOffset += 5.0f;
    c = pilot->decide(at(p, 0, 8.0f));
    EXPECT_TRUE(c.right) << "the lane is now 5 m to the right";
    EXPECT_NEAR(pilot->offPath(), 5.0f, 1e-3f);
    pilot->laneOffset -= 5.0f;
    c = pilot->decide(at(p, 0, 8.0f));
    EXPECT_FALSE(c.left || c.right) << "back on the lane";
    EXPECT_NEAR(pilot->offPath(), 0.0f, 1e-3f);
}

TEST_F(AutopilotTest, StartsFromRestWithTheThrottleAndHoldsACruise) {
    pilot->setRoutes(AutopilotRoutes({{{0, -300}, {0, 300}, 14}}));
    const glm::vec2 lane{pilot->laneOffset, -200};
    auto c = pilot->decide(at(lane, 0, 0.0f));
    EXPECT_TRUE(c.forward);
    EXPECT_FALSE(c.back);
    c = pilot->decide(at(lane, 0, pilot->cruiseSpeed + 5.0f));
    EXPECT_FALSE(c.forward);
    EXPECT_TRUE(c.back);
    // Never back at a crawl: at rest the back button reverses instead of braking.
    pilot->cruiseSpeed = pilot->cornerSpeed = 0.1f;
    c = pilot->decide(at(lane, 0, 1.9f));
    EXPECT_FALSE(c.back);
}

// A vehicle in its path within its stopping reach: the throttle goes, the back button brakes
// while it rolls, and at a crawl (where the back button would reverse) the hand brake holds it.
TEST_F(AutopilotTest, StopsForAVehicleInItsWay) {
    pilot->setRoutes(AutopilotRoutes({{{0, -300}, {0, 300}, 14}}));
    const glm::vec2 lane{pilot->laneOffset, -200};
    struct Case {
        const char* name;
        float speed;
        bool vehicleAhead, forward, back, handBrake;
    };
    const std::vector<Case> cases{
        {"way clear, at rest", 0.0f, false, true, false, false},
        {"way clear, cruising", pilot->cruiseSpeed, false, false, false, false},
        {"vehicle ahead, cruising", pilot->cruiseSpeed, true, false, true, false},
        {"vehicle ahead, slowing", 3.0f, true, false, true, false},
        {"vehicle ahead, at a crawl", 1.5f, true, false, false, true},
        {"vehicle ahead, at rest", 0.0f, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Riding now = at(lane, 0, c.speed);
        now.vehicleAhead = c.vehicleAhead;
        const auto controls = pilot->decide(now);
        EXPECT_EQ(controls.forward, c.forward);
        EXPECT_EQ(controls.back, c.back);
        EXPECT_EQ(controls.handBrake, c.handBrake);
    }
}

TEST_F(AutopilotTest, TakesTheTurnAtACornerAndBrakesForIt) {
    // An avenue north that ends at the kerb of a street running east: a right-hand corner at (0, 0).
    pilot->setRoutes(AutopilotRoutes({{{0, -300}, {0, 7}, 14}, {{7, 0}, {300, 0}, 14}}));
    const int corner = nodeAt({0, 0}), east = nodeAt({300, 0});
    ASSERT_GE(corner, 0);
    ASSERT_GE(east, 0);
    const float lane = pilot->laneOffset;
    const float fast = pilot->cruiseSpeed;

    auto c = pilot->decide(at({lane, -250}, 0, fast));
    ASSERT_GE(pilot->route().size(), 3u);
    EXPECT_EQ(pilot->route()[1], corner);
    EXPECT_EQ(pilot->route()[2], east);  // the only way on
    EXPECT_FALSE(c.back) << "far from the corner, cruising";

    c = pilot->decide(at({lane, -30}, 0, fast));
    EXPECT_TRUE(c.back) << "brakes for the corner";
    EXPECT_LT(pilot->plannedSpeed(), fast);

    c = pilot->decide(at({lane, -6}, 0, pilot->cornerSpeed));
    EXPECT_TRUE(c.right) << "turns into the street";
    EXPECT_GT(pilot->aim().x, lane + 1.0f);

    // Round the corner and heading east, the corner is behind: the street's far end is ahead.
    pilot->decide(at({20, -lane}, 90, pilot->cornerSpeed));
    EXPECT_EQ(pilot->route()[0], corner);
    EXPECT_EQ(pilot->route()[1], east);
}

TEST_F(AutopilotTest, AtAJunctionGoesOnAnyWayButBackStraightOnLikeliest) {
    // A crossing of two long streets; its arms end far away.
    pilot->setRoutes(AutopilotRoutes({{{0, -300}, {0, 300}, 14}, {{-300, 0}, {300, 0}, 14}}));
    const int south = nodeAt({0, -300}), north = nodeAt({0, 300}), west = nodeAt({-300, 0}), east = nodeAt({300, 0});
    std::map<int, int> chosen;
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        engine.random().reseed(seed);
        pilot->setRoutes(pilot->routes());
        pilot->decide(at({pilot->laneOffset, -100}, 0, 10.0f));
        ASSERT_GE(pilot->route().size(), 3u);
        ASSERT_EQ(pilot->route()[0], south);
        ++chosen[pilot->route()[2]];
    }
    EXPECT_EQ(chosen.count(south), 0u) << "never turns back at a junction";
    EXPECT_GT(chosen[west], 30);
    EXPECT_GT(chosen[east], 30);
    EXPECT_GT(chosen[north], chosen[west]);
    EXPECT_GT(chosen[north], chosen[east]);
}

TEST_F(AutopilotTest, TheSameSeedChoosesTheSameRoute) {
    const std::vector<Piece> grid{{{0, -5}, {0, 205}, 10},   {{100, -5}, {100, 205}, 10}, {{200, -5}, {200, 205}, 10},
                                  {{5, 0}, {95, 0}, 10},     {{105, 0}, {195, 0}, 10},    {{5, 100}, {95, 100}, 10},
                                  {{105, 100}, {195, 100}, 10}, {{5, 200}, {95, 200}, 10}, {{105, 200}, {195, 200}, 10}};
    auto walk = [&](std::uint64_t seed) {
        engine.random().reseed(seed);
        pilot->setRoutes(AutopilotRoutes(grid));
        std::vector<int> visited;
        glm::vec2 p{100 + pilot->laneOffset, 30};
        float yaw = 0;
        for (int leg = 0; leg < 12; ++leg) {
            pilot->decide(at(p, yaw, 5.0f));
            const auto& r = pilot->route();
            visited.push_back(r[1]);
            // Jump the stand-in just past the node ahead, facing on along the route.
            const glm::vec2 a = pilot->routes().node(r[1]).at, b = pilot->routes().node(r[2]).at;
            const glm::vec2 d = glm::normalize(b - a);
            p = a + d * 10.0f + glm::vec2(d.y, -d.x) * pilot->laneOffset;
            yaw = std::atan2(d.x, d.y) / kRadians;
        }
        return visited;
    };
    const auto first = walk(7);
    EXPECT_EQ(walk(7), first);
    bool differs = false;
    for (std::uint64_t seed = 8; seed < 20 && !differs; ++seed) differs = walk(seed) != first;
    EXPECT_TRUE(differs) << "the seed should matter";
}

TEST_F(AutopilotTest, TurnsRoundAtADeadEnd) {
    pilot->setRoutes(AutopilotRoutes({{{0, -300}, {0, 300}, 14}}));
    const int south = nodeAt({0, -300}), north = nodeAt({0, 300});
    pilot->decide(at({pilot->laneOffset, 0}, 0, 10.0f));
    ASSERT_GE(pilot->route().size(), 3u);
    EXPECT_EQ(pilot->route()[1], north);
    EXPECT_EQ(pilot->route()[2], south);
}

TEST_F(AutopilotTest, SaysWhatIsMissingWhenThereIsNothingToRide) {
    engine.frame(1.0f / 60);
    engine.frame(1.0f / 60);
    EXPECT_EQ(pilot->problem(), "the scene has no GameManager");
}

}  // namespace
}  // namespace rideout
