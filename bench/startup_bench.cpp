// Start-up to the first frame, as `rideout --headless --frames 1` does it: boot (preferences,
// content, the first scene) and one frame. /0: a fresh data folder each time, so every scene and
// template is checked; /1: the same folder throughout, whose stamp says the content passed before.
// The program's own loading (shared libraries) is not in these figures: docs/physics.md.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Program.hpp"
#include "platform/core/Log.hpp"

namespace {

using namespace rideout;

std::string freshFolder() {
    std::string dir = (std::filesystem::temp_directory_path() / "rideout-bench-XXXXXX").string();
    return ::mkdtemp(dir.data()) ? dir : std::string();
}

void BM_StartupToFirstFrame(benchmark::State& state) {
    Log::setQuiet(true);
    const bool keepFolder = state.range(0) == 1;
    std::string dir = keepFolder ? freshFolder() : std::string();
    for (auto _ : state) {
        if (!keepFolder) {
            state.PauseTiming();
            dir = freshFolder();
            state.ResumeTiming();
        }
        if (dir.empty()) {
            state.SkipWithError("no temporary data folder");
            return;
        }
        {
            Program::Settings settings;
            settings.dataDir = dir;
            settings.seed = 1;
            Program program(settings);
            std::string error;
            if (!program.boot(error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            program.frame();
            program.shutdown();
        }
        if (!keepFolder) {
            state.PauseTiming();
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
            state.ResumeTiming();
        }
    }
    std::error_code ec;
    if (keepFolder) std::filesystem::remove_all(dir, ec);
}

}  // namespace

BENCHMARK(BM_StartupToFirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
