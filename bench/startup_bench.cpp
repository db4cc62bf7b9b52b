// Start-up to the first frame, as `rideout --headless --frames 1` does it: boot (preferences,
// content, the first scene) and one frame, in a fresh data folder each time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Program.hpp"
#include "platform/core/Log.hpp"

namespace {

using namespace rideout;

void BM_StartupToFirstFrame(benchmark::State& state) {
    Log::setQuiet(true);
    for (auto _ : state) {
        state.PauseTiming();
        std::string dir = (std::filesystem::temp_directory_path() / "rideout-bench-XXXXXX").string();
        if (!::mkdtemp(dir.data())) {
            state.SkipWithError("no temporary data folder");
            return;
        }
        state.ResumeTiming();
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
        state.PauseTiming();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
