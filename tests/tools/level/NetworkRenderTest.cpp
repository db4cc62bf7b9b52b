// The top view: north up, each marker where its object stands, in the colours the legend gives.
#include "tools/level/NetworkRender.hpp"

#include <gtest/gtest.h>

#include "content/ObjectTreeWriter.hpp"
#include "content/ObjectTreeReader.hpp"
#include "support/TempDir.hpp"
#include "tools/level/MapGenerator.hpp"
#include "tools/level/TreeEdit.hpp"

namespace rideout {
namespace {

TEST(NetworkRender, DrawsTheSecondMapsNetworkWhereItStands) {
    testing::TempDir content;
    std::string error;
    const auto generated = MapGenerator(7, content.str()).roots(error);
    ASSERT_TRUE(generated) << error;
    const auto roots = ObjectTreeReader::parse(ObjectTreeWriter::write(*generated), "Game.json", error);
    ASSERT_TRUE(roots) << error;
    const auto picture = NetworkRender::render(*roots, 1, error);
    ASSERT_TRUE(picture) << error;

    const auto settings = MapGenerator::secondMapSettings();
    const CityBuilder city(settings, 7);
    const StreetGrid& g = city.grid();
    auto world = [&](const glm::vec3& local) { return settings.origin + local; };
    auto colour = [&](const glm::vec3& local) { return picture->at(picture->pixel(world(local))); };

    // A junction: yellow. The middle of a lane, between its nodes: its pathColor, not the road.
    const glm::u8vec4 junction = colour(g.junction(1, 1));
    EXPECT_GT(junction.r, 200);
    EXPECT_GT(junction.g, 200);
    EXPECT_LT(junction.b, 60);
    // The first avenue lane (orange, 1 0.5 0), halfway between its nodes 2 and 3.
    const ObjectData* firstLane = TreeEdit::find(*roots, "/AIContoller/SecondMap/Paths/Path-1");
    ASSERT_TRUE(firstLane && firstLane->children.size() > 2);
    const glm::vec3 between = (firstLane->children[1].position + firstLane->children[2].position) * 0.5f;
    const glm::u8vec4 lane = colour(between);
    EXPECT_GT(lane.r, 200);
    EXPECT_NEAR(lane.g, 128, 30);
    EXPECT_LT(lane.b, 40);
    // The road beside the lane is dark grey; north is up.
    const glm::u8vec4 road = colour(between + glm::vec3(3.5f, 0, 0));
    EXPECT_LT(road.r, 100);
    EXPECT_EQ(road.r, road.g);
    EXPECT_LT(picture->pixel(world(g.junction(0, 2))).y, picture->pixel(world(g.junction(0, 0))).y);

    // Far-off and oddly typed objects draw nothing rather than tripping the picture up.
    auto odd = *roots;
    ObjectData* oddLane = TreeEdit::find(odd, "/AIContoller/SecondMap/Paths/Path-1");
    ASSERT_NE(oddLane, nullptr);
    oddLane->children[1].position = {1e30f, 0.0f, -1e30f};
    TreeEdit::set(*TreeEdit::component(*oddLane, "VehiclePath"), "pathColor", TreeEdit::text("red"));
    TreeEdit::set(*TreeEdit::component(*TreeEdit::find(odd, "/AIContoller/SecondMap/Ways/Way-1"), "VehicleWays"),
                  "stopDistance", TreeEdit::number(1e30));
    const auto drawn = NetworkRender::render(odd, 1, error);
    ASSERT_TRUE(drawn) << error;
    EXPECT_EQ(drawn->width, picture->width);

    EXPECT_FALSE(NetworkRender::render(*roots, 2, error));
    EXPECT_NE(error.find("the scene has 2 maps"), std::string::npos) << error;
}

}  // namespace
}  // namespace rideout
