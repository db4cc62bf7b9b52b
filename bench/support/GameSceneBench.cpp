/*
 * Boots a program on its own data folder, steps it into a running ride and then advances the
 * engine by fixed frames, timed or not. The constructor stops at the first failure and leaves the
 * reason in error_. Callers must check ready() first, because the frame methods go through
 * program_, which is null when no folder could be made.
 */
#include "GameSceneBench.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/core/Log.hpp"
#include "ride/GameManager.hpp"
#include "settings/PreferenceKeys.hpp"

namespace rideout::bench {

GameSceneBench::GameSceneBench(int map) {
    Log::setQuiet(true);
    dir_ = (std::filesystem::temp_directory_path() / "rideout-bench-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place. Clearing dir_ on failure tells the
    // destructor there is nothing to remove.
    if (!::mkdtemp(dir_.data())) {
        dir_.clear();
        error_ = "no temporary data folder";
        return;
    }
    Program::Settings settings;
    settings.dataDir = dir_;
    settings.seed = 1;
    settings.trafficLimit = 0;
    program_ = std::make_unique<Program>(settings);
    std::string error;
    if (!program_->boot(error)) {
        error_ = error.empty() ? "the program did not boot" : error;
        return;
    }
    // The map is stored before "Game" is loaded, so the preference is already set when the scene
    // starts.
    prefkeys::set(engine().prefs(), prefkeys::kMap, map);
    program_->frame();
    if (!program_->loadScene("Game", error)) {
        error_ = error.empty() ? "the scene \"Game\" did not load" : error;
        return;
    }
    program_->frame();
    GameManager* gm = engine().findComponent<GameManager>();
    if (!gm) {
        error_ = "the scene has no GameManager";
        return;
    }
    gm->Resume();
    gm->timeToReFuel = 1e9f;
    program_->frame();
}

// The program shuts down and is freed before its data folder is deleted, also after a failed
// set-up.
GameSceneBench::~GameSceneBench() {
    if (program_) program_->shutdown();
    program_.reset();
    if (!dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

void GameSceneBench::settle(int frames) {
    for (int i = 0; i < frames; ++i) engine().frame(Program::kFrame);
}

// Only the engine frame lies between the clock readings; with no iterations the result is 0.
double GameSceneBench::timeFrames(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    double total = 0.0;
    long frames = 0;
    for (auto _ : state) {
        const auto began = Clock::now();
        engine().frame(Program::kFrame);
        total += std::chrono::duration<double>(Clock::now() - began).count();
        ++frames;
    }
    return total / static_cast<double>(std::max(frames, 1L));
}

double GameSceneBench::frameSeconds(int frames) {
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    for (int i = 0; i < frames; ++i) engine().frame(Program::kFrame);
    return std::chrono::duration<double>(Clock::now() - began).count() / static_cast<double>(std::max(frames, 1));
}

}  // namespace rideout::bench
