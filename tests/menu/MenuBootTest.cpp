// The stand-in menu: the scene "Menu" shows its loading screen, gives back the sound and the clock a
// ride left at 0, and starts the ride.
#include "menu/MenuBoot.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "app/Program.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/render/PresentationSystems.hpp"
#include "platform/ui/WidgetSystem.hpp"
#include "ride/GameManager.hpp"
#include "support/TempDir.hpp"

namespace rideout {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

/// Builds nothing; remembers which scenes it was asked for.
class RecordingBuilder : public ObjectBuilder {
public:
    // In the order of the requests, repeats included, so a scene asked for twice shows up twice.
    std::vector<std::string> built;
    bool checkScene(Engine&, const std::string&, std::string&) override { return true; }
    bool buildScene(Engine&, const std::string& name, std::string&) override {
        built.push_back(name);
        // Reports success without making a single object, so the engine takes the scene as loaded
        // though it is empty.
        return true;
    }
    bool hasTemplate(const std::string&) const override { return false; }
    SceneObject* instantiate(Engine&, const std::string&, const glm::vec3&, const glm::quat&, Transform*,
                             std::string& error) override {
        error = "no templates here";
        return nullptr;
    }
};

TEST(MenuBoot, ShowsItsScreenForAFrameWithSoundAndClockBackThenAsksForTheRideOnce) {
    Engine engine;
    PresentationSystems presentation(engine);
    RecordingBuilder builder;
    engine.setObjectBuilder(&builder);
    engine.setBuildList({"Menu", "Game"});
    // The component is put straight into the engine and no scene is loaded, so the builder's list
    // starts empty and the first frame below is the component's first.
    engine.createObject("MenuBoot").add<MenuBoot>();
    // As the ride leaves them when it goes back to the menu.
    engine.time().setTimeScale(0.0f);
    AudioSystem::setListenerVolume(engine, 0.0f);

    engine.frame(kFrame);
    EXPECT_TRUE(builder.built.empty()) << "the first frame only draws the loading screen";
    EXPECT_EQ(engine.time().timeScale(), 1.0f);
    EXPECT_EQ(AudioSystem::listenerVolume(engine), 1.0f);
    engine.frame(kFrame);
    // Compares the whole list: one request, for that scene only.
    EXPECT_EQ(builder.built, std::vector<std::string>{"Game"});
    EXPECT_EQ(engine.activeSceneName(), "Game");
}

TEST(MenuBoot, WithoutTheRideInTheBuildListItStaysAndSaysSo) {
    Engine engine;
    RecordingBuilder builder;
    engine.setObjectBuilder(&builder);
    engine.setBuildList({"Menu"});
    engine.createObject("MenuBoot").add<MenuBoot>();
    // Still collects lines while the log is quiet, which the error count below relies on.
    LogCapture log;
    Log::setQuiet(true);
    // A component that asked again in each frame would log several errors over these five.
    for (int i = 0; i < 5; ++i) engine.frame(kFrame);
    Log::setQuiet(false);
    EXPECT_TRUE(builder.built.empty());
    EXPECT_TRUE(log.contains("\"Game\" is not in the build list"));
    EXPECT_EQ(log.count(LogLevel::Error), 1u) << "asked once, not every frame";
}

// Runs the whole program without a window on the shipped content, with a fixed seed and a data
// folder of its own for each test.
class ShippedMenu : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Program::Settings s;
        s.headless = true;
        s.dataDir = data.str();
        s.seed = 11;
        program = std::make_unique<Program>(s);
        std::string error;
        // A fatal failure here keeps the test body from running, so the tests can rely on a booted
        // program.
        ASSERT_TRUE(program->boot(error)) << error;
    }
    void TearDown() override {
        // The program goes first, while the log is still quiet and its data folder still exists.
        program.reset();
        Log::setQuiet(false);
    }
    Engine& engine() { return program->engine(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) program->frame();
    }
    // Queues a click by the widget's path and runs the one frame that carries it out. That frame
    // counts toward the ride and toward any scene change.
    void click(const std::string& path) {
        std::string error;
        ASSERT_TRUE(engine().system<WidgetSystem>()->queue(engine(), path, WidgetSystem::Action::Click, error)) << error;
        program->frame();
    }

    testing::TempDir data;
    std::unique_ptr<Program> program;
};

TEST_F(ShippedMenu, TheGameBootsThroughTheMenuIntoARideAndComesBackToANewOneKeepingTheDistance) {
    ASSERT_EQ(engine().activeSceneName(), "Menu");
    frames(1);
    SceneObject* loading = engine().findPath("/Canvas/LoadingPanel");
    ASSERT_NE(loading, nullptr);
    EXPECT_TRUE(loading->activeInHierarchy());
    // The second frame moves on to the ride's scene; the third, below, gives the ride's own
    // objects their first frame.
    frames(1);
    ASSERT_EQ(engine().activeSceneName(), "Game");
    frames(1);
    GameManager* gm = engine().findComponent<GameManager>();
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->rideState(), GameManager::RideState::WaitingForTap);

    // A ride so far, paused (the distance is stored), left through the pause panel's menu button.
    click("/Canvas/TapToStart");
    // Set directly in place of riding. The fraction shows what the whole-number store does to it.
    gm->distance = 1234.75f;
    click("/Canvas/HUD/PauseButton");
    const int stored = engine().prefs().getInt("Distance", 0);
    // Not an exact value, since the ride may still move on during the frame of the pause click.
    ASSERT_GE(stored, 1234);
    click("/Canvas/PausePanel/Box/MenuButton");
    ASSERT_EQ(engine().activeSceneName(), "Menu");
    frames(1);
    EXPECT_EQ(engine().time().timeScale(), 1.0f) << "the pause left the clock stopped";
    EXPECT_EQ(AudioSystem::listenerVolume(engine()), 1.0f) << "and the sound off";
    // One frame to move to the ride's scene and one for its manager to read the stored distance.
    frames(2);
    ASSERT_EQ(engine().activeSceneName(), "Game");
    // Looked up again because the earlier pointer belonged to the ride that was left.
    gm = engine().findComponent<GameManager>();
    ASSERT_NE(gm, nullptr);
    // The new ride begins at the stored whole number: if 1234 was stored, at 1234.0 and not at
    // 1234.75.
    EXPECT_EQ(gm->distance, static_cast<float>(stored));
}

}  // namespace
}  // namespace rideout
