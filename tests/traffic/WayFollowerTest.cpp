// The waypoint follower on its own: a plain follower walking a small network, driven by hand.
#include "traffic/WayFollower.hpp"

#include <gtest/gtest.h>

#include <set>

#include "platform/math/Euler.hpp"
#include "traffic/TrafficFixture.hpp"

namespace rideout {
namespace {

using testing::TrafficFixture;

// Drives a WayFollower by hand over small networks. Each test lays junctions and lanes between
// begin() and end(), sets the follower's points and flags directly, calls one of its steps and
// reads back the fields it changed. Two references carry the state from step to step:
// currentPoint, the point last reached, and next_point, the one aimed at; wayPoint2 holds the
// point come from. The junction tests share the fixture's follower through crossing() and
// choose(), while tests of single cases build a fresh one so that nothing leaks between cases.
// Draws come from the engine's random source, so tests of chance repeat them and check the set or
// spread of outcomes.
class WayFollowerTest : public TrafficFixture {
protected:
    WayFollowerTest() { car = &engine.createObject("Car"); }

    /// A junction at the origin with a lane "Back" (nodes 1…3, south of it, node 3 next to it) and
    /// up to four exit lanes; the car stands on the junction facing north, having come from Back.
    VehicleWays& crossing(const std::vector<glm::vec3>& exitAt, int ways) {
        // `ways` is passed apart from the exits, so a test can announce more ways than there are
        // lanes. exitAt may hold four positions at most, one for each slot below.
        begin();
        SceneObject& j = junction("J", {0, 0, 0});
        SceneObject& far = junction("Far", {0, 0, -500});
        back = &lane("Back", line({0, 0, -40}, {0, 0, -10}, 3), &far, &j);
        VehicleWays& w = *j.get<VehicleWays>();
        w.ways = ways;
        Ref<SceneObject>* slots[] = {&w.way1, &w.way2, &w.way3, &w.way4};
        for (std::size_t i = 0; i < exitAt.size(); ++i) {
            // The second node lies at twice the first one's offset, so each exit lane runs
            // straight away from the junction and its node 1 is the near end, where a vehicle
            // enters.
            SceneObject& exitLane = lane("Exit" + std::to_string(i), {exitAt[i], exitAt[i] * 2.0f}, &j, &far);
            slots[i]->reset(&nodeObject(exitLane, 1));
        }
        end();
        // The state of a vehicle that has just arrived: the junction is both reached and still
        // aimed at, and wayPoint2 names the node it came from, which is what marks an exit as the
        // way back.
        follower.currentPoint.reset(&j);
        follower.next_point.reset(&j);
        follower.wayPoint2.reset(&nodeObject(*back, 3));
        follower.minSideLength = 4.5f;
        follower.maxSideLength = 5.0f;
        return w;
    }
    // One draw on its own, without the arrival check of followWays. It passes w.ways rather than
    // the number of lanes, and since the random source runs on, calls in a loop give different
    // draws.
    SceneObject* choose(VehicleWays& w) {
        follower.wayActive = false;
        return follower.chooseExit(&w.object(), w.ways, car->transform(), engine.random());
    }

    SceneObject* car = nullptr;
    // Null until crossing() has run; tests that lay their own lanes leave it unset.
    SceneObject* back = nullptr;
    WayFollower follower;
};

// Both limits are exclusive: exactly 4.0 m from the junction or 5.0 m from the node is not yet an
// arrival. The values between tell the two apart: 4.5 m would do for a node but not for this
// junction, and 4.0 m does for the node though the junction refuses it.
TEST_F(WayFollowerTest, ArrivalRadiusIsTheJunctionsStopDistanceOrTheNodeDistance) {
    struct Case {
        bool toJunction;
        float distance;
        bool arrives;
    };
    const Case cases[] = {
        {true, 3.9f, true}, {true, 4.0f, false}, {true, 4.5f, false},
        {false, 4.9f, true}, {false, 5.0f, false}, {false, 4.0f, true},
    };
    begin();
    SceneObject& j = junction("J", {0, 0, 100});
    j.get<VehicleWays>()->stopDistance = 4.0f;
    SceneObject& path = lane("Lane", line({0, 0, 0}, {0, 0, 90}, 4), &j, &j);
    end();
    SceneObject& front = engine.createObject("HitFront");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.toJunction ? "junction " : "node ") << c.distance);
        WayFollower f;
        f.hitFront.reset(&front);
        SceneObject& target = c.toJunction ? j : nodeObject(path, 2);
        f.next_point.reset(&target);
        // The car itself stands far off: arrivals are measured from hitFront.
        car->transform().setPosition(target.transform().position() + glm::vec3(0, 0, -50));
        // Set off sideways, so the distance to the target is exactly c.distance.
        front.transform().setPosition(target.transform().position() + glm::vec3(c.distance, 0, 0));
        f.followWays(car->transform(), engine.random());
        EXPECT_EQ(f.currentPoint.get() == &target, c.arrives);
    }
}

// A stop node halts a follower whose label differs from the node's own: "next" halts "before" and
// the reverse. Equal labels pass, and so does a follower with no label yet.
TEST_F(WayFollowerTest, AStopNodeHaltsOnlyTheDirectionItFaces) {
    struct Case {
        const char* current;  ///< the node's label
        const char* myStatue;
        bool halts;
    };
    const Case cases[] = {
        {"next", "before", true}, {"next", "next", false},  {"before", "next", true},
        {"before", "before", false}, {"next", "", false}, {"before", "", false},
    };
    begin();
    SceneObject& j = junction("J", {0, 0, 100});
    SceneObject& path = lane("Lane", line({0, 0, 0}, {0, 0, 90}, 3), &j, &j);
    end();
    VehicleWay& n = node(path, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.current << " / " << c.myStatue);
        // With stop off, no pairing of labels may brake, so each case is also its own
        // counter-check.
        for (bool stop : {true, false}) {
            WayFollower f;
            // Starting on the node with no next_point makes followWays pick the next one in the
            // same call, which shows that a halt doesn't keep the follower from choosing its aim.
            f.currentPoint.reset(&n.object());
            f.wayMove = WayMove::Right;
            f.myStatue = c.myStatue;
            n.current = c.current;
            n.stop = stop;
            f.followWays(car->transform(), engine.random());
            const bool halted = stop && c.halts;
            EXPECT_EQ(f.brake, halted) << "stop " << stop;
            EXPECT_EQ(f.pointspeed, halted ? 0.0f : 10.0f) << "stop " << stop;
            EXPECT_EQ(f.next_point.get(), &nodeObject(path, 3)) << "the next node is aimed at all the same";
        }
    }
}

// The four nodes stand at z 0, 10, 20 and 30, and the junction at 33 reaches back to z 24, so
// every front position tried here is already inside its reach.
TEST_F(WayFollowerTest, HeldAtARedNodeItTakesNoArrivalUntilGreen) {
    // The stop node stands 3 m before the junction, whose reach is 9 m: a vehicle that comes to
    // rest just past the node, or is pushed on, has its front inside the junction's reach.
    begin();
    SceneObject& j = junction("J", {0, 0, 33});
    j.get<VehicleWays>()->stopDistance = 9.0f;
    SceneObject& path = lane("Lane", line({0, 0, 0}, {0, 0, 30}, 4), nullptr, &j);
    end();
    VehicleWay& red = node(path, 4);
    red.current = "next";
    SceneObject& front = engine.createObject("HitFront");
    // One follower goes through all the positions. The first pass arrives at the red node, 4 m
    // away, and turns the aim to the junction; the later ones start with that aim and must still
    // not arrive.
    WayFollower f;
    f.hitFront.reset(&front);
    f.wayMove = WayMove::Right;
    f.myStatue = "before";
    f.next_point.reset(&red.object());
    for (const float z : {26.0f, 29.0f, 31.0f, 35.0f}) {
        SCOPED_TRACE(::testing::Message() << "front at z " << z);
        red.stop = true;
        front.transform().setPosition({0, 0, z});
        // Cleared before each call, so a true value afterwards comes from this call and not from
        // the last pass.
        f.brake = false;
        f.followWays(car->transform(), engine.random());
        EXPECT_EQ(f.currentPoint.get(), &red.object());
        EXPECT_EQ(f.next_point.get(), &j);
        EXPECT_TRUE(f.brake);
        EXPECT_EQ(f.pointspeed, 0.0f);
    }
    // The front hasn't moved since the last pass, so the change of stop alone lets the arrival
    // through.
    red.stop = false;
    f.brake = false;
    f.followWays(car->transform(), engine.random());
    EXPECT_EQ(f.currentPoint.get(), &j) << "green: the junction, 2 m ahead, is reached";
    EXPECT_FALSE(f.brake);
}

// Right counts the nodes up and Left counts them down. Center has no neighbour, which leaves both
// next_point and wayPoint2 null; in each case waysActive is cleared.
TEST_F(WayFollowerTest, OnALaneTheNextPointIsTheNeighbourInTheWayMoveDirection) {
    begin();
    SceneObject& j = junction("J", {0, 0, 100});
    SceneObject& path = lane("Lane", line({0, 0, 0}, {0, 0, 90}, 3), &j, &j);
    end();
    const std::pair<WayMove, SceneObject*> cases[] = {
        {WayMove::Right, &nodeObject(path, 3)}, {WayMove::Left, &nodeObject(path, 1)}, {WayMove::Center, nullptr}};
    for (const auto& [move, expected] : cases) {
        WayFollower f;
        f.wayMove = move;
        f.waysActive = true;
        f.currentPoint.reset(&nodeObject(path, 2));
        f.followWays(car->transform(), engine.random());
        EXPECT_EQ(f.next_point.get(), expected);
        EXPECT_EQ(f.wayPoint2.get(), expected ? &nodeObject(path, 2) : nullptr);
        EXPECT_FALSE(f.waysActive);
    }
}

// With a single way the refusal of the way back gives in, or a dead end would leave no exit.
// Entering at the highest node means walking the numbers downward, hence Left.
TEST_F(WayFollowerTest, AJunctionOfOneWayTakesItEvenWhenItIsTheWayBack) {
    begin();
    SceneObject& j = junction("J", {0, 0, 0});
    SceneObject& path = lane("Lane", line({0, 0, -30}, {0, 0, -10}, 3), &j, &j);
    end();
    j.get<VehicleWays>()->way1.reset(&nodeObject(path, 3));
    follower.currentPoint.reset(&j);
    follower.wayPoint2.reset(&nodeObject(path, 3));
    EXPECT_EQ(follower.chooseExit(&j, 1, car->transform(), engine.random()), &nodeObject(path, 3));
    EXPECT_EQ(follower.waysRandom, 1);
    EXPECT_EQ(follower.wayMove, WayMove::Left) << "entered at node 3, its last";
}

TEST_F(WayFollowerTest, TheWayBackIsRefused) {
    VehicleWays& w = crossing({{20, 0, 0}, {25, 0, 5}}, 2);
    // The same node that crossing() put in wayPoint2, so way 1 is now the way back and only way 2
    // may come out.
    w.way1.reset(&nodeObject(*back, 3));  // exit 1 is the lane the car came from
    for (int i = 0; i < 50; ++i) {
        SceneObject* exit = choose(w);
        ASSERT_EQ(exit, w.way2.get());
    }
}

// Only the sideways distance counts, with the limit between 9.5 and 10.5 m to the left: 9.5 m is
// accepted even 30 m behind the car, and 10.5 m is refused even 20 m ahead. No distance to the
// right is refused here.
TEST_F(WayFollowerTest, ExitsFarToTheLeftAreRefused) {
    struct Case {
        glm::vec3 at;  ///< the car faces north at the origin: its left is −x
        bool accepted;
    };
    const Case cases[] = {
        {{-12, 0, 0}, false}, {{-10.5f, 0, 20}, false}, {{-8, 0, 0}, true},
        {{0, 0, 30}, true},   {{40, 0, 0}, true},       {{-9.5f, 0, -30}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "exit at (" << c.at.x << ", " << c.at.z << ")");
        // The other exit lies 12 m left, so only the case's exit can be accepted.
        VehicleWays& w = crossing({c.at, {-12, 0, 5}}, 2);
        // One draw can't tell an accepted exit from a last resort, so the exits taken are gathered
        // over 40 draws: an accepted one stands alone, while two refused ones both turn up.
        std::set<int> taken;
        for (int i = 0; i < 40; ++i) {
            SceneObject* exit = choose(w);
            taken.insert(exit == w.way1.get() ? 1 : 2);
        }
        if (c.accepted) EXPECT_EQ(taken, std::set<int>{1});
        else EXPECT_EQ(taken, (std::set<int>{1, 2})) << "neither accepted: the last of the draws stands";
    }
}

// Six ways are announced but only four slots exist, so a draw of 5 or 6 finds no exit and the
// junction itself is returned.
TEST_F(WayFollowerTest, WaysAboveFourCanLeaveTheJunctionAsTheTarget) {
    // Every exit lies far to the left, so no draw is accepted and the last one stands.
    VehicleWays& w = crossing({{-20, 0, 0}, {-20, 0, 5}, {-20, 0, 10}, {-20, 0, 15}}, 6);
    std::set<bool> outcomes;
    for (int i = 0; i < 60; ++i) {
        SceneObject* exit = choose(w);
        EXPECT_EQ(exit == &w.object(), follower.waysRandom > 4);
        outcomes.insert(exit == &w.object());
    }
    EXPECT_EQ(outcomes.size(), 2u) << "both a real exit and the junction itself came up";
}

// Entry at node 1 gives Right and "before", entry at the last node Left and "next". With twelve
// nodes the number in the name has two digits and must be read whole.
TEST_F(WayFollowerTest, EnteringALaneSetsDirectionAndLabelFromTheEntryNode) {
    begin();
    SceneObject& j = junction("J", {0, 0, 0});
    SceneObject& far = junction("Far", {0, 0, 500});
    SceneObject& north = lane("North", line({0, 0, 10}, {0, 0, 120}, 12), &j, &far);
    SceneObject& south = lane("South", line({0, 0, -120}, {0, 0, -10}, 12), &far, &j);
    end();
    struct Case {
        SceneObject* entry;
        WayMove move;
        const char* label;
    };
    const Case cases[] = {{&nodeObject(north, 1), WayMove::Right, "before"},
                          {&nodeObject(south, 12), WayMove::Left, "next"}};
    VehicleWays& w = *j.get<VehicleWays>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry->name());
        w.way1.reset(c.entry);
        follower.currentPoint.reset(&j);
        EXPECT_EQ(follower.chooseExit(&j, 1, car->transform(), engine.random()), c.entry);
        EXPECT_EQ(follower.wayMove, c.move);
        EXPECT_EQ(follower.myStatue, c.label);
        EXPECT_FALSE(follower.wayActive);
    }
}

// Mode 1 draws from the follower's own range, 4.5 to 5 m as crossing() sets it; mode 2 keeps
// within half a metre of the centre line whatever that range is.
TEST_F(WayFollowerTest, TheSideOffsetFollowsTheExitsMode) {
    VehicleWays& w = crossing({{0, 0, 20}}, 1);
    for (const auto& [mode, lo, hi] : {std::tuple{1, 4.5f, 5.0f}, std::tuple{2, -0.5f, 0.5f}}) {
        w.way1Mode = mode;
        float least = 1e9f, most = -1e9f;
        for (int i = 0; i < 200; ++i) {
            choose(w);
            least = std::min(least, follower.sideLength);
            most = std::max(most, follower.sideLength);
        }
        EXPECT_GE(least, lo) << "mode " << mode;
        EXPECT_LE(most, hi) << "mode " << mode;
        // The bounds alone would pass for a constant. The draws must cover over 80 % of the range:
        // more than 0.4 m in mode 1 and 0.8 m in mode 2.
        EXPECT_GT(most - least, (hi - lo) * 0.8f) << "mode " << mode << ": spread over the range";
    }
}

TEST_F(WayFollowerTest, ReachingAJunctionChoosesOnceUntilTheExitIsReached) {
    VehicleWays& w = crossing({{0, 0, 20}, {30, 0, 0}}, 2);
    follower.currentPoint.reset(&nodeObject(*back, 3));
    follower.next_point.reset(&w.object());
    follower.wayMove = WayMove::Right;
    SceneObject& front = engine.createObject("Front");
    follower.hitFront.reset(&front);
    front.transform().setPosition({0, 0, -3});  // within the junction's 4 m
    follower.followWays(car->transform(), engine.random());
    ASSERT_EQ(follower.currentPoint.get(), &w.object());
    SceneObject* chosen = follower.next_point.get();
    ASSERT_TRUE(chosen == w.way1.get() || chosen == w.way2.get());
    EXPECT_TRUE(follower.waysActive);
    // The front stays at z −3, at least 23 m from either exit, so no arrival can occur and a
    // changed target could only come from a second draw.
    for (int i = 0; i < 20; ++i) follower.followWays(car->transform(), engine.random());
    EXPECT_EQ(follower.next_point.get(), chosen) << "no new draw while leaving the junction";
}

// Start 0 goes Right near the centre line; 1 and 2 go Left and Right within the registry's range.
// Any other value, such as 7, leaves Center and the side offset as it was, here 9.
TEST_F(WayFollowerTest, StartUpTakesTheRegistryRangeAndTheStartDirection) {
    registry->AIVehicle.minSideLength = 3.0f;
    registry->AIVehicle.maxSideLength = 3.5f;
    struct Case {
        int randomStart;
        WayMove move;
        float lo, hi;
    };
    const Case cases[] = {{0, WayMove::Right, -0.5f, 0.5f}, {1, WayMove::Left, 3.0f, 3.5f},
                          {2, WayMove::Right, 3.0f, 3.5f}, {7, WayMove::Center, 9.0f, 9.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.randomStart);
        WayFollower f;
        f.randomStart = c.randomStart;
        f.sideLength = 9.0f;
        f.startFollower(engine);
        EXPECT_EQ(f.ACScript.get(), registry);
        EXPECT_EQ(f.minSideLength, 3.0f);
        EXPECT_EQ(f.maxSideLength, 3.5f);
        EXPECT_EQ(f.wayMove, c.move);
        EXPECT_GE(f.sideLength, c.lo);
        EXPECT_LE(f.sideLength, c.hi);
    }
}

// The angle to the aim point plus steerEvent is clamped to 65° either way, then divided by 60 to
// give the steering: 45° gives 0.75, and 45° + 40° is cut to 65° and gives 1.083. Full steering
// can thus exceed 1.
TEST_F(WayFollowerTest, SteeringTargetAngleClampAndResponse) {
    SceneObject& target = engine.createObject("Target");
    struct Case {
        glm::vec3 at;  ///< the car at the origin facing north
        float sideLength, steerEvent, steerSpeed, steerBefore;
        float targetAngle, steer;
    };
    // A steerSpeed of 3 reaches the wanted steering in one call, whatever it was before. At 1.5
    // the blend is half-way, where smoothstep is 3 · 0.25 − 2 · 0.125 = 0.5, so 0 moves to 0.375
    // of the 0.75 wanted.
    const Case cases[] = {
        {{0, 0, 10}, 0, 0, 3, 0.5f, 0, 0},
        {{10, 0, 10}, 0, 0, 3, 0, 45, 0.75f},
        {{-10, 0, 10}, 0, 0, 3, 0, -45, -0.75f},
        {{-5, 0, 10}, 5, 0, 3, 0, 0, 0},          // the side offset moves the aim 5 m right
        {{0, 0, 10}, 0, 30, 3, 0, 30, 0.5f},      // obstacle steering adds
        {{0, 0, -10}, 0, 0, 3, 0, 65, 65.0f / 60}, // straight behind: 180°, clamped
        {{10, 0, 10}, 0, 40, 3, 0, 65, 65.0f / 60},
        {{10, 0, 10}, 0, 0, 1.5f, 0, 45, 0.375f}, // half the response: half-way in smoothstep terms
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "target (" << c.at.x << ", " << c.at.z << ") side " << c.sideLength
                                          << " event " << c.steerEvent << " speed " << c.steerSpeed);
        WayFollower f;
        f.next_point.reset(&target);
        target.transform().setPosition(c.at);
        f.sideLength = c.sideLength;
        f.steerEvent = c.steerEvent;
        f.steerSpeed = c.steerSpeed;
        f.steer = c.steerBefore;
        f.steerToTarget(car->transform());
        EXPECT_NEAR(f.targetAngle, c.targetAngle, 1e-3f);
        EXPECT_NEAR(f.steer, c.steer, 1e-4f);
    }
    WayFollower idle;
    idle.steer = 0.3f;
    idle.targetAngle = 12.0f;
    idle.steerToTarget(car->transform());
    EXPECT_EQ(idle.steer, 0.3f) << "no next point: steering left as it was";
    EXPECT_EQ(idle.targetAngle, 12.0f);
}

// Facing east, the car has south on its right, so the offset (10, −10) is 10 m ahead and 10 m
// right: 45°. Taken in world axes it would be 135°, clamped to 65°.
TEST_F(WayFollowerTest, TheTargetIsTakenInTheCarsOwnFrame) {
    SceneObject& target = engine.createObject("Target");
    car->transform().setPosition({100, 0, 100});
    car->transform().setEulerAngles({0, 90, 0});  // facing east
    target.transform().setPosition({110, 0, 90});  // ahead and to the right
    WayFollower f;
    f.next_point.reset(&target);
    f.steerToTarget(car->transform());
    EXPECT_NEAR(f.targetAngle, 45.0f, 1e-3f);
}

// The whole name must be digits: "3b" gives 0 rather than 3. Zero stands for "no number", which
// works because the nodes count from 1.
TEST(WayFollowerNames, NodeNumbers) {
    const std::pair<const char*, int> cases[] = {{"1", 1}, {"12", 12}, {"A", 0}, {"", 0}, {"3b", 0}, {"-", 0}};
    for (const auto& [name, number] : cases) EXPECT_EQ(WayFollower::nodeNumber(name), number) << name;
}

}  // namespace
}  // namespace rideout
