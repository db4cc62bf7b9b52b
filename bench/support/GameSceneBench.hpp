#pragma once
// The scene "Game" set up for a benchmark of its frame: a program booted on a temporary data folder
// (seed 1, the ring spawner held off by a traffic limit of 0), the map chosen, the scene loaded and
// the tap-to-start panel passed, with a tank that never runs dry (an empty tank would freeze the
// ride and the frames would time nothing). The folder goes again when the set-up does.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/Program.hpp"

namespace rideout::bench {

class GameSceneBench {
public:
    explicit GameSceneBench(int map);
    ~GameSceneBench();
    GameSceneBench(const GameSceneBench&) = delete;
    GameSceneBench& operator=(const GameSceneBench&) = delete;

    /// False when the set-up failed; error() says why.
    bool ready() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    Engine& engine() { return program_->engine(); }

    /// Runs `frames` frames untimed, so what was placed gets going.
    void settle(int frames);
    /// Times one engine frame per iteration of `state`; the mean seconds a frame.
    double timeFrames(benchmark::State& state);
    /// Runs `frames` frames and returns their mean seconds a frame.
    double frameSeconds(int frames);

private:
    std::string dir_;
    std::unique_ptr<Program> program_;
    std::string error_;
};

}  // namespace rideout::bench
