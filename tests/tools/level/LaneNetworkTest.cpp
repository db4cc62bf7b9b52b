// The generated lane networks: one side lane a segment ending behind the kerb lines, a junction at
// every crossing with its segments' ends as exits, signals with lights at the stop nodes, parked-car
// spots on the pavements, and the whole generated scene passing the network check.
#include "tools/level/LaneNetwork.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <tuple>

#include "NetworkFixture.hpp"
#include "content/ObjectTreeWriter.hpp"
#include "tools/level/MapGenerator.hpp"
#include "tools/level/NetworkCheck.hpp"
#include "tools/level/TreeEdit.hpp"

namespace rideout {
namespace {

using T = TreeEdit;

// An absent field gives an empty string, so a missing reference reads the same as an unset one.
std::string ref(const ComponentData& c, const std::string& field) {
    const Value* v = T::field(c, field);
    return v ? v->text : "";
}

// An absent field gives -1. The checks below expect positive values, so a missing field fails them
// just as a wrong number does.
double num(const ComponentData& c, const std::string& field) {
    const Value* v = T::field(c, field);
    return v ? v->number : -1.0;
}

TEST(LaneNetwork, EverySegmentIsOneSideLaneEndingBehindTheKerbLines) {
    for (const auto& settings : {MapGenerator::firstMapSettings(), MapGenerator::secondMapSettings()}) {
        SCOPED_TRACE(settings.rootName);
        const CityBuilder city(settings, 7);
        const LaneNetwork network(city);
        const ObjectData group = network.build();
        EXPECT_EQ(group.position, settings.origin);
        const ObjectData* paths = T::find(group, "Paths");
        ASSERT_NE(paths, nullptr);
        // The lanes are matched to the grid by position: child k of "Paths" must be the lane for
        // segment k. The count is therefore asserted first, and a change in the order of either
        // list shows up as wrong names or end positions.
        const auto segments = city.grid().segments();
        ASSERT_EQ(paths->children.size(), segments.size());
        // Distance from a crossing's centre to a lane end that stands clear of it: half the road,
        // then the setback beyond the kerb line.
        const float back = settings.grid.roadWidth / 2 + LaneNetwork::kEndSetback;
        int cornerEnds = 0;
        for (std::size_t k = 0; k < segments.size(); ++k) {
            const ObjectData& lane = paths->children[k];
            EXPECT_EQ(lane.name, "Path-" + std::to_string(k + 1));
            const auto& nodes = lane.children;
            ASSERT_GE(nodes.size(), 2u);
            const auto& seg = segments[k];
            // Unit vector along the segment. The far end uses -d, so at both ends "out" points
            // from the crossing into the segment and one formula serves for the two of them.
            const glm::vec3 d = glm::normalize(seg.to - seg.from);
            // Behind the kerb line, or at a corner possibly in the crossing (the left turn's exit).
            for (const auto& [end, at, out, degree] :
                 {std::tuple{&nodes.front(), seg.from, d, city.grid().junctionDegree(seg.fromAvenue, seg.fromStreet)},
                  std::tuple{&nodes.back(), seg.to, -d, city.grid().junctionDegree(seg.toAvenue, seg.toStreet)}}) {
                // Only a crossing where two segments meet may have its end at the corner inset.
                // The test is by position within 1 cm, so an end at a corner that is not inset
                // falls through to the ordinary setback check.
                const bool inset = degree == 2 && glm::length(end->position - (at + out * LaneNetwork::kCornerInset)) < 0.01f;
                cornerEnds += inset;
                if (!inset) {
                    EXPECT_LT(glm::length(end->position - (at + out * back)), 0.01f) << lane.name << "/" << end->name;
                }
            }
            // Node names are their one-based place in the lane, because links refer to nodes by
            // path and the lane's order is read from these names.
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                SCOPED_TRACE(lane.name + "/" + nodes[i].name);
                EXPECT_EQ(nodes[i].name, std::to_string(i + 1));
                const ComponentData* way = T::component(nodes[i], "VehicleWay");
                ASSERT_NE(way, nullptr);
                EXPECT_EQ(num(*way, "mode"), 1.0) << "side lane";
                // The first node has no predecessor to measure from. The extra centimetre absorbs
                // float rounding when a lane is divided into steps of exactly the permitted
                // spacing.
                if (i > 0) {
                    EXPECT_LE(glm::length(nodes[i].position - nodes[i - 1].position), LaneNetwork::kNodeSpacing + 0.01f);
                }
                const ComponentData* sphere = T::component(nodes[i], "SphereCollider");
                ASSERT_NE(sphere, nullptr);
                EXPECT_TRUE(T::field(*sphere, "trigger")->boolean);
                EXPECT_EQ(nodes[i].layer, 2) << "Waypoints";
            }
        }
        // The grid has four corners with two lane ends each. One of the two is inset, which makes
        // four for a map; a count of eight would mean that both ends had been moved into the
        // crossing.
        EXPECT_EQ(cornerEnds, 4) << "one exit in the crossing at each corner";
    }
}

TEST(LaneNetwork, JunctionsListTheirSegmentsEndsAndSignalTheStopNodes) {
    for (const auto& settings : {MapGenerator::firstMapSettings(), MapGenerator::secondMapSettings()}) {
        SCOPED_TRACE(settings.rootName);
        const CityBuilder city(settings, 7);
        const LaneNetwork network(city);
        const ObjectData group = network.build();
        const ObjectData* ways = T::find(group, "Ways");
        const ObjectData* lights = T::find(group, "Lights");
        ASSERT_TRUE(ways && lights);
        const auto& g = settings.grid;
        ASSERT_EQ(ways->children.size(), static_cast<std::size_t>(g.avenues * g.streets));
        // Built up front, so that each stop node found in a signal group can be looked up without
        // searching the lights again.
        std::map<std::string, std::string> lightOf;  // stop node → light
        for (const auto& l : lights->children) lightOf[ref(*T::component(l, "TrafficLight"), "Way")] = l.name;

        int signalledThreeWays = 0;
        for (int s = 0; s < g.streets; ++s)
            for (int a = 0; a < g.avenues; ++a) {
                // Junctions are stored street by street. On a grid with 4 avenues, avenue 2 of
                // street 1 is child 1 * 4 + 2 = 6.
                const ObjectData& j = ways->children[static_cast<std::size_t>(s * g.avenues + a)];
                SCOPED_TRACE(j.name);
                const ComponentData* c = T::component(j, "VehicleWays");
                ASSERT_NE(c, nullptr);
                EXPECT_LT(glm::length(j.position - city.grid().junction(a, s)), 0.01f);
                const int degree = city.grid().junctionDegree(a, s);
                EXPECT_EQ(num(*c, "ways"), degree);
                EXPECT_GT(num(*c, "stopDistance"), 6.0) << "beyond the largest side offset";
                // A set, so an end listed twice counts once and the size check against the degree
                // below fails.
                std::set<std::string> exits;
                // A multiset, because several exits of one junction lie at the same distance and
                // each has to be counted.
                std::multiset<float> distances;
                for (int k = 1; k <= degree; ++k) {
                    const std::string e = ref(*c, "way" + std::to_string(k));
                    // A lane end: node 1 or the last node.
                    const std::string local = e.substr(network.groupPath().size() + 1);
                    // References hold full scene paths, while the search starts at the group. The
                    // group's path and the slash after it have been cut off to leave a path
                    // relative to the group.
                    const ObjectData* node = T::find(group, local);
                    ASSERT_NE(node, nullptr) << e;
                    // Rounded to whole centimetres, since the multisets are compared exactly and
                    // float noise would break equality. The expected distances must therefore be
                    // whole centimetres as well.
                    distances.insert(std::round(glm::length(node->position - j.position) * 100.0f) / 100.0f);
                    exits.insert(e);
                }
                // Behind the kerb lines; at a corner, one of the two in the crossing.
                const float back = g.roadWidth / 2 + LaneNetwork::kEndSetback;
                std::multiset<float> expected;
                // A corner expects one inset and one setback distance. A three-way or four-way
                // junction expects the setback distance three or four times.
                for (int k = 0; k < degree; ++k) expected.insert(degree == 2 && k == 0 ? LaneNetwork::kCornerInset : back);
                EXPECT_EQ(distances, expected);
                EXPECT_EQ(exits.size(), static_cast<std::size_t>(degree));

                // The field may be absent, which counts as a junction without signals.
                const Value* traffic = T::field(*c, "traffic");
                const bool signals = traffic && traffic->boolean;
                EXPECT_EQ(signals, network.signalled(a, s));
                // Signals are required at four-way junctions and optional at three-way ones. The
                // count of signalled three-ways makes sure that each map has at least one, so the
                // group checks below also run on a junction with an uneven split.
                if (degree == 4) {
                    EXPECT_TRUE(signals) << "every four-way junction has signals";
                }
                if (!signals) continue;
                signalledThreeWays += degree == 3;
                EXPECT_GT(num(*c, "TrafficTime"), 0.0);
                // North-south in group 1, east-west in group 2: together, every exit once.
                std::set<std::string> grouped;
                for (int group1 = 1; group1 <= 2; ++group1)
                    for (const auto& n : T::field(*c, "TrafficWays" + std::to_string(group1))->items) {
                        EXPECT_TRUE(exits.count(n.text)) << n.text;
                        grouped.insert(n.text);
                        const ObjectData* node = T::find(group, n.text.substr(network.groupPath().size() + 1));
                        ASSERT_NE(node, nullptr);
                        // Avenues run along z, so an exit on the junction's own avenue shares its
                        // x. An exit on the street differs in x and must be in group 2.
                        const bool alongAvenue = std::abs(node->position.x - j.position.x) < 0.01f;
                        EXPECT_EQ(alongAvenue, group1 == 1) << n.text;
                        EXPECT_TRUE(lightOf.count(n.text)) << "a traffic light at stop node " << n.text;
                    }
                // Each entry was already checked to be an exit, so equality here adds that no exit
                // was left out of both groups. The axis check above keeps a node from being in
                // both.
                EXPECT_EQ(grouped, exits);
            }
        EXPECT_GE(signalledThreeWays, 1);
    }
}

TEST(LaneNetwork, ParkedSpotsStandOnThePavementAlongTheKerb) {
    for (const auto& settings : {MapGenerator::firstMapSettings(), MapGenerator::secondMapSettings()}) {
        SCOPED_TRACE(settings.rootName);
        const CityBuilder city(settings, 7);
        // Only the finished group is needed here, so the network itself can be a temporary; the
        // group is returned by value.
        const ObjectData group = LaneNetwork(city).build();
        const ObjectData* parked = T::find(group, "Parked");
        ASSERT_NE(parked, nullptr);
        EXPECT_GE(parked->children.size(), 4u);
        const auto& g = settings.grid;
        for (const auto& spot : parked->children) {
            SCOPED_TRACE(spot.name);
            ASSERT_NE(T::component(spot, "VehicleParked"), nullptr);
            EXPECT_TRUE(city.onLand({spot.position.x, spot.position.z}));
            EXPECT_FLOAT_EQ(spot.position.y, g.kerbHeight);
            // Just behind a kerb of the street it faces along.
            const bool northSouth = std::abs(std::sin(glm::radians(spot.rotation.y))) < 0.5f;
            // Starts far above any real distance, so the first road line compared replaces it. The
            // gap is measured to the nearest line of the matching direction and is unsigned, so
            // either side of the road will do.
            float gap = 1e9f;
            if (northSouth)
                for (int a = 0; a < g.avenues; ++a) gap = std::min(gap, std::abs(spot.position.x - city.grid().avenueX(a)));
            else
                for (int s = 0; s < g.streets; ++s) gap = std::min(gap, std::abs(spot.position.z - city.grid().streetZ(s)));
            EXPECT_NEAR(gap, g.roadWidth / 2 + LaneNetwork::kSpotFromKerb, 0.01f);
        }
    }
}

TEST(LaneNetwork, TheGeneratedSceneChecksClean) {
    testing::TempDir content;
    // The network check reads the vehicle templates from the content folder, so small ones are
    // written here. Their node radius of 8 m clears the largest side offset of 6 m by more than
    // the 1 m margin the check asks for.
    std::filesystem::create_directories(content / "templates");
    for (const std::string name : {"Saloon", "Van", "Taxi", "PoliceCar"})
        std::ofstream(content / "templates" / (name + ".json"))
            << R"({ "objects": [ { "name": ")" << name
            << R"(", "components": [ { "type": "CarController", "fields": { "nextPointDistance": 8 } } ] } ] })";
    // The bikes carry the same radius under another component type, so the check has to find it on
    // both kinds of controller.
    for (const std::string name : {"AIRoadBike", "AIScooter"})
        std::ofstream(content / "templates" / (name + ".json"))
            << R"({ "objects": [ { "name": ")" << name
            << R"(", "components": [ { "type": "BikeController", "fields": { "nextPointDistance": 8 } } ] } ] })";
    MapGenerator generator(7, content.str());
    std::string error;
    const auto roots = generator.roots(error);
    ASSERT_TRUE(roots) << error;
    // As the file has it, with every component the generator knows, this build's or not.
    const auto written = ObjectTreeReader::parse(ObjectTreeWriter::write(*roots), "Game.json", error);
    ASSERT_TRUE(written) << error;
    const auto faults = NetworkCheck("Game.json", content.str()).check(*written);
    std::string all;
    // The faults are gathered into one string so that a failure prints the full list at once.
    for (const auto& f : faults) all += f + "\n";
    EXPECT_TRUE(faults.empty()) << all;
}

}  // namespace
}  // namespace rideout
