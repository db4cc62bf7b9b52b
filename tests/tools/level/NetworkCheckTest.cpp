// The lane network check: a sound network passes, and each way of breaking it is reported as
// "FILE: PATH: REASON" at the object that is wrong.
#include "tools/level/NetworkCheck.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "NetworkFixture.hpp"
#include "tools/level/TreeEdit.hpp"

namespace rideout {
namespace {

using T = TreeEdit;
using testing::NetworkContent;

// Returns a reference for editing the roots in place. It is good only until a vector holding the
// object or component grows, so take it after adding siblings. If nothing is found, the failure is
// recorded and a shared dummy is returned; edits to that don't reach the network.
ComponentData& part(std::vector<ObjectData>& roots, const std::string& path, const std::string& type) {
    ObjectData* o = T::find(roots, path);
    EXPECT_NE(o, nullptr) << path;
    ComponentData* c = o ? T::component(*o, type) : nullptr;
    EXPECT_NE(c, nullptr) << path << " " << type;
    static ComponentData none;
    return c ? *c : none;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// The baseline for the other tests: because the fixture has no faults of its own, what they report
// comes from their own edits.
TEST(NetworkCheck, ASoundNetworkHasNoFaults) {
    NetworkContent content;
    const auto roots = testing::parseNetwork(testing::networkFixture());
    const auto faults = NetworkCheck("fixture.json", content.str()).check(roots);
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST(NetworkCheck, EachFaultIsReportedAtItsPlace) {
    const std::string lane = "/AIContoller/Path-1";
    // One way to break the fixture. "path" is where the fault must be reported after the edit, so
    // a renamed node is expected under its new name, and "reason" is a fragment of the message.
    struct Case {
        const char* what;
        std::function<void(std::vector<ObjectData>&)> breakIt;
        std::string path;
        const char* reason;
    };
    // In the distance cases the lane's last node is at z = 30, Way-2 at z = 40, and vehicles keep
    // up to 5 m to the side. Moving Way-2 to x = 6 puts a vehicle on the other side 6 + 5 = 11 m
    // away, beyond the 9 m radius. Moving it to z = 36 leaves a vehicle spawned at the node
    // sqrt(25 + 36) = 7.81 m away, already inside.
    const std::vector<Case> cases = {
        {"a node named out of place", [&](auto& r) { T::find(r, lane + "/2")->name = "B"; }, lane + "/B", "must be \"2\""},
        {"a missing link", [&](auto& r) { T::set(part(r, lane + "/2", "VehicleWay"), "way_next", Value::null()); },
         lane + "/2", "VehicleWay.way_next is not set"},
        {"a link to nothing", [&](auto& r) { T::set(part(r, lane + "/2", "VehicleWay"), "way_next", T::text(lane + "/9")); },
         lane + "/2", "not in the file"},
        {"interior links out of order",
         [&](auto& r) { T::set(part(r, lane + "/2", "VehicleWay"), "way_next", T::text(lane + "/1")); }, lane + "/2",
         "must be the next node"},
        {"a lane that starts at a node",
         [&](auto& r) { T::set(part(r, lane + "/1", "VehicleWay"), "way_before", T::text(lane + "/3")); }, lane + "/1",
         "first node must lead to a junction"},
        {"a lane node outside a lane",
         [&](auto& r) { T::find(r, "/AIContoller/Ways")->children.push_back(T::find(r, lane)->children[1]); },
         "/AIContoller/Ways/2", "must be a child of a lane"},
        {"ways above 4", [](auto& r) { T::set(part(r, "/AIContoller/Ways/Way-1", "VehicleWays"), "ways", T::whole(5)); },
         "/AIContoller/Ways/Way-1", "ways is 5"},
        {"an exit in use left unset",
         [](auto& r) { T::set(part(r, "/AIContoller/Ways/Way-1", "VehicleWays"), "ways", T::whole(2)); },
         "/AIContoller/Ways/Way-1", "way2 is not set, but ways is 2"},
        {"an exit inside a lane",
         [&](auto& r) { T::set(part(r, "/AIContoller/Ways/Way-1", "VehicleWays"), "way1", T::text(lane + "/2")); },
         "/AIContoller/Ways/Way-1", "not the first or last node of a lane"},
        {"an exit whose end leads elsewhere",
         [&](auto& r) { T::set(part(r, "/AIContoller/Ways/Way-1", "VehicleWays"), "way1", T::text(lane + "/3")); },
         "/AIContoller/Ways/Way-1", "does not lead back here"},
        {"a lane end its junction does not list",
         [&](auto& r) { T::set(part(r, "/AIContoller/Ways/Way-2", "VehicleWays"), "way1", Value::null()); }, lane + "/3",
         "does not list it among its exits"},
        {"a signal group holding a junction",
         [](auto& r) {
             // The path exists in the file, so this tests the kind of object a group may hold and
             // not just whether the reference resolves. The index in the expected message is the
             // item's place in the list.
             T::set(part(r, "/AIContoller/Ways/Way-2", "VehicleWays"), "TrafficWays1",
                    T::list({T::text("/AIContoller/Ways/Way-1")}));
         },
         "/AIContoller/Ways/Way-2", "TrafficWays1[0] names /AIContoller/Ways/Way-1, which is not a lane node"},
        {"a traffic light on a junction",
         [](auto& r) { T::set(part(r, "/AIContoller/Light-1", "TrafficLight"), "Way", T::text("/AIContoller/Ways/Way-1")); },
         "/AIContoller/Light-1", "not a lane node"},
        {"a junction radius inside the side offset",
         [](auto& r) { T::set(part(r, "/AIContoller/Ways/Way-1", "VehicleWays"), "stopDistance", T::number(5.5)); },
         "/AIContoller/Ways/Way-1", "stopDistance 5.5 m does not exceed the largest side offset 5 m"},
        {"a wider side offset than the radii allow",
         [](auto& r) {
             // The side offset is reached by position, as the first field of the component's first
             // record, so this depends on the order in the fixture. The junction's 9 m is still
             // more than 8.5 m, yet it is refused, just as 5.5 m is against 5 m above: half a
             // metre is not margin enough.
             T::component(*T::find(r, "/AIContoller"), "AIContoller")->fields[0].value.fields[0].second = T::number(8.5);
         },
         "/AIContoller/Ways/Way-1", "largest side offset 8.5 m"},
        {"a junction beside its lane, out of a passing vehicle's reach",
         [](auto& r) { T::find(r, "/AIContoller/Ways/Way-2")->position = {6.0f, 0.0f, 40.0f}; }, lane + "/3",
         "passes junction /AIContoller/Ways/Way-2 11 m away, outside its stopDistance 9 m"},
        {"a stop node so near its junction that a vehicle spawned there facing it starts inside its radius",
         [](auto& r) { T::find(r, "/AIContoller/Ways/Way-2")->position = {0.0f, 0.0f, 36.0f}; }, lane + "/3",
         "facing junction /AIContoller/Ways/Way-2 starts 7.81 m from it, within its stopDistance 9 m"},
        {"a node without a collider",
         [&](auto& r) { T::find(r, lane + "/2")->components.pop_back(); }, lane + "/2", "has no collider"},
        {"a node off the Waypoints layer", [&](auto& r) { T::find(r, lane + "/2")->layer = 0; }, lane + "/2",
         "not \"Waypoints\""},
        {"a solid spot", [](auto& r) { T::set(part(r, "/AIContoller/Spot-1", "SphereCollider"), "trigger", T::flag(false)); },
         "/AIContoller/Spot-1", "is not a trigger"},
        {"a spot outside the traffic root",
         [](auto& r) {
             // A copy is added at the top level and the original stays under the traffic root, so
             // the stray copy is the one thing wrong.
             ObjectData spot = *T::find(r, "/AIContoller/Spot-1");
             r.push_back(spot);
         },
         "/Spot-1", "not under the traffic root"},
        {"no registry on the traffic root", [](auto& r) { T::find(r, "/AIContoller")->components.clear(); },
         "/AIContoller", "has no AIContoller"},
        {"no traffic root", [](auto& r) { r.front().name = "Traffic"; }, "(top level)", "no root object named \"AIContoller\""},
    };
    // Shared by all the cases, since the edits change the parsed scene and not the templates on
    // disk.
    NetworkContent content;
    for (const auto& c : cases) {
        // Parsed anew for each case, so that the edits don't add up.
        auto roots = testing::parseNetwork(testing::networkFixture());
        c.breakIt(roots);
        const auto faults = NetworkCheck("fixture.json", content.str()).check(roots);
        const std::string expected = "fixture.json: " + c.path + ": ";
        // One edit can cause several faults, as a renamed node also breaks the links that name it.
        // The test therefore looks for a single line that both starts at the expected place and
        // contains the reason, and allows others beside it.
        const bool found = std::any_of(faults.begin(), faults.end(), [&](const std::string& f) {
            return f.rfind(expected, 0) == 0 && f.find(c.reason) != std::string::npos;
        });
        EXPECT_TRUE(found) << c.what << ": expected " << expected << "..." << c.reason << "\ngot:\n" << joined(faults);
    }
}

// Values of the wrong kind or far out of range are faults like any other, never a crash.
TEST(NetworkCheck, OddValuesAreReportedNotTrippedOver) {
    const std::string j1 = "/AIContoller/Ways/Way-1";
    // No reason is given here: it is enough that the check returns and reports something at the
    // object holding the odd value.
    struct Case {
        const char* what;
        std::function<void(std::vector<ObjectData>&)> breakIt;
        std::string path;
    };
    // The value 1e30 fits no integer type, and converting it to one is undefined in C++, so its
    // range has to be tested before any conversion. The list and number cases put a value where a
    // path is expected.
    const std::vector<Case> cases = {
        {"ways as text", [&](auto& r) { T::set(part(r, j1, "VehicleWays"), "ways", T::text("four")); }, j1},
        {"ways beyond any integer", [&](auto& r) { T::set(part(r, j1, "VehicleWays"), "ways", T::number(1e30)); }, j1},
        {"an exit as a number", [&](auto& r) { T::set(part(r, j1, "VehicleWays"), "way1", T::number(42)); }, j1},
        {"a signal group of odd items",
         [&](auto& r) { T::set(part(r, j1, "VehicleWays"), "TrafficWays1", T::list({T::number(1), Value::null()})); }, j1},
        {"a link as a list",
         [](auto& r) { T::set(part(r, "/AIContoller/Path-1/2", "VehicleWay"), "way_next", T::list({})); },
         "/AIContoller/Path-1/2"},
        {"a template name reaching out of the folder",
         [](auto& r) {
             // The template list is reached by position as well, as the second field of the same
             // record that holds the side offset.
             T::component(*T::find(r, "/AIContoller"), "AIContoller")->fields[0].value.fields[1].second =
                 T::list({T::text("template:../../elsewhere")});
         },
         "/AIContoller"},
    };
    NetworkContent content;
    for (const auto& c : cases) {
        auto roots = testing::parseNetwork(testing::networkFixture());
        c.breakIt(roots);
        const auto faults = NetworkCheck("fixture.json", content.str()).check(roots);
        // Only the place is matched, so the wording of these messages can change without touching
        // this test.
        const std::string expected = "fixture.json: " + c.path + ": ";
        EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [&](const std::string& f) { return f.rfind(expected, 0) == 0; }))
            << c.what << "\n" << joined(faults);
    }
}

TEST(NetworkCheck, TheTemplatesNodeRadiusMustClearTheSideOffset) {
    // The argument is the node radius written into the template. With a side offset of 5 m and a
    // margin of 1 m, at least 6 m would be needed, so 5 m is refused.
    NetworkContent tight(5.0);
    const auto roots = testing::parseNetwork(testing::networkFixture());
    const auto faults = NetworkCheck("fixture.json", tight.str()).check(roots);
    // Exactly one fault: the template is reported once, at the traffic root that lists it, and not
    // again for each node or junction.
    ASSERT_EQ(faults.size(), 1u) << joined(faults);
    EXPECT_EQ(faults[0], "fixture.json: /AIContoller: template:Van: AIVehicle.nextPointDistance 5 m does not exceed the "
                         "largest side offset 5 m by 1 m");

    // With no templates folder at all, the unreadable file is the only fault. The radius can't be
    // judged then, and no second message is given about it.
    testing::TempDir empty;
    const auto missing = NetworkCheck("fixture.json", empty.str()).check(roots);
    ASSERT_EQ(missing.size(), 1u) << joined(missing);
    EXPECT_NE(missing[0].find("Van.json: cannot be read"), std::string::npos) << missing[0];
}

// The spawn test measures from where the vehicle's arrivals are measured: its front sensor. The
// fixture's stop node stands 10 m before its junction (radius 9 m); spawned 5 m to the side, a
// sensor 2 m ahead starts 9.43 m from the junction, one 3 m ahead 8.6 m.
TEST(NetworkCheck, AStopNodeSpawnIsMeasuredFromTheFrontSensor) {
    // The cases lie on both sides of the 9 m radius. With the sensor at the vehicle's origin the
    // distance is sqrt(25 + 100) = 11.18 m, at 2 m ahead sqrt(25 + 64) = 9.43 m, and at 3 m ahead
    // sqrt(25 + 49) = 8.6 m, which is inside.
    const struct {
        float ahead;
        bool fault;
    } cases[] = {{0.0f, false}, {2.0f, false}, {3.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ahead);
        NetworkContent content;
        // Written after NetworkContent is constructed, to replace the template it provides.
        // "hitFront" names the child by a path relative to the vehicle, and the child's z is the
        // distance ahead.
        std::ofstream(content.dir / "templates" / "Van.json")
            << R"({ "objects": [ { "name": "Van", "components": [ { "type": "AIVehicle", "fields": {
                   "nextPointDistance": 8, "hitFront": "./HitFront" } } ],
                   "children": [ { "name": "HitFront", "position": [ 0, 0.8, )"
            << c.ahead << " ] } ] } ] }";
        const auto faults = NetworkCheck("fixture.json", content.str()).check(testing::parseNetwork(testing::networkFixture()));
        if (c.fault) {
            ASSERT_EQ(faults.size(), 1u) << joined(faults);
            EXPECT_EQ(faults[0], "fixture.json: /AIContoller/Path-1/3: a vehicle spawned at this stop node facing junction "
                                 "/AIContoller/Ways/Way-2 starts 8.6 m from it, within its stopDistance 9 m, so it "
                                 "crosses without stopping for a red light");
        } else {
            EXPECT_TRUE(faults.empty()) << joined(faults);
        }
    }
}

// Way-1 gains a second way: a lane running east from a node `across` m east of it. A vehicle coming
// south down Path-1 keeps 5 m to its right (west), so that node lies across + 5 m to its left, and
// the follower turns only within 10 m: 12 m leaves it nothing but the way back, 8 m is a left turn.
TEST(NetworkCheck, AnApproachWhoseOnlyOtherExitIsOutOfReachToTheLeftIsReported) {
    // The two values of "across" give 7 + 5 = 12 m and 3 + 5 = 8 m to the left, one on each side
    // of the 10 m limit.
    const struct {
        float across;
        bool fault;
    } cases[] = {{7.0f, true}, {3.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.across);
        auto roots = testing::parseNetwork(testing::networkFixture());
        ObjectData lane = T::object("Path-2");
        T::add(lane, "VehiclePath");
        // Two nodes 10 m apart make the shortest lane with a first and a last node. The first
        // leads back to Way-1 and the last on to Way-3, so neither end is left without a junction.
        for (int i = 1; i <= 2; ++i) {
            ObjectData node = T::object(std::to_string(i), {c.across + 10.0f * static_cast<float>(i - 1), 0.0f, 0.0f});
            node.layer = 2;
            T::add(node, "VehicleWay",
                   {{"way_before", T::text(i == 1 ? "/AIContoller/Ways/Way-1" : "/AIContoller/Path-2/1")},
                    {"way_next", T::text(i == 1 ? "/AIContoller/Path-2/2" : "/AIContoller/Ways/Way-3")},
                    {"mode", T::whole(1)}});
            T::add(node, "SphereCollider", {{"trigger", T::flag(true)}, {"radius", T::number(0.5)}});
            lane.children.push_back(std::move(node));
        }
        T::find(roots, "/AIContoller")->children.push_back(std::move(lane));
        // Way-3 gives the new lane's far end a junction that lists it. At 20 m it stands 10 m past
        // the last node, the same gap as in the fixture, so a vehicle spawned there starts outside
        // the 9 m radius.
        ObjectData third = T::object("Way-3", {c.across + 20.0f, 0.0f, 0.0f});
        T::add(third, "VehicleWays", {{"ways", T::whole(1)}, {"way1", T::text("/AIContoller/Path-2/2")}, {"stopDistance", T::number(9.0)}});
        T::find(roots, "/AIContoller/Ways")->children.push_back(std::move(third));
        // Taken only after Way-3 has been added: growing the junctions' vector may move its
        // elements, which would leave an earlier reference dangling.
        ComponentData& first = part(roots, "/AIContoller/Ways/Way-1", "VehicleWays");
        // The count has to rise together with the new field, as it decides how many of the way
        // fields are in use.
        T::set(first, "ways", T::whole(2));
        T::set(first, "way2", T::text("/AIContoller/Path-2/1"));

        NetworkContent content;
        const auto faults = NetworkCheck("fixture.json", content.str()).check(roots);
        if (c.fault) {
            // A single fault shows that the added lane and junction are sound in themselves, so
            // the finding concerns the approach to Way-1 alone.
            ASSERT_EQ(faults.size(), 1u) << joined(faults);
            EXPECT_EQ(faults[0], "fixture.json: /AIContoller/Ways/Way-1: a vehicle arriving from /AIContoller/Path-1/1 "
                                 "takes none of its exits: the nearest lies 12 m to its left, beyond the 10 m a vehicle "
                                 "turns, so it may go back the way it came");
        } else {
            EXPECT_TRUE(faults.empty()) << joined(faults);
        }
    }
}

TEST(NetworkCheck, TheMotorcyclesSpawnerMustSearchTheWaypointsLayer) {
    NetworkContent content;
    auto roots = testing::parseNetwork(testing::networkFixture());
    ObjectData gm = T::object("GameManager");
    // The motorcycle template is reached through the ride manager's list, so this object has to be
    // in the scene for its spawner to be checked.
    T::add(gm, "GameManager", {{"carTemplates", T::list({T::text("template:Bike")})}});
    roots.push_back(gm);
    // The fixture's nodes are on layer 2, whose bit is 1 << 2 = 4. Masks 4 and 6 (4 + 2) contain
    // it and mask 1 does not. They are strings because they are pasted into the JSON text.
    for (const char* mask : {"4", "6", "1"}) {
        // Rewritten on each pass and read by a new check. The spawner sits on a child object, so
        // looking at the template's root alone would miss it.
        std::ofstream(content.dir / "templates" / "Bike.json")
            << R"({ "objects": [ { "name": "Player", "children": [ { "name": "Spawner", "components": [
                   { "type": "CreateAIVehicle", "fields": { "PointMask": )"
            << mask << " } } ] } ] } ] }";
        const auto faults = NetworkCheck("fixture.json", content.str()).check(roots);
        // Converted to std::string so that the text is compared and not two pointers.
        if (std::string(mask) == "1") {
            ASSERT_EQ(faults.size(), 1u) << joined(faults);
            EXPECT_EQ(faults[0], "fixture.json: /GameManager: template:Bike: CreateAIVehicle.PointMask 1 leaves out the "
                                 "layer \"Waypoints\", so its spawner finds no node");
        } else {
            EXPECT_TRUE(faults.empty()) << mask << ": " << joined(faults);
        }
    }
}

TEST(NetworkCheck, AJunctionNoVehicleCanReachIsReported) {
    // A second junction whose only exit leads to the first, and which nothing leads to: vehicles
    // that start there leave, but none ever comes back.
    auto roots = testing::parseNetwork(testing::networkFixture());
    // A copy of a sound lane keeps its layers, colliders and spacing valid, so only the links need
    // changing.
    ObjectData lane = *T::find(roots, "/AIContoller/Path-1");
    lane.name = "Path-2";
    // Only links between the lane's own nodes are redirected; those to junctions don't start with
    // this prefix. The lane's number is at index 18: "/AIContoller/" takes 13 characters and
    // "Path-" five more.
    for (auto& node : lane.children)
        for (auto& f : T::component(node, "VehicleWay")->fields)
            if (f.value.text.rfind("/AIContoller/Path-1/", 0) == 0) f.value.text.replace(18, 1, "2");
    // The copied first node still led to Way-1. Its last node keeps leading to Way-2, which is
    // what makes the new lane join Way-3 and Way-2.
    T::set(*T::component(lane.children.front(), "VehicleWay"), "way_before", T::text("/AIContoller/Ways/Way-3"));
    T::find(roots, "/AIContoller")->children.push_back(lane);
    // The copy keeps Way-1's position and radius, so its distances to the copied lane are as sound
    // as the original's and no distance fault gets in the way.
    ObjectData third = *T::find(roots, "/AIContoller/Ways/Way-1");
    third.name = "Way-3";
    T::set(*T::component(third, "VehicleWays"), "way1", T::text("/AIContoller/Path-2/1"));
    T::find(roots, "/AIContoller/Ways")->children.push_back(third);
    // Way-2 lists the new lane's far end as a second exit, so every lane end is an entry.
    ComponentData& second = part(roots, "/AIContoller/Ways/Way-2", "VehicleWays");
    // With both exits in use, Way-2 sends vehicles along Path-1 to Way-1 and along Path-2 to
    // Way-3.
    T::set(second, "ways", T::whole(2));
    T::set(second, "way2", T::text("/AIContoller/Path-2/3"));
    // That exit leads back to Way-3, so Way-3 is reachable again: the network is whole.
    NetworkContent content;
    // The second check only builds the failure text; the streamed message is evaluated just when
    // the expectation fails.
    EXPECT_TRUE(NetworkCheck("fixture.json", content.str()).check(roots).empty())
        << joined(NetworkCheck("fixture.json", content.str()).check(roots));

    // Path-2 made one-way into Way-2 only: its far end now leads to Way-1, which does not list it.
    T::set(second, "ways", T::whole(1));
    // Way-2's second exit is still set, but with "ways" at 1 it is no longer in use. No vehicle
    // can then enter Path-2 from Way-2, and nothing else leads to Way-3.
    const auto faults = NetworkCheck("fixture.json", content.str()).check(roots);
    // Searched for within all the faults and not counted, since the lane end that Way-2 has
    // stopped listing is a fault in its own right. Reachability is reported as seen from Way-1.
    EXPECT_NE(joined(faults).find("fixture.json: /AIContoller/Ways/Way-3: no vehicle from /AIContoller/Ways/Way-1 ever "
                                  "reaches this junction"),
              std::string::npos)
        << joined(faults);
}

}  // namespace
}  // namespace rideout
