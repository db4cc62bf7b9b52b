// The headless demo's frame on each map: the autopilot rides motorcycle 0 for 300 s of game time
// with seed 1, as `rideout --headless --demo 300 --map N --seed 1` does. The time is the ride's
// (boot excluded) over its frames; "sim_per_wall" is simulated seconds per wall second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "app/Demo.hpp"
#include "platform/core/Log.hpp"

namespace {

using namespace rideout;

constexpr double kSeconds = 300.0;

void BM_DemoFrame(benchmark::State& state) {
    Log::setQuiet(true);
    double simulatedPerWall = 0.0;
    for (auto _ : state) {
        Demo::Settings settings;
        settings.seconds = kSeconds;
        settings.map = static_cast<int>(state.range(0));
        settings.seed = 1;
        std::ostringstream out, err;
        if (Demo(settings).run(out, err) != 0) {
            state.SkipWithError(err.str().c_str());
            return;
        }
        // "simulated seconds per wall second: N (S s in W s)"
        const std::string text = out.str();
        const std::size_t at = text.find("simulated seconds per wall second:");
        double rate = 0.0, simulated = 0.0, wall = 0.0;
        if (at == std::string::npos ||
            std::sscanf(text.c_str() + at, "simulated seconds per wall second: %lf (%lf s in %lf s)", &rate, &simulated,
                        &wall) != 3) {
            state.SkipWithError("the demo printed no ride time");
            return;
        }
        state.SetIterationTime(wall / (kSeconds * 60.0));  // per frame of 1/60 s
        simulatedPerWall = rate;
    }
    state.counters["sim_per_wall"] = simulatedPerWall;
}

}  // namespace

BENCHMARK(BM_DemoFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);

BENCHMARK_MAIN();
