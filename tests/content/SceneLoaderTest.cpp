// Scenes and templates from data files: what a good file builds, how a bad one is refused, and
// that checking a file never touches the running game.
#include "content/SceneLoader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/core/Reflection.hpp"
#include "support/TempDir.hpp"

namespace rideout {
namespace {

// One log shared by every probe, in call order, which is what lets a test compare the exact
// sequence of callbacks. Being static, it keeps its lines from test to test until someone clears
// it.
std::vector<std::string>& events() {
    static std::vector<std::string> e;
    return e;
}

// A record nested inside the probe. It holds a reference as well as a plain number, so that
// references have to be resolved inside records too, not just in a component's own fields.
struct ProbeSettings : Record {
    float maxWheelie = 0.0f;
    Ref<Transform> mount;
};

// Carries one field for each kind of value the tests put in a file: numbers, a flag, text, a
// vector, references to an object, a transform and a component, a list of references, a template
// name and a record. Its callbacks write "<object>.<callback>" to the log, and awake also adds the
// target's name when one is set.
class LoaderProbe : public Component {
public:
    int count = 0;
    float speed = 0.0f;
    bool flag = false;
    std::string label;
    glm::vec3 offset{0.0f};
    Ref<SceneObject> target;
    Ref<Transform> pivot;
    Ref<LoaderProbe> peer;
    std::vector<Ref<SceneObject>> points;
    TemplateRef spawn;
    ProbeSettings settings;

    // Awake runs once the whole tree exists, so references must already be set here.
    void awake() override {
        events().push_back(object().name() + ".awake" + (target ? " target=" + target->name() : ""));
    }
    void onEnable() override { events().push_back(object().name() + ".onEnable"); }
    void start() override { events().push_back(object().name() + ".start"); }
    void onDisable() override { events().push_back(object().name() + ".onDisable"); }
    void onDestroy() override { events().push_back(object().name() + ".onDestroy"); }
};

}  // namespace

// Stands outside the unnamed namespace so that code in another source file can call it. The types
// must be registered before a file that uses them is loaded, since the loader looks up component
// types and field names by the names given here.
void registerSceneLoaderTestTypes(TypeRegistry& types) {
    types.record<ProbeSettings>("ProbeSettings", [](auto& t) { t.fields(RIDEOUT_FIELDS(maxWheelie, mount)); });
    types.component<LoaderProbe>("LoaderProbe", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(count, speed, flag, label, offset, target, pivot, peer, points, spawn,
                                settings));
    });
}

namespace {

// Gives each test a temporary data directory. A test writes its files with scene() and templ(),
// then calls open(), then loads or instantiates. The members are destroyed in reverse order, so
// the engine goes before the loader it points to, and the directory goes last.
class SceneLoading : public ::testing::Test {
protected:
    // Also called by hand in the table of bad files, after the directory has been emptied, so it
    // has to work more than once in the same test.
    void SetUp() override {
        events().clear();
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "templates");
    }
    void TearDown() override { events().clear(); }

    void scene(const std::string& name, const std::string& text) { write("scenes/" + name + ".json", text); }
    void templ(const std::string& name, const std::string& text) { write("templates/" + name + ".json", text); }
    void write(const std::string& relative, const std::string& text) {
        std::ofstream(dir / relative) << text;
    }
    /// A loader and engine over the files written so far.
    void open() {
        // The loader is given to the engine as a plain pointer and stays owned by the fixture. The
        // build list is taken at this moment, so scene files should be written before this call.
        loader = std::make_unique<SceneLoader>(dir.str());
        engine = std::make_unique<Engine>();
        engine->setObjectBuilder(loader.get());
        engine->setBuildList(loader->buildList());
    }
    // Gives null both when nothing is at the path and when the object there has no probe.
    LoaderProbe* probe(const std::string& path) const {
        SceneObject* o = engine->findPath(path);
        return o ? o->get<LoaderProbe>() : nullptr;
    }

    testing::TempDir dir;
    std::unique_ptr<SceneLoader> loader;
    std::unique_ptr<Engine> engine;
};

// Manager refers to Helper, which comes later in the file, so references cannot be resolved while
// objects are still being read in order. The two Lamps share a name, and "/City/Lamp[1]" picks the
// second, as indices count from zero. Helper is a disabled component on an active object, while
// Hidden is an inactive object with an enabled component.
const char* kGoodScene = R"({ "objects": [
  { "name": "City", "tag": "Respawn", "layer": 4, "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
    "children": [
      { "name": "Spawn", "position": [0, 0, 5] },
      { "name": "Lamp" }, { "name": "Lamp" } ] },
  { "name": "Manager", "components": [ { "type": "LoaderProbe", "fields": {
      "count": 7, "speed": 2.5, "flag": true, "label": "hi", "offset": [1, 0, -1],
      "target": "/City/Spawn", "pivot": "/City", "peer": "/Helper", "points": ["/City/Lamp[1]", "/City"],
      "spawn": "template:Bike",
      "settings": { "maxWheelie": 40, "mount": "/City/Spawn" } } } ] },
  { "name": "Helper", "components": [ { "type": "LoaderProbe", "enabled": false } ] },
  { "name": "Hidden", "active": false, "components": [ { "type": "LoaderProbe" } ] }
] })";

// References in a template start from its own root: "." is the root and "./Body/Wheel" a path
// below it. The root's position of 9, 9, 9 is there to be replaced by the pose given to
// instantiate, and its uneven scale to be kept.
const char* kBikeTemplate = R"({ "objects": [
  { "name": "Player", "tag": "Player", "position": [9, 9, 9], "scale": [1, 2, 1],
    "components": [ { "type": "LoaderProbe", "fields": {
        "target": "./Body/Wheel", "pivot": ".", "peer": "./Body", "settings": { "mount": "./Body/Wheel" } } } ],
    "children": [ { "name": "Body", "position": [0, 1, 0],
        "components": [ { "type": "LoaderProbe", "fields": { "target": "." } } ],
        "children": [ { "name": "Wheel", "position": [0, 0, 0.7] } ] } ] } ] })";

TEST_F(SceneLoading, AGoodSceneBuildsItsObjectsFieldsAndReferences) {
    scene("Menu", kGoodScene);
    templ("Bike", kBikeTemplate);
    open();
    std::string error;
    ASSERT_TRUE(engine->loadSceneNow("Menu", error)) << error;

    SceneObject* city = engine->findPath("/City");
    ASSERT_NE(city, nullptr);
    EXPECT_EQ(city->tag(), "Respawn");
    EXPECT_EQ(city->layer(), 4);
    EXPECT_NEAR(city->transform().eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_NEAR(city->transform().localScale().x, 2.0f, 1e-6f);
    // The child's local offset is turned and scaled by its parent.
    const glm::vec3 spawn = engine->findPath("/City/Spawn")->transform().position();
    // Spawn's local (0, 0, 5) is doubled to (0, 0, 10), turned by 90 degrees to (10, 0, 0), then
    // moved by City's (1, 2, 3). That gives (11, 2, 3).
    EXPECT_NEAR(spawn.x, 11.0f, 1e-4f);
    EXPECT_NEAR(spawn.z, 3.0f, 1e-4f);

    LoaderProbe* m = probe("/Manager");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->count, 7);
    EXPECT_FLOAT_EQ(m->speed, 2.5f);
    EXPECT_TRUE(m->flag);
    EXPECT_EQ(m->label, "hi");
    EXPECT_EQ(m->offset, glm::vec3(1, 0, -1));
    // References are compared by address, so a different object with the same name would fail
    // here.
    EXPECT_EQ(m->target.get(), engine->findPath("/City/Spawn"));
    EXPECT_EQ(m->pivot.get(), &city->transform());
    EXPECT_EQ(m->peer.get(), probe("/Helper"));
    ASSERT_EQ(m->points.size(), 2u);
    EXPECT_EQ(m->points[0].get(), engine->findPath("/City/Lamp[1]"));
    EXPECT_EQ(m->points[1].get(), city);
    // The "template:" prefix in the file marks the kind of reference and is not part of the stored
    // name.
    EXPECT_EQ(m->spawn.name, "Bike");
    EXPECT_FLOAT_EQ(m->settings.maxWheelie, 40.0f);
    EXPECT_EQ(m->settings.mount.get(), &engine->findPath("/City/Spawn")->transform());

    EXPECT_FALSE(probe("/Helper")->enabled());
    EXPECT_FALSE(engine->findPath("/Hidden")->activeSelf());
}

TEST_F(SceneLoading, ASceneWakesWholeBeforeAnythingStarts) {
    scene("Menu", kGoodScene);
    templ("Bike", kBikeTemplate);
    open();
    std::string error;
    ASSERT_TRUE(engine->loadSceneNow("Menu", error)) << error;
    // Awake sees its references; the disabled component wakes but is not enabled; the inactive
    // object does neither; nothing starts before the first frame.
    const std::vector<std::string> woken = {"Manager.awake target=Spawn", "Manager.onEnable", "Helper.awake"};
    EXPECT_EQ(events(), woken);
    // The first frame adds one line. Helper is disabled and Hidden is inactive, so neither starts,
    // and nothing wakes or is enabled a second time.
    engine->frame(1.0f / 60);
    std::vector<std::string> started = woken;
    started.push_back("Manager.start");
    EXPECT_EQ(events(), started);
}

TEST_F(SceneLoading, TemplateCopiesPointAtThemselvesAndKeepTheRootName) {
    scene("Menu", R"({"objects": []})");
    templ("Bike", kBikeTemplate);
    open();
    // A quarter turn about the vertical axis, which takes +Z, the bike's forward, to +X. The other
    // copy gets the identity rotation, as glm::quat takes w first.
    const glm::quat yaw = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    SceneObject* a = engine->instantiate("Bike", {10, 0, 0}, yaw);
    SceneObject* b = engine->instantiate("Bike", {-10, 0, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);

    // Two copies exist at once, so a reference that led to the template itself or to the other
    // copy would differ from the pointers found under this one.
    for (SceneObject* copy : {a, b}) {
        SCOPED_TRACE(pathOf(*copy));
        EXPECT_EQ(copy->name(), "Player");
        EXPECT_EQ(copy->tag(), "Player");
        SceneObject* body = &copy->transform().findChild("Body")->object();
        SceneObject* wheel = &copy->transform().findChild("Body/Wheel")->object();
        auto* root = copy->get<LoaderProbe>();
        EXPECT_EQ(root->target.get(), wheel);
        EXPECT_EQ(root->pivot.get(), &copy->transform());
        EXPECT_EQ(root->peer.get(), body->get<LoaderProbe>());
        EXPECT_EQ(root->settings.mount.get(), &wheel->transform());
        EXPECT_EQ(body->get<LoaderProbe>()->target.get(), copy);  // "." inside a child is still the root
    }
    // The pose replaces the file's; the scale stays.
    EXPECT_NEAR(glm::distance(a->transform().position(), glm::vec3(10, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(a->transform().eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(a->transform().localScale(), glm::vec3(1, 2, 1));
    // The wheel is at (0, 1, 0.7) from the root, counting Body's offset. The root's scale makes
    // that (0, 2, 0.7), the turn makes it (0.7, 2, 0), and the position adds 10 to x.
    const glm::vec3 wheel = a->transform().findChild("Body/Wheel")->position();
    EXPECT_NEAR(wheel.x, 10.7f, 1e-4f);  // forward of a bike turned to +X
    EXPECT_NEAR(wheel.y, 2.0f, 1e-4f);   // body 1 m up, doubled by the root's scale
}

TEST_F(SceneLoading, TemplatesAreReadOnce) {
    templ("Bike", kBikeTemplate);
    open();
    ASSERT_NE(engine->instantiate("Bike", {}, glm::quat(1, 0, 0, 0)), nullptr);
    // Overwrites the file with text that cannot be parsed. The second copy can therefore succeed
    // only if the loader kept what it read the first time.
    templ("Bike", "not json any more");
    SceneObject* again = engine->instantiate("Bike", {}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->name(), "Player");
}

TEST_F(SceneLoading, TheBuildListStartsWithMenuAndGame) {
    scene("Menu", R"({"objects": []})");
    scene("Game", R"({"objects": []})");
    // Written before Alpha, yet expected after it: scenes other than Menu and Game are listed by
    // name, not by the order of creation.
    scene("Zeta", R"({"objects": []})");
    scene("Alpha", R"({"objects": []})");
    write("scenes/notes.txt", "not a scene");
    open();
    EXPECT_EQ(loader->buildList(), (std::vector<std::string>{"Menu", "Game", "Alpha", "Zeta"}));
}

// Each case is one broken file. It must be refused with a message that names the file, the place
// in it and the reason, while the scene already running stays untouched. Loading and validateAll
// must also agree on the wording.
TEST_F(SceneLoading, BadFilesAreRefusedWithFilePlaceAndReason) {
    struct Case {
        const char* what;
        bool isTemplate;
        std::string text;
        std::vector<std::string> expected;  ///< fragments of the message
    };
    // The opening of a scene with one probe on object A, cut off just before the value of
    // "fields". A case appends that value and then closes the component, the list, the object and
    // the rest, or adds further root objects before the end.
    const std::string probeOn = R"({ "objects": [ { "name": "A", "components": [ { "type": "LoaderProbe", "fields": )";
    const std::vector<Case> cases = {
        {"syntax", false, "{ \"objects\": [\n  { \"name\": \"A\",\n    \"tag\": }\n] }", {"line 3, column 12", "syntax error"}},
        {"not an object list", false, R"({ "objects": {} })", {"objects", "expected an array of objects"}},
        {"unknown top-level key", false, R"({ "objects": [], "extra": 1 })", {"extra", "unknown key \"extra\""}},
        {"unknown object key", false, R"({ "objects": [ { "name": "A", "colour": 1 } ] })",
         {"objects[0].colour", "unknown key \"colour\""}},
        {"no name", false, R"({ "objects": [ { "tag": "X" } ] })", {"objects[0]", "no \"name\""}},
        {"unknown key after the children", false,
         R"({ "objects": [ { "name": "A", "children": [ { "name": "B", "children": [ { "name": "C" } ] } ], "colour": 1 } ] })",
         {"objects[0].colour", "unknown key \"colour\""}},
        {"grandchild without a name", false,
         R"({ "objects": [ { "name": "A", "children": [ { "name": "B" }, { "name": "C", "children": [ { "tag": "X" } ] } ] } ] })",
         {"objects[0].children[1].children[0]", "no \"name\""}},
        {"slash in name", false, R"({ "objects": [ { "name": "A/B" } ] })", {"objects[0].name", "'/'"}},
        {"short vector", false, R"({ "objects": [ { "name": "A", "position": [1, 2] } ] })",
         {"objects[0].position", "an array of 3 numbers"}},
        {"layer out of range", false, R"({ "objects": [ { "name": "A", "layer": 32 } ] })",
         {"objects[0].layer", "0 to 31"}},
        {"unknown component", false,
         R"({ "objects": [ { "name": "A", "children": [ { "name": "B" }, { "name": "C", "components": [ { "type": "NoSuchThing" } ] } ] } ] })",
         {"objects[0].children[1].components[0].type", "unknown component type \"NoSuchThing\""}},
        {"record is not a component", false,
         R"({ "objects": [ { "name": "A", "components": [ { "type": "ProbeSettings" } ] } ] })",
         {"objects[0].components[0].type", "unknown component type"}},
        {"unknown field", false, probeOn + R"({ "sped": 1 } } ] } ] })",
         {"objects[0].components[0].fields.sped", "LoaderProbe has no field \"sped\""}},
        {"unknown sub-field", false, probeOn + R"({ "settings": { "maxWheely": 1 } } } ] } ] })",
         {"objects[0].components[0].fields.settings.maxWheely", "ProbeSettings has no field \"maxWheely\""}},
        {"wrong type", false, probeOn + R"({ "speed": "fast" } } ] } ] })",
         {"objects[0].components[0].fields.speed", "expected a number, found a string"}},
        {"fraction for a whole number", false, probeOn + R"({ "count": 1.5 } } ] } ] })",
         {"fields.count", "a whole number"}},
        {"dangling reference", false, probeOn + R"({ "target": "/Nowhere" } } ] } ] })",
         {"objects[0].components[0].fields.target", "no object at \"/Nowhere\""}},
        {"dangling reference in a list", false, probeOn + R"({ "points": ["/A", "/A/Gone"] } } ] } ] })",
         {"fields.points[1]", "no object at \"/A/Gone\""}},
        {"dangling reference in a record", false, probeOn + R"({ "settings": { "mount": "/B" } } } ] } ] })",
         {"fields.settings.mount", "no object at \"/B\""}},
        {"reference without the component", false,
         probeOn + R"({ "peer": "/B" } } ] }, { "name": "B" } ] })",
         {"fields.peer", "has no component of the field's type"}},
        {"ambiguous reference", false,
         probeOn + R"({ "target": "/City/Spawn" } } ] },
            { "name": "City", "children": [ { "name": "Spawn" }, { "name": "Spawn" } ] } ] })",
         {"fields.target", "ambiguous", "2 objects at \"/City/Spawn\""}},
        {"relative reference in a scene", false, probeOn + R"({ "target": "./A" } } ] } ] })",
         {"fields.target", "absolute path"}},
        {"unknown template", false, probeOn + R"({ "spawn": "template:Nope" } } ] } ] })",
         {"fields.spawn", "no template named \"Nope\""}},
        {"absolute reference in a template", true,
         R"({ "objects": [ { "name": "T", "components": [ { "type": "LoaderProbe", "fields": { "target": "/A" } } ] } ] })",
         {"objects[0].components[0].fields.target", "refers only to objects of its own"}},
        {"dangling relative reference", true,
         R"({ "objects": [ { "name": "T", "components": [ { "type": "LoaderProbe", "fields": { "target": "./Body/Tyre/Valve" } } ],
              "children": [ { "name": "Body" } ] } ] })",
         {"fields.target", "no object at \"./Body/Tyre/Valve\" (nothing at \"./Body/Tyre\")"}},
        {"two roots in a template", true, R"({ "objects": [ { "name": "T" }, { "name": "U" } ] })",
         {"exactly one root object"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events().clear();
        // Empties the directory between cases. A bad file left from the previous case would be a
        // second entry in the validateAll result below.
        std::filesystem::remove_all(dir.path());
        SetUp();
        // Menu and Game are both valid, so the one failure that validateAll reports can come only
        // from Bad. Live's probe is there to notice if the running scene is disturbed.
        scene("Menu", R"({ "objects": [ { "name": "Live", "components": [ { "type": "LoaderProbe" } ] } ] })");
        scene("Game", R"({ "objects": [] })");
        const std::string file = c.isTemplate ? "templates/Bad.json" : "scenes/Bad.json";
        write(file, c.text);
        open();
        std::string error;
        // The good scene has to be running before the bad file is tried, or there would be nothing
        // to show that a refusal leaves it alone.
        ASSERT_TRUE(engine->loadSceneNow("Menu", error)) << error;
        const std::size_t before = engine->roots().size();
        // Loading Menu has just logged Live's own awake and onEnable. They are dropped so that
        // whatever is in the log afterwards was caused by the bad file.
        events().clear();

        if (c.isTemplate) {
            std::string why;
            // Asks the loader directly, not through the engine, because this call hands back the
            // reason as text along with the null result.
            EXPECT_EQ(loader->instantiate(*engine, "Bad", {}, glm::quat(1, 0, 0, 0), nullptr, why), nullptr);
            error = why;
        } else {
            EXPECT_FALSE(engine->loadSceneNow("Bad", error));
        }
        // The message must hold the file's full path, not just the scene or template name.
        EXPECT_NE(error.find((dir / file).string()), std::string::npos) << error;
        for (const std::string& fragment : c.expected) EXPECT_NE(error.find(fragment), std::string::npos) << error;

        // The running scene is as it was: nothing woke, nothing went.
        EXPECT_EQ(engine->activeSceneName(), "Menu");
        EXPECT_EQ(engine->roots().size(), before);
        EXPECT_NE(engine->findPath("/Live"), nullptr);
        // The text after << is evaluated only when the check fails, and then the log has a first
        // entry to show.
        EXPECT_TRUE(events().empty()) << events().front();

        const auto all = loader->validateAll();
        // Stops here on any other count, which also keeps the index below within bounds.
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0], error);
    }
}

TEST_F(SceneLoading, RepeatedNamesAreFineWhereNoReferenceNeedsThem) {
    // Three kinds of name appear here. Spawn is repeated and reached with an index, Gate is
    // referenced and is unique under City, and City2 is repeated but never referenced. A plain
    // "/City/Spawn" would be refused as ambiguous.
    scene("Menu", R"({ "objects": [
      { "name": "A", "components": [ { "type": "LoaderProbe", "fields": { "target": "/City/Spawn[1]", "points": ["/City/Gate"] } } ] },
      { "name": "City", "children": [ { "name": "Spawn" }, { "name": "Spawn", "tag": "Second" }, { "name": "Gate" } ] },
      { "name": "City2" }, { "name": "City2" } ] })");
    open();
    std::string error;
    ASSERT_TRUE(engine->loadSceneNow("Menu", error)) << error;
    // The tag tells the two Spawns apart and shows that [1] means the second of them.
    EXPECT_EQ(probe("/A")->target->tag(), "Second");
}

TEST_F(SceneLoading, AMissingSceneFileIsNamed) {
    scene("Menu", R"({"objects": []})");
    open();
    std::string error;
    EXPECT_FALSE(engine->loadSceneNow("Game", error));
    // Even though the file does not exist, the message gives the path where it was expected.
    EXPECT_NE(error.find((dir / "scenes/Game.json").string()), std::string::npos) << error;
}

// A chain of `depth` objects "L1" ... "L<depth>", each one metre above its parent. Probes sit where
// `probed` says; `inactive` (if not 0) is switched off.
std::string chainScene(int depth, const std::vector<int>& probed, int inactive) {
    // Builds the text with loops, opening every level first and closing them all afterwards. For a
    // depth of 2 it gives L1 with a "children" list holding L2, then "}" for L2, "]}" for L1 and
    // "]}" for the file.
    std::string out = R"({"objects": [)";
    for (int level = 1; level <= depth; ++level) {
        out += R"({"name": "L)" + std::to_string(level) + R"(", "position": [0, 1, 0])";
        if (level == inactive) out += R"(, "active": false)";
        if (std::find(probed.begin(), probed.end(), level) != probed.end())
            out += R"(, "components": [{"type": "LoaderProbe"}])";
        if (level < depth) out += R"(, "children": [)";
    }
    // The deepest object has no "children" list to close, so it ends with a brace alone.
    for (int level = depth; level >= 1; --level) out += level < depth ? "]}" : "}";
    return out + "]}";
}

TEST_F(SceneLoading, ATreeThousandsDeepLoadsAndWakesWhatIsActive) {
    const int depth = 4000;
    // The inactive object is L2000, with probes directly above and below it at 1999 and 2001, and
    // at both ends of the chain. The edge of the inactive part is thus checked to the exact level.
    scene("Menu", chainScene(depth, {1, 1999, 2001, depth}, 2000));
    open();
    std::string error;
    ASSERT_TRUE(engine->loadSceneNow("Menu", error)) << error;
    // L2001 and L4000 are missing, since an inactive ancestor keeps everything below it from
    // waking, however far down.
    const std::vector<std::string> woken = {"L1.awake", "L1.onEnable", "L1999.awake", "L1999.onEnable"};
    EXPECT_EQ(events(), woken);

    SceneObject* leaf = engine->findPath("/L1");
    SceneObject* off = nullptr;
    ASSERT_NE(leaf, nullptr);
    // Walks down one child at a time to the last object, noting L2000 on the way for the second
    // half of the test. Each object has at most one child, so the first is the whole path.
    while (!leaf->transform().children().empty()) {
        leaf = &leaf->transform().children().front()->object();
        if (leaf->name() == "L2000") off = leaf;
    }
    EXPECT_EQ(leaf->name(), "L" + std::to_string(depth));
    // The leaf is not switched off itself; it counts as inactive because of L2000, 2000 levels
    // above it.
    EXPECT_FALSE(leaf->activeInHierarchy());
    // Each of the 4000 levels adds one metre, so the leaf's world height equals the depth. This
    // needs every parent's transform to be applied.
    EXPECT_NEAR(leaf->transform().position().y, static_cast<float>(depth), 1e-2f);

    events().clear();
    ASSERT_NE(off, nullptr);
    // Switching L2000 on wakes the probes below it within this call, from the top down, with no
    // frame in between. L1 and L1999 are already awake and must not appear again.
    off->setActive(true);
    const std::vector<std::string> below = {"L2001.awake", "L2001.onEnable", "L" + std::to_string(depth) + ".awake",
                                            "L" + std::to_string(depth) + ".onEnable"};
    EXPECT_EQ(events(), below);
    EXPECT_TRUE(leaf->activeInHierarchy());
}

}  // namespace
}  // namespace rideout
