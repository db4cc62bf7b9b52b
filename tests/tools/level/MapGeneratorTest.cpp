// The whole scene "Game" as the level tool writes it: it loads with the game's own loader, its
// ride manager points at real objects, the hand-written UI part merges in, and bad input is
// refused with its place and leaves the old file alone.
#include "tools/level/MapGenerator.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "camera/BikeCamera.hpp"
#include "content/ObjectTreeBuilder.hpp"
#include "content/ObjectTreeReader.hpp"
#include "content/SceneLoader.hpp"
#include "platform/core/Engine.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/LayerTable.hpp"
#include "support/TempDir.hpp"

namespace rideout {
namespace {

namespace fs = std::filesystem;
using T = TreeEdit;

// Creates the parent folders first. Binary mode keeps line ends as they are, which the
// byte-for-byte comparisons below need. The stream is a temporary, so the file is closed before
// the function returns.
void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so a comparison with expected text then
// fails instead of stopping the test.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test its own empty content folder. No UI part exists until a test writes one, so
// tests that don't call writePart see the generator's output alone.
class MapGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(content / "scenes");
        fs::create_directories(content / "templates");
    }
    // Overwrites an earlier part, so one test can try several in turn. A generator has to be run
    // after this call to pick up the new text.
    void writePart(const std::string& text) { writeText(content / MapGenerator::kUiPart, text); }

    testing::TempDir content;
};

// Returns a reference into the given roots, so they must outlive it. If the object or its
// component is missing, the failure is recorded and an empty component is returned, which lets the
// caller carry on; an ASSERT could not be used, as it needs a function returning void.
const ComponentData& rideManager(const std::vector<ObjectData>& roots) {
    const ObjectData* gm = T::find(roots, "/GameManager");
    EXPECT_NE(gm, nullptr);
    const ComponentData* part = gm ? T::component(*gm, "GameManager") : nullptr;
    EXPECT_NE(part, nullptr);
    static const ComponentData none;
    return part ? *part : none;
}

// A missing field gives an empty value rather than null. Lookups can therefore be chained, and a
// missing step shows up as empty text or zero items.
const Value& at(const ComponentData& c, const std::string& name) {
    static const Value none;
    const Value* v = T::field(c, name);
    return v ? *v : none;
}

// The same for a key inside a record. A value that has no fields finds nothing and also gives the
// empty value, so at(at(f, "firstMap"), "spawnPoints") is well defined even when "firstMap" is
// missing.
const Value& at(const Value& record, const std::string& name) {
    for (const auto& [k, v] : record.fields)
        if (k == name) return v;
    static const Value none;
    return none;
}

TEST_F(MapGeneratorTest, TheGeneratedSceneBuildsWithTheGamesLoader) {
    MapGenerator generator(7, content.str());
    std::string error;
    const auto text = generator.generate(error);
    ASSERT_TRUE(text) << error;
    const fs::path file = content / "scenes" / "Game.json";
    writeText(file, *text);

    SceneLoader loader(content.str());
    Engine engine;
    // The loader has to be attached before checkScene is given this engine.
    engine.setObjectBuilder(&loader);
    ASSERT_TRUE(loader.checkScene(engine, "Game", error)) << error;

    // Built but never woken, so no ride starts: the objects as the file leaves them.
    auto roots = ObjectTreeReader::read(file.string(), error);
    ASSERT_TRUE(roots) << error;
    // The batch is opened before building and is not closed in this test, which is what keeps the
    // built objects from waking.
    engine.beginBatch();
    ObjectTreeBuilder builder(engine, file.string(), ObjectTreeBuilder::Scope::Scene);
    ASSERT_TRUE(builder.build(*roots, nullptr, error)) << error;

    for (const char* path : {"/GameManager", "/CanvasCotroller", "/MainCamera", "/Sun", "/Skidmarks", "/AIContoller",
                             "/FirstMap", "/SecondMap"})
        EXPECT_NE(engine.findPath(path), nullptr) << path;
    // Asserted again because the loop only records failures, and the next line dereferences the
    // result.
    ASSERT_NE(engine.findPath("/CanvasCotroller"), nullptr);
    EXPECT_NE(engine.findPath("/CanvasCotroller")->getByTypeName("CanvasController"), nullptr);
    EXPECT_EQ(engine.findPath("/MainCamera")->tag(), "MainCamera");
    // Just one map is active in the file. The inactive one can still be found by path, which the
    // checks on its spawn points depend on.
    EXPECT_TRUE(engine.findPath("/FirstMap")->activeSelf());
    EXPECT_FALSE(engine.findPath("/SecondMap")->activeSelf());
    EXPECT_EQ(engine.findPath("/FirstMap/Harbour/WaterVolume")->layer(), LayerTable::kWater);
    for (const char* map : {"/FirstMap", "/SecondMap"}) {
        SceneObject* spawns = engine.findPath(std::string(map) + "/SpawnPoints");
        ASSERT_NE(spawns, nullptr) << map;
        EXPECT_EQ(spawns->transform().childCount(), 4u) << map;
    }
    // Two kilometres apart, so neither map shows in the other.
    const glm::vec3 a = engine.findPath("/FirstMap/SpawnPoints/Spawn0")->transform().position();
    const glm::vec3 b = engine.findPath("/SecondMap/SpawnPoints/Spawn0")->transform().position();
    // The limit is well under the 2 km spacing, because the first spawn point may stand at a
    // different place within each map.
    EXPECT_GT(glm::length(a - b), 1500.0f);
}

TEST_F(MapGeneratorTest, TheRideManagerPointsAtObjectsOfTheScene) {
    MapGenerator generator(7, content.str());
    std::string error;
    const auto roots = generator.roots(error);
    ASSERT_TRUE(roots) << error;
    const ComponentData& f = rideManager(*roots);

    int references = 0;
    // A std::function rather than a plain lambda, since the visitor calls itself for nested
    // values. "where" grows on the way down, so a broken reference is reported as, for example,
    // GameManager.firstMap.spawnPoints[2].
    std::function<void(const Value&, const std::string&)> visit = [&](const Value& v, const std::string& where) {
        // Only text starting with a slash is a scene path. Template names such as
        // "template:Motorbike0" name no object of the scene and are passed over.
        if (v.kind == Value::Kind::String && !v.text.empty() && v.text[0] == '/') {
            ++references;
            EXPECT_NE(T::find(*roots, v.text), nullptr) << where << " = " << v.text;
        } else if (v.kind == Value::Kind::Record) {
            for (const auto& [k, e] : v.fields) visit(e, where + "." + k);
        } else if (v.kind == Value::Kind::Array) {
            for (std::size_t i = 0; i < v.items.size(); ++i) visit(v.items[i], where + "[" + std::to_string(i) + "]");
        }
    };
    for (const auto& field : f.fields) visit(field.value, "GameManager." + field.name);
    // Keeps the walk from passing because it found nothing to check. The two map roots, eight
    // spawn points and the canvas controller named below already make eleven.
    EXPECT_GE(references, 12);

    EXPECT_EQ(at(at(f, "firstMap"), "firstMapRoot").text, "/FirstMap");
    EXPECT_EQ(at(at(f, "secondMap"), "secondMapRoot").text, "/SecondMap");
    ASSERT_EQ(at(at(f, "firstMap"), "spawnPoints").items.size(), 4u);
    ASSERT_EQ(at(at(f, "secondMap"), "spawnPoints").items.size(), 4u);
    // rfind with position 0 is a prefix test. It catches a second map whose list points at the
    // first map's spawn points, which would still be valid paths.
    for (const auto& p : at(at(f, "secondMap"), "spawnPoints").items) EXPECT_EQ(p.text.rfind("/SecondMap/", 0), 0u);
    std::vector<std::string> cars;
    for (const auto& c : at(f, "carTemplates").items) cars.push_back(c.text);
    // Compared as a vector, so the order of the motorcycles counts as well as their names.
    EXPECT_EQ(cars, (std::vector<std::string>{"template:Motorbike0", "template:Motorbike1", "template:Motorbike2",
                                              "template:Motorbike3"}));
    EXPECT_EQ(at(f, "canvasController").text, "/CanvasCotroller");
}

TEST_F(MapGeneratorTest, TheSameSeedWritesTheSameFile) {
    std::string error;
    // Separate generators, so equal output comes from the seed and the content folder and not from
    // state kept inside one object. The third seed shows that the seed has an effect at all.
    MapGenerator a(21, content.str()), b(21, content.str()), c(22, content.str());
    const auto ta = a.generate(error), tb = b.generate(error), tc = c.generate(error);
    ASSERT_TRUE(ta && tb && tc) << error;
    EXPECT_EQ(*ta, *tb);
    EXPECT_NE(*ta, *tc);
}

// The committed scene is the generator's output: a change to the generator, the UI part or the
// templates that is not followed by a regeneration shows here.
TEST(ShippedScene, IsWhatTheGeneratorWrites) {
    std::string error;
    const auto text = MapGenerator(7, RIDEOUT_CONTENT_ROOT).generate(error);
    ASSERT_TRUE(text) << error;
    // EXPECT_TRUE on the comparison instead of EXPECT_EQ, so a mismatch prints the hint below and
    // not two whole scene files.
    EXPECT_TRUE(*text == readText(fs::path(RIDEOUT_CONTENT_ROOT) / "scenes" / "Game.json"))
        << "data/scenes/Game.json is out of date: run build/rideout-level generate --seed 7 --out data/scenes/Game.json";
}

// In the shipped scene the chase camera pulls in at a building and at a boundary wall, exactly at
// the face it hits; the road under the motorcycle never pulls it in, and neither does anything
// once the mask is emptied.
TEST(ShippedScene, TheChaseCameraPullsInAtBuildingsAndWalls) {
    const int buildings = LayerTable().index("Buildings");
    // Stops here if the layer is unknown, because the index is turned into a mask bit below.
    ASSERT_GE(buildings, 0);
    SceneLoader loader(RIDEOUT_CONTENT_ROOT);
    Engine engine;
    engine.setObjectBuilder(&loader);
    std::string error;
    ASSERT_TRUE(engine.loadSceneNow("Game", error)) << error;
    engine.frame(1.0f / 60);
    SceneObject* main = engine.findPath("/MainCamera");
    ASSERT_NE(main, nullptr);
    BikeCamera* chase = main->get<BikeCamera>();
    ASSERT_NE(chase, nullptr);
    EXPECT_EQ(chase->lineOfSightMask, LayerTable::bit(buildings));
    // This is also the result when nothing is hit, so 5 below means "not pulled in" and anything
    // shorter means a hit.
    chase->distance = 5.0f;

    // Half a metre in front of the south face (−Z) of each, looking north at it.
    for (const char* path : {"/FirstMap/Bounds/North", "/FirstMap/Bounds/West", "/FirstMap/Blocks/Block0_1/Building0",
                             "/FirstMap/Blocks/Block3_2/Building0"}) {
        SCOPED_TRACE(path);
        SceneObject* o = engine.findPath(path);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->layer(), buildings);
        const BoxCollider* box = o->get<BoxCollider>();
        ASSERT_NE(box, nullptr);
        const glm::vec3 centre = o->transform().position();
        // For a box 20 m deep centred at z = 100, the south face is at 90 and the start at 89.5,
        // so looking north must give 0.5. This relies on the box being unscaled, aligned with the
        // axes and centred on its object.
        const glm::vec3 from{centre.x, centre.y, centre.z - box->size().z * 0.5f - 0.5f};
        // Set again on each pass, because the previous one ended with an empty mask.
        chase->lineOfSightMask = LayerTable::bit(buildings);
        EXPECT_NEAR(chase->AdjustLineOfSight(from, {0.0f, 0.0f, 1.0f}), 0.5f, 1e-3f);
        // The same ray with nothing in the mask must give the full distance, which shows that the
        // pull-in above came from the mask's layer.
        chase->lineOfSightMask = 0;
        EXPECT_FLOAT_EQ(chase->AdjustLineOfSight(from, {0.0f, 0.0f, 1.0f}), 5.0f);
    }
    chase->lineOfSightMask = LayerTable::bit(buildings);
    // Starts one metre above the spawn point and looks straight down for 5 m, so the ray goes
    // through the road surface. It is not shortened, as the road is not on the Buildings layer.
    const glm::vec3 spawn = engine.findPath("/FirstMap/SpawnPoints/Spawn0")->transform().position();
    EXPECT_FLOAT_EQ(chase->AdjustLineOfSight(spawn + glm::vec3(0.0f, 1.0f, 0.0f), {0.0f, -1.0f, 0.0f}), 5.0f)
        << "the road is not in the way";
}

TEST_F(MapGeneratorTest, TheUiPartAddsItsObjectsAndFillsTheRideManagersFields) {
    // "objects" adds new root objects, while "fields" is keyed by object path, then component
    // type, then field. The firstMap record here repeats a key the generator also writes, to
    // exercise merging into an existing record.
    writePart(R"({
      "objects": [ { "name": "Canvas", "children": [ { "name": "TapToStart" } ] } ],
      "fields": { "/GameManager": { "GameManager": {
          "tapToStartPanel": "/Canvas/TapToStart",
          "firstMap": { "firstMapRoot": "/FirstMap" } } } }
    })");
    MapGenerator generator(7, content.str());
    std::string error;
    const auto roots = generator.roots(error);
    ASSERT_TRUE(roots) << error;
    // Objects from the part come after the generator's own roots.
    EXPECT_EQ(roots->back().name, "Canvas");
    EXPECT_NE(T::find(*roots, "/Canvas/TapToStart"), nullptr);
    const ComponentData& f = rideManager(*roots);
    EXPECT_EQ(at(f, "tapToStartPanel").text, "/Canvas/TapToStart");
    // The part's firstMap record holds only firstMapRoot. Were the record replaced as a whole, the
    // four spawn points would be gone and this would be 0.
    EXPECT_EQ(at(at(f, "firstMap"), "spawnPoints").items.size(), 4u) << "records merge key by key";
    ASSERT_TRUE(generator.generate(error)) << error;
}

TEST_F(MapGeneratorTest, ABadUiPartIsRefusedWithItsPlace) {
    // "place" is the part of the message that locates the mistake. For the text that is not valid
    // JSON there is no key to name, so the file name alone is expected.
    struct Case {
        const char* text;
        const char* place;
    };
    const Case cases[] = {
        {R"({ "objects": [], "extra": 1 })", "extra: unknown key"},
        {R"({ "objects": [ { "tag": "x" } ] })", "objects[0]"},
        {R"({ "objects": [ { "name": "FirstMap" } ] })", "\"FirstMap\" is already a root"},
        {R"({ "fields": { "/Nowhere": { "GameManager": {} } } })", "fields./Nowhere"},
        {R"({ "fields": { "/GameManager": { "Camera": {} } } })", "fields./GameManager.Camera"},
        {R"({ "objects": [ )", "GameUi.json"},
    };
    for (const auto& c : cases) {
        writePart(c.text);
        // A new generator for each case, run after the part is rewritten, so no case sees
        // another's input.
        MapGenerator generator(7, content.str());
        std::string error;
        EXPECT_FALSE(generator.generate(error)) << c.text;
        EXPECT_NE(error.find("GameUi.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.place), std::string::npos) << error;
    }
}

#ifdef RIDEOUT_LEVEL_BINARY
// The tool itself: writes the file on success, and on failure says why and leaves it untouched.
TEST_F(MapGeneratorTest, TheLevelToolWritesOnlyAFileThatLoads) {
    const fs::path tool = RIDEOUT_LEVEL_BINARY;
    ASSERT_TRUE(fs::exists(tool)) << tool;
    const fs::path out = content / "scenes" / "Game.json";
    // The error output goes into a file inside the content folder, where the test can read the
    // reason after the process has ended.
    const std::string run = tool.string() + " generate --seed 5 --out " + out.string() + " --content " + content.str() +
                            " 2>" + (content / "stderr.txt").string();

    ASSERT_EQ(std::system(run.c_str()), 0) << readText(content / "stderr.txt");
    std::string error;
    const auto expected = MapGenerator(5, content.str()).generate(error);
    ASSERT_TRUE(expected) << error;
    // The tool must produce exactly what the generator gives in this process for the same seed and
    // content folder.
    EXPECT_EQ(readText(out), *expected);

    // Puts known text where the good scene was, then breaks the UI part and repeats the same
    // command. The text surviving shows that a refused scene is not written over the old file.
    writeText(out, "old");
    writePart(R"({ "fields": { "/Nowhere": {} } })");
    EXPECT_NE(std::system(run.c_str()), 0);
    EXPECT_EQ(readText(out), "old");
    EXPECT_NE(readText(content / "stderr.txt").find("fields./Nowhere"), std::string::npos);
    // Nor may a temporary file be left next to the output.
    EXPECT_FALSE(fs::exists(out.string() + ".tmp"));
}
#endif

}  // namespace
}  // namespace rideout
