// The lane editing aids as a tool: names and links settle in one run, references follow renamed
// objects, and the tool writes only a file that then checks.
#include "tools/level/NetworkFix.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "NetworkFixture.hpp"
#include "content/ObjectTreeWriter.hpp"
#include "tools/level/NetworkCheck.hpp"
#include "tools/level/TreeEdit.hpp"

namespace rideout {
namespace {

using T = TreeEdit;
namespace fs = std::filesystem;

// The fixture with its lane's nodes named A, B and C, links between them missing, C without its
// VehicleWay, and a junction of the junction group misnamed; the junctions and the light name the nodes
// by their old names.
std::string brokenNetwork() {
    std::string text = testing::networkFixture();
    auto replaceAll = [&](const std::string& from, const std::string& to) {
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
    };
    replaceAll("/AIContoller/Path-1/1", "/AIContoller/Lane/A");
    replaceAll("/AIContoller/Path-1/3", "/AIContoller/Lane/C");
    replaceAll("\"way_before\": \"/AIContoller/Path-1/1\", ", "");
    replaceAll("\"way_next\": \"/AIContoller/Path-1/2\", ", "");
    replaceAll("\"way_before\": \"/AIContoller/Path-1/2\", ", "");
    replaceAll("\"way_next\": \"/AIContoller/Path-1/3\", ", "");
    replaceAll("\"name\": \"Path-1\"", "\"name\": \"Lane\"");
    replaceAll("\"name\": \"1\"", "\"name\": \"A\"");
    replaceAll("\"name\": \"2\"", "\"name\": \"B\"");
    replaceAll("\"name\": \"3\"", "\"name\": \"C\"");
    replaceAll("Ways/Way-1", "Ways/First");
    replaceAll("\"name\": \"Way-1\"", "\"name\": \"First\"");
    return text;
}

std::string link(const ObjectData& node, const char* field) {
    const ComponentData* way = T::component(node, "VehicleWay");
    const Value* v = way ? T::field(*way, field) : nullptr;
    return v ? v->text : "(none)";
}

TEST(NetworkFix, ALaneNamedABCIsNamedAndLinkedInOneRun) {
    auto roots = testing::parseNetwork(brokenNetwork());
    // C loses its VehicleWay, and with it its link to the far junction: fix cannot know that one.
    ObjectData* c = T::find(roots, "/AIContoller/Lane/C");
    ASSERT_NE(c, nullptr);
    c->components.erase(c->components.begin());
    ASSERT_FALSE(NetworkFix::fix(roots).empty());

    // The lane keeps its own name: its parent holds more than lanes, so it is no group of lanes.
    const ObjectData* lane = T::find(roots, "/AIContoller/Lane");
    ASSERT_NE(lane, nullptr);
    ASSERT_EQ(lane->children.size(), 3u);
    EXPECT_EQ(lane->children[0].name, "1");
    EXPECT_EQ(lane->children[1].name, "2");
    EXPECT_EQ(lane->children[2].name, "3");
    const std::string p = "/AIContoller/Lane/";
    EXPECT_EQ(link(lane->children[0], "way_next"), p + "2");
    EXPECT_EQ(link(lane->children[1], "way_next"), p + "3");
    EXPECT_EQ(link(lane->children[2], "way_before"), p + "2");
    EXPECT_EQ(link(lane->children[1], "way_before"), p + "1");
    ASSERT_NE(T::component(lane->children[2], "VehicleWay"), nullptr) << "a child without a VehicleWay gets one";
    EXPECT_EQ(link(lane->children[0], "way_before"), "/AIContoller/Ways/Way-1") << "the lane's link to its junction stays";
    EXPECT_EQ(link(lane->children[2], "way_next"), "(none)") << "the far end's junction is not guessed";

    // References to the old names follow: the junctions' exits, the signal group and the light.
    const ComponentData* first = T::component(*T::find(roots, "/AIContoller/Ways/Way-1"), "VehicleWays");
    ASSERT_NE(first, nullptr) << "the junction group is named by place";
    EXPECT_EQ(T::field(*first, "way1")->text, p + "1");
    const ComponentData* second = T::component(*T::find(roots, "/AIContoller/Ways/Way-2"), "VehicleWays");
    EXPECT_EQ(T::field(*second, "way1")->text, p + "3");
    EXPECT_EQ(T::field(*second, "TrafficWays1")->items.at(0).text, p + "3");
    EXPECT_EQ(T::field(*T::component(*T::find(roots, "/AIContoller/Light-1"), "TrafficLight"), "Way")->text, p + "3");

    EXPECT_TRUE(NetworkFix::fix(roots).empty()) << "a second run finds nothing to do";
}

TEST(NetworkFix, ABareChildOfALaneBecomesANodeThatChecks) {
    auto roots = testing::parseNetwork(testing::networkFixture());
    auto& kids = T::find(roots, "/AIContoller/Path-1")->children;
    ObjectData bare = T::object("New", {0.0f, 0.0f, 25.0f});
    kids.insert(kids.begin() + 2, bare);  // between "2" and "3"
    NetworkFix::fix(roots);
    ASSERT_EQ(kids.size(), 4u);
    EXPECT_EQ(kids[2].name, "3");
    EXPECT_EQ(kids[3].name, "4");
    EXPECT_EQ(link(kids[1], "way_next"), "/AIContoller/Path-1/3");
    EXPECT_EQ(link(kids[2], "way_next"), "/AIContoller/Path-1/4");
    // The old "3" is now "4", and what named it follows.
    const ComponentData* second = T::component(*T::find(roots, "/AIContoller/Ways/Way-2"), "VehicleWays");
    EXPECT_EQ(T::field(*second, "way1")->text, "/AIContoller/Path-1/4");
    testing::NetworkContent content;
    std::string all;
    for (const auto& f : NetworkCheck("fixture.json", content.str()).check(roots)) all += f + "\n";
    EXPECT_EQ(all, "");
}

TEST(NetworkFix, NamesThatTradePlacesKeepTheirReferences) {
    auto roots = testing::parseNetwork(testing::networkFixture());
    auto& kids = T::find(roots, "/AIContoller/Path-1")->children;
    std::swap(kids[0], kids[2]);  // "3", "2", "1": the old "1" is now last and becomes "3"
    NetworkFix::fix(roots);
    const ComponentData* first = T::component(*T::find(roots, "/AIContoller/Ways/Way-1"), "VehicleWays");
    EXPECT_EQ(T::field(*first, "way1")->text, "/AIContoller/Path-1/3") << "still the node that junction leads to";
    EXPECT_EQ(link(kids[2], "way_before"), "/AIContoller/Path-1/2");
    EXPECT_EQ(link(kids[2], "way_next"), "/AIContoller/Path-1/2") << "the old first node's junction link became interior";
}

#ifdef RIDEOUT_LEVEL_BINARY
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(NetworkFix, TheToolWritesOnlyAFileThatChecks) {
    testing::NetworkContent content;
    fs::create_directories(content.dir / "scenes");
    const fs::path file = content.dir / "scenes" / "Net.json";
    const std::string run = std::string(RIDEOUT_LEVEL_BINARY) + " fix " + file.string() + " >" +
                            (content.dir / "out.txt").string() + " 2>&1";

    // C keeps its link to the far junction: the fixed file checks and is written.
    std::ofstream(file) << brokenNetwork();
    ASSERT_EQ(std::system(run.c_str()), 0) << readText(content.dir / "out.txt");
    std::string error;
    const auto fixed = ObjectTreeReader::read(file.string(), error);
    ASSERT_TRUE(fixed) << error;
    EXPECT_TRUE(NetworkCheck(file.string(), content.str()).check(*fixed).empty());
    EXPECT_NE(T::find(*fixed, "/AIContoller/Lane/3"), nullptr);
    EXPECT_NE(T::find(*fixed, "/AIContoller/Ways/Way-1"), nullptr);
    const std::string check = std::string(RIDEOUT_LEVEL_BINARY) + " check " + file.string() + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0);

    // A fault fix cannot mend (a junction with ways 5): nothing is written, the fault is shown.
    std::string bad = brokenNetwork();
    bad.replace(bad.find("\"ways\": 1"), 9, "\"ways\": 5");
    std::ofstream(file, std::ios::trunc) << bad;
    EXPECT_NE(std::system(run.c_str()), 0);
    EXPECT_EQ(readText(file), bad);
    EXPECT_NE(readText(content.dir / "out.txt").find("Net.json: /AIContoller/Ways/Way-1: VehicleWays.ways is 5"),
              std::string::npos)
        << readText(content.dir / "out.txt");
    EXPECT_NE(std::system(check.c_str()), 0) << "check exits 1 on a fault";
}
#endif

}  // namespace
}  // namespace rideout
