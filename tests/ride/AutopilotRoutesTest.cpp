/*
 * Checks the street graph that the autopilot rides by, from small layouts whose junctions can be
 * worked out by hand. Most tests pass pieces (two end points and a width) straight to the
 * constructor and then question its nodes, links or locate. The last one goes a step further back
 * and has piecesIn read the pieces from street objects in an engine. Nodes are looked up by
 * position through nodeAt and link counts are compared sorted, so no test depends on the order in
 * which the graph numbers its nodes.
 */
#include "ride/AutopilotRoutes.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/math/Euler.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "support/TempDir.hpp"

namespace rideout {
namespace {

using Piece = AutopilotRoutes::Piece;

// Sorting makes the result independent of node order: a plain crossing gives {1, 1, 1, 1, 4}, four
// loose ends and the junction.
std::vector<std::size_t> degrees(const AutopilotRoutes& r) {
    std::vector<std::size_t> out;
    for (const auto& n : r.nodes()) out.push_back(n.links.size());
    std::sort(out.begin(), out.end());
    return out;
}

// Returns the index of the first node within 1 cm of the point, or -1 when there is none. Callers
// test for -1 before they use the result as an index.
int nodeAt(const AutopilotRoutes& r, glm::vec2 at) {
    for (std::size_t i = 0; i < r.nodes().size(); ++i)
        if (glm::distance(r.nodes()[i].at, at) < 0.01f) return static_cast<int>(i);
    return -1;
}

TEST(AutopilotRoutesTest, JunctionsWhereCentreLinesMeet) {
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        std::vector<std::size_t> degrees;  ///< sorted
        std::vector<glm::vec2> junctions;  ///< must be nodes
    };
    // In the square a street's centre line starts at x = 5, half the avenue's width of 10 short of
    // x = 0, while the avenue itself overshoots to y = -5. Four nodes with two links each means
    // that the gap is bridged and the overshoot leaves no stub. In the last case the street starts
    // at x = 20, 15 m beyond that kerb, so all four ends stay loose.
    const std::vector<Case> cases{
        // Laid as the map lays them: avenues run kerb to kerb, streets stop at the avenues' kerbs.
        {"square of streets",
         {{{0, -5}, {0, 105}, 10}, {{100, -5}, {100, 105}, 10}, {{5, 0}, {95, 0}, 10}, {{5, 100}, {95, 100}, 10}},
         {2, 2, 2, 2},
         {{0, 0}, {100, 0}, {0, 100}, {100, 100}}},
        {"crossing", {{{0, -50}, {0, 50}, 10}, {{-50, 0}, {50, 0}, 10}}, {1, 1, 1, 1, 4}, {{0, 0}}},
        {"street ending at an avenue's kerb", {{{0, -50}, {0, 50}, 10}, {{5, 0}, {60, 0}, 10}}, {1, 1, 1, 3}, {{0, 0}}},
        {"parallel streets never meet", {{{0, 0}, {0, 50}, 10}, {{20, 0}, {20, 50}, 10}}, {1, 1, 1, 1}, {}},
        {"a street stopping short of another does not meet it",
         {{{0, -50}, {0, 50}, 10}, {{20, 0}, {60, 0}, 10}},
         {1, 1, 1, 1},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AutopilotRoutes r(c.pieces);
        EXPECT_EQ(degrees(r), c.degrees);
        // Only presence is checked here; the comparison above has already fixed how many nodes
        // there are.
        for (glm::vec2 j : c.junctions) EXPECT_GE(nodeAt(r, j), 0) << j.x << ", " << j.y;
    }
}

TEST(AutopilotRoutesTest, LinksFollowTheCentreLinesBetweenNeighbours) {
    // Three avenues crossed by one street: the middle junction links to both sides, not past them.
    const AutopilotRoutes r({{{0, -50}, {0, 50}, 10},
                             {{100, -50}, {100, 50}, 10},
                             {{200, -50}, {200, 50}, 10},
                             {{5, 0}, {95, 0}, 10},
                             {{105, 0}, {195, 0}, 10}});
    const int west = nodeAt(r, {0, 0}), middle = nodeAt(r, {100, 0}), east = nodeAt(r, {200, 0});
    // A missing node is -1, which must not reach node() below, so the test stops here instead of
    // going on.
    ASSERT_GE(west, 0);
    ASSERT_GE(middle, 0);
    ASSERT_GE(east, 0);
    const auto& links = r.node(middle).links;
    // A count of exactly 1 rules out a doubled link as well as a missing one.
    EXPECT_EQ(std::count(links.begin(), links.end(), west), 1);
    EXPECT_EQ(std::count(links.begin(), links.end(), east), 1);
    EXPECT_EQ(std::count(r.node(west).links.begin(), r.node(west).links.end(), east), 0);
    EXPECT_EQ(links.size(), 4u);  // and north and south along its avenue
}

TEST(AutopilotRoutesTest, LocateFacesTheWayTheHeadingPoints) {
    const AutopilotRoutes r({{{0, -50}, {0, 50}, 10}});
    const int south = nodeAt(r, {0, -50}), north = nodeAt(r, {0, 50});
    auto place = r.locate({3, 10}, {0, 1});
    ASSERT_TRUE(place);
    EXPECT_EQ(place->from, south);
    EXPECT_EQ(place->to, north);
    EXPECT_NEAR(place->distance, 3.0f, 1e-4f);
    // This heading leans a little east, but its part along the avenue is -1, so south is now ahead
    // from the same spot.
    place = r.locate({3, 10}, {0.2f, -1});
    ASSERT_TRUE(place);
    EXPECT_EQ(place->to, south);
    EXPECT_FALSE(AutopilotRoutes(std::vector<Piece>{}).locate({0, 0}, {0, 1}));
}

TEST(AutopilotRoutesTest, PiecesAreTheStreetsUnderStreetsNotOtherSurfaces) {
    Log::setQuiet(true);
    testing::TempDir dir;
    Engine engine;
    engine.prefs().open(dir.str());
    SceneObject& map = engine.createObject("FirstMap");
    // The map stands off the origin so that pieces left in local coordinates would show: the
    // avenue would then come out at x = 0.
    map.transform().setPosition({1000, 0, 0});
    SceneObject& streets = engine.createObject("Streets", &map.transform());
    // Each object gets the same tag and a box collider, so what sets the pavement apart is its
    // parent, and what sets the closed street apart is being inactive.
    auto road = [&](const std::string& name, Transform* parent, glm::vec3 at, float yaw, glm::vec3 size) -> SceneObject& {
        SceneObject& o = engine.createObject(name, parent);
        o.setTag("street");
        o.transform().setLocalPosition(at);
        o.transform().setLocalRotation(math::fromEuler({0, yaw, 0}));
        auto& box = o.add<BoxCollider>();
        box.setSize(size);
        box.setCenter({0, -0.25f, 0});
        return o;
    };
    road("Avenue0", &streets.transform(), {0, 0, 50}, 0, {14, 0.5f, 200});
    road("Street0_0", &streets.transform(), {45, 0, 0}, 90, {14, 0.5f, 76});
    road("Pavement", &map.transform(), {45, 0.1f, 45}, 0, {76, 0.5f, 76});
    road("Closed", &streets.transform(), {300, 0, 0}, 0, {14, 0.5f, 200}).setActive(false);

    auto pieces = AutopilotRoutes::piecesIn(engine);
    // Two of the four objects remain; the test must stop on any other count, as both pieces are
    // indexed below.
    ASSERT_EQ(pieces.size(), 2u);
    for (const Piece& p : pieces) EXPECT_NEAR(p.width, 14.0f, 1e-3f);
    // Either end may be `from`, so lengths are compared without their sign.
    const auto along = [](const Piece& p) { return p.to - p.from; };
    // The avenue runs north-south through x = 1000; the street, turned 90°, east-west at z = 0.
    const Piece& avenue = std::fabs(along(pieces[0]).y) > 1.0f ? pieces[0] : pieces[1];
    const Piece& street = &avenue == &pieces[0] ? pieces[1] : pieces[0];
    EXPECT_NEAR(avenue.from.x, 1000.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(along(avenue).y), 200.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(along(street).x), 76.0f, 1e-3f);
    EXPECT_NEAR(street.from.y, 0.0f, 1e-3f);
    // The midpoint is the map's 1000 plus the street's local 45, whichever way the piece runs.
    EXPECT_NEAR((street.from.x + street.to.x) * 0.5f, 1045.0f, 1e-3f);
}

}  // namespace
}  // namespace rideout
