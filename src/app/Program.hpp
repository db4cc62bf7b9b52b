#pragma once
// One run of the game: the engine, the content, the backend, the boot sequence and the fixed-frame
// loop. main() and the console drive it; the demo, screenshots and render benchmarks build on it.
//
// Boot order matters: every data file is checked before anything is written, so a bad file leaves
// the data folder untouched; then the data folder, log, preferences and backend open, and the
// scene at build index 0 loads.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/OutsideServices.hpp"
#include "app/TrafficLimit.hpp"
#include "app/WidgetEvents.hpp"
#include "content/SceneLoader.hpp"
#include "platform/backend/Backend.hpp"
#include "platform/core/Engine.hpp"
#include "platform/runtime/PresentationSystems.hpp"
#include "platform/runtime/Runtime.hpp"

namespace rideout {

class Program {
public:
    static constexpr float kFrame = 1.0f / 60.0f;

    struct Settings {
        bool headless = true;
        std::string dataDir;     ///< empty: resolveDataDir's choice
        std::string contentDir;  ///< empty: BuildSettings::contentDir()
        std::optional<std::uint64_t> seed;
        std::string scene;  ///< loaded after build index 0 has run its first frame
        std::optional<int> trafficLimit;  ///< the traffic registry's limit in every scene; none: the scene's
    };

    explicit Program(Settings settings);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    /// Boots through build index 0 and on to the settings' scene. False with a message naming the
    /// file, place and reason (or what else went wrong).
    bool boot(std::string& error);
    /// Replaces the scene at once; a bad scene leaves the running one as it was.
    bool loadScene(const std::string& name, std::string& error);
    /// One fixed frame: window events, the engine's frame, drawing.
    void frame();
    void runFrames(long long count);
    /// False once the player closed the window or the game asked to quit.
    bool running() const { return !windowClosed_ && !engine_.quitRequested(); }
    /// Writes the preferences, closes the backend and the log file. The destructor calls it too.
    /// False when the preferences could not be written (engine().prefs().writeError() says why).
    bool shutdown();

    Engine& engine() { return engine_; }
    SceneLoader& loader() { return *loader_; }
    Backend& backend() { return *backend_; }
    const std::string& dataDir() const { return dataDir_; }
    PresentationSystems& presentation() { return runtime_.presentation(); }
    Runtime& runtime() { return runtime_; }
    WidgetEvents* widgetEvents() const { return widgetEvents_.get(); }
    void setWidgetEvents(std::unique_ptr<WidgetEvents> events) { widgetEvents_ = std::move(events); }

private:
    Settings settings_;
    // Declared before the engine so they outlive it: its objects' last hooks may still reach them.
    std::unique_ptr<SceneLoader> loader_;
    std::unique_ptr<Backend> backend_;
    std::unique_ptr<WidgetEvents> widgetEvents_;
    OutsideServices outside_;
    std::unique_ptr<TrafficLimit> trafficLimit_;
    Runtime runtime_;
    Engine& engine_ = runtime_.engine();
    std::string dataDir_;
    bool logFileOpen_ = false;
    bool backendOpen_ = false;
    bool windowClosed_ = false;
};

}  // namespace rideout
