// Scene loads and template instantiation through a stand-in object builder.
#include <gtest/gtest.h>

#include <map>

#include "Recorder.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"

namespace rideout::testing {
namespace {

using Entries = std::vector<std::string>;
// One sixtieth of a second per frame; twenty of these steps come to about 0.33 seconds, well past
// the 0.1 second delay used in the delayed call test.
constexpr float kFrame = 1.0f / 60.0f;

/// Scenes and templates as lists of root names; each object gets a Recorder and one child "Kid".
class ListBuilder : public ObjectBuilder {
public:
    // Each name in a scene's list becomes a root, but a template uses only the first name of its
    // list, so a template's list must not be empty.
    std::map<std::string, std::vector<std::string>> scenes, templates;
    std::string brokenScene;

    // Creates nothing, so a refusal here leaves the engine's objects as they were. The broken name
    // is compared before the lookup, which lets a scene that is listed still fail with a file and
    // line message.
    bool checkScene(Engine&, const std::string& name, std::string& error) override {
        if (name == brokenScene) {
            error = "data/scenes/" + name + ".json:3: bad field";
            return false;
        }
        // The comma expression runs only when the name is missing: it fills in the error, then
        // yields false as the result.
        return scenes.count(name) > 0 || (error = "no file", false);
    }
    bool buildScene(Engine& engine, const std::string& name, std::string&) override {
        // Indexing with an unlisted name would add an empty list and build nothing while still
        // reporting success, so the name has to pass checkScene first.
        for (const std::string& root : scenes[name]) build(engine, root, nullptr);
        return true;
    }
    bool hasTemplate(const std::string& name) const override { return templates.count(name) > 0; }
    // The template's key and the object's name are separate: "Motorbike0" finds the list, and its
    // first entry, "Player", names the object. The pose is set after parenting and is in world
    // space, whatever the parent's own pose is.
    SceneObject* instantiate(Engine& engine, const std::string& name, const glm::vec3& position,
                             const glm::quat& rotation, Transform* parent, std::string& error) override {
        auto it = templates.find(name);
        if (it == templates.end()) {
            error = "no template \"" + name + "\"";
            return nullptr;
        }
        SceneObject& root = build(engine, it->second.front(), parent);
        root.transform().setPositionAndRotation(position, rotation);
        return &root;
    }

private:
    // Creates the parent and its Recorder before the child and its Recorder. The expected journals
    // list them in the same order, so swapping these steps could change what the tests see.
    SceneObject& build(Engine& engine, const std::string& name, Transform* parent) {
        SceneObject& o = engine.createObject(name, parent);
        o.add<Recorder>();
        engine.createObject(name + "Kid", &o.transform()).add<Recorder>();
        return o;
    }
};

class Scenes : public ::testing::Test {
protected:
    // The journal lives outside the fixture, so entries would carry over from one test to the
    // next. Clearing it here also drops anything recorded while the previous fixture's engine was
    // being destroyed, which happens after TearDown.
    void SetUp() override {
        journal().clear();
        builder.scenes["Menu"] = {"MenuManager", "Canvas"};
        builder.scenes["Game"] = {"GameManager", "AIContoller"};
        builder.templates["Motorbike0"] = {"Player"};
        engine.setObjectBuilder(&builder);
    }
    void TearDown() override { journal().clear(); }
    // Must stay declared before the engine: members are destroyed in reverse order, so the builder
    // outlives the engine that was given its address.
    ListBuilder builder;
    Engine engine;
};

// An index is a place in the build list, counted from 0. The value -1 stands both for an unknown
// name and for no active scene.
TEST_F(Scenes, TheBuildListNamesMenuAndGame) {
    EXPECT_EQ(engine.buildList(), (std::vector<std::string>{"Menu", "Game"}));
    EXPECT_EQ(engine.sceneIndex("Menu"), 0);
    EXPECT_EQ(engine.sceneIndex("Game"), 1);
    EXPECT_EQ(engine.sceneIndex("Nope"), -1);
    EXPECT_EQ(engine.activeSceneIndex(), -1) << "none before the first load";
}

TEST_F(Scenes, ALoadTakesEffectAtTheEndOfTheFrameAndWakesTheWholeSceneBeforeAnyStart) {
    std::string error;
    ASSERT_TRUE(engine.loadSceneNow("Menu", error)) << error;
    EXPECT_EQ(engine.activeSceneIndex(), 0);
    // Each object is awake and enabled before the next one wakes, parent before child. No start
    // appears, since no frame has run yet.
    EXPECT_EQ(journal(), (Entries{"MenuManager.awake", "MenuManager.onEnable", "MenuManagerKid.awake",
                                  "MenuManagerKid.onEnable", "Canvas.awake", "Canvas.onEnable", "CanvasKid.awake",
                                  "CanvasKid.onEnable"}));
    // These frames push the time since load above zero, so the exact zero expected after the
    // second load can only come from a reset.
    engine.frame(kFrame);
    engine.frame(kFrame);
    EXPECT_GT(engine.time().sinceLoad(), 0.0);
    journal().clear();

    ASSERT_TRUE(engine.loadScene("Game"));
    EXPECT_TRUE(engine.sceneLoadPending());
    EXPECT_EQ(engine.activeSceneIndex(), 0) << "not yet";
    engine.frame(kFrame);
    EXPECT_FALSE(engine.sceneLoadPending());
    EXPECT_EQ(engine.activeSceneIndex(), 1);
    EXPECT_EQ(engine.activeSceneName(), "Game");
    // Exactly zero, because the load comes at the end of the frame and that frame's step does not
    // count towards the new scene.
    EXPECT_EQ(engine.time().sinceLoad(), 0.0);
    EXPECT_EQ(engine.findPath("/MenuManager"), nullptr);
    ASSERT_NE(engine.findPath("/GameManager/GameManagerKid"), nullptr);
    const Entries frame = journal();
    // Gives the place of the first match, or the size of the journal when there is none. The check
    // on GameManager.start uses that second result to show that the entry is absent.
    const auto at = [&](const std::string& e) { return std::find(frame.begin(), frame.end(), e) - frame.begin(); };
    EXPECT_LT(at("MenuManager.lateUpdate"), at("MenuManager.onDestroy")) << "the old scene finishes its frame";
    EXPECT_LT(at("CanvasKid.onDestroy"), at("GameManager.awake"));
    EXPECT_EQ(at("GameManager.start"), static_cast<long>(frame.size())) << "no start before the next frame";
    journal().clear();
    engine.frame(kFrame);
    EXPECT_EQ(journal().front(), "GameManager.start");
}

// Index 1 is "Game", so the second request names the scene that is already active. It must be
// rebuilt in full rather than skipped or added to.
TEST_F(Scenes, LoadsByIndexAndTheActiveScenesOwnIndex) {
    ASSERT_TRUE(engine.loadScene(1));
    engine.frame(kFrame);
    EXPECT_EQ(engine.activeSceneName(), "Game");
    SceneObject* before = engine.findPath("/GameManager");
    ASSERT_TRUE(engine.loadScene(engine.activeSceneIndex()));  // the chase camera's reload key
    engine.frame(kFrame);
    EXPECT_EQ(engine.activeSceneName(), "Game");
    EXPECT_NE(engine.findPath("/GameManager"), nullptr);
    // With the old copy still present, two roots would share the name and the indexed path would
    // find one of them.
    EXPECT_EQ(engine.findPath("/GameManager[1]"), nullptr) << "the old copy went";
    (void)before;
}

// The refusal comes at the call itself: nothing is pending afterwards, though no frame has run.
// The capture has to exist before the calls whose lines it collects.
TEST_F(Scenes, UnknownScenesAreRefusedWithALogLine) {
    LogCapture log;
    EXPECT_FALSE(engine.loadScene("Garage"));
    EXPECT_FALSE(engine.loadScene(5));
    EXPECT_FALSE(engine.loadScene(-1));
    EXPECT_FALSE(engine.sceneLoadPending());
    EXPECT_TRUE(log.contains("scene \"Garage\" is not in the build list"));
    EXPECT_TRUE(log.contains("no scene at build index 5"));
}

// The same failure is followed along both routes. The immediate load hands the builder's text to
// the caller, while the queued load has no error argument and puts that text in the log behind the
// scene's name.
TEST_F(Scenes, ABadSceneFileChangesNothing) {
    std::string error;
    ASSERT_TRUE(engine.loadSceneNow("Menu", error));
    builder.brokenScene = "Game";
    EXPECT_FALSE(engine.loadSceneNow("Game", error));
    EXPECT_EQ(error, "data/scenes/Game.json:3: bad field");
    EXPECT_NE(engine.findPath("/MenuManager"), nullptr);
    EXPECT_EQ(engine.activeSceneIndex(), 0);

    LogCapture log;
    engine.loadScene("Game");
    engine.frame(kFrame);
    EXPECT_TRUE(log.contains("could not load scene \"Game\": data/scenes/Game.json:3: bad field"));
    EXPECT_NE(engine.findPath("/MenuManager"), nullptr);
}

TEST_F(Scenes, ObjectsMarkedToSurviveLoadsStayAwakeAndStarted) {
    std::string error;
    ASSERT_TRUE(engine.loadSceneNow("Menu", error));
    SceneObject& ads = engine.createObject("AdManager1");
    Recorder& r = ads.add<Recorder>();
    SceneObject& kid = engine.createObject("Banner", &ads.transform());
    engine.keepAcrossLoads(kid);  // marks its root
    EXPECT_TRUE(ads.survivesLoads());
    // Lets the kept object wake and start before the journal is cleared, so any such hook found
    // later would be a second run.
    engine.frame(kFrame);
    journal().clear();
    engine.loadScene("Game");
    engine.frame(kFrame);
    engine.frame(kFrame);
    EXPECT_TRUE(r.alive());
    EXPECT_NE(engine.findPath("/AdManager1/Banner"), nullptr);
    for (const char* hook : {"awake", "onEnable", "start", "onDisable", "onDestroy"})
        EXPECT_TRUE(entriesOf(std::string("AdManager1.") + hook).empty()) << hook;
    // One update in the frame that carries the load and one in the first frame of the new scene:
    // the object misses neither.
    EXPECT_EQ(entriesOf("AdManager1.update").size(), 2u);
}

TEST_F(Scenes, DelayedCallsAndRoutinesOfAnUnloadedSceneAreDropped) {
    std::string error;
    ASSERT_TRUE(engine.loadSceneNow("Menu", error));
    Recorder* r = engine.findPath("/MenuManager")->get<Recorder>();
    // The call is due after about six frames, but its scene goes at the end of the first. Twenty
    // frames leave ample time for a call that was wrongly kept to show up.
    r->callLater("Ping", 0.1f);
    engine.loadScene("Game");
    for (int i = 0; i < 20; ++i) engine.frame(kFrame);
    EXPECT_TRUE(entriesOf("MenuManager.Ping").empty());
}

TEST_F(Scenes, AnInstantiatedTemplateIsCompleteBeforeAnyOfItWakes) {
    // The quaternion takes w first, so (1, 0, 0, 0) means no rotation.
    SceneObject* spawned = engine.instantiate("Motorbike0", {1, 0, 2}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->name(), "Player") << "the copy keeps its template root's name";
    EXPECT_EQ(journal(), (Entries{"Player.awake", "Player.onEnable", "PlayerKid.awake", "PlayerKid.onEnable"}));
    EXPECT_EQ(spawned->transform().position(), glm::vec3(1, 0, 2));

    LogCapture log;
    EXPECT_EQ(engine.instantiate("Motorbike9", {0, 0, 0}, glm::quat(1, 0, 0, 0)), nullptr);
    // The engine's prefix names the template asked for, and the builder's own error text follows
    // it.
    EXPECT_TRUE(log.contains("cannot instantiate \"Motorbike9\": no template \"Motorbike9\""));
}

// Uses an engine of its own, since SetUp has already given the fixture's engine a builder. Loading
// reports through the error string, instantiation through a null result and the log.
TEST_F(Scenes, WithoutABuilderLoadsAndInstantiationFailPolitely) {
    Engine bare;
    std::string error;
    EXPECT_FALSE(bare.loadSceneNow("Menu", error));
    EXPECT_EQ(error, "no object builder is installed");
    LogCapture log;
    EXPECT_EQ(bare.instantiate("X", {0, 0, 0}, glm::quat(1, 0, 0, 0)), nullptr);
    EXPECT_TRUE(log.contains("no object builder is installed"));
}

}  // namespace
}  // namespace rideout::testing
