// One frame of the scene "Game" (the first map) with 0, 8, 32 and 128 more motorcycles standing on
// its lanes, each with its rider seated: the cost of motorcycles and their riders as their number
// grows. "per_motorcycle_us" is the frame's time over the scene's own, per motorcycle;
// "bodies" counts the bodies in the physics world (a seated rider's are not among them).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Program.hpp"
#include "platform/core/Log.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "settings/PreferenceKeys.hpp"
#include "traffic/VehicleWay.hpp"

namespace {

using namespace rideout;

double emptyFrameSeconds = 0.0;  ///< measured by the 0 run, which goes first

int placeMotorcycles(Engine& engine, int count) {
    std::vector<VehicleWay*> nodes;
    for (VehicleWay* n : engine.findComponents<VehicleWay>())
        if (n->way_next) nodes.push_back(n);
    if (nodes.empty()) return 0;
    int placed = 0;
    for (; placed < count; ++placed) {
        const std::size_t pick = static_cast<std::size_t>(placed) * nodes.size() / static_cast<std::size_t>(count);
        const VehicleWay& node = *nodes[pick];
        SceneObject* bike = engine.instantiate("Motorbike0", node.transform().position() + glm::vec3(0, 0.3f, 0),
                                               glm::quat(1, 0, 0, 0));
        if (!bike) break;
        bike->transform().faceToward(node.way_next->transform().position());
    }
    return placed;
}

void BM_MotorcyclesWithSeatedRiders(benchmark::State& state) {
    Log::setQuiet(true);
    const int count = static_cast<int>(state.range(0));
    std::string dir = (std::filesystem::temp_directory_path() / "rideout-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
        state.SkipWithError("no temporary data folder");
        return;
    }
    {
        Program::Settings settings;
        settings.dataDir = dir;
        settings.seed = 1;
        settings.trafficLimit = 0;
        Program program(settings);
        std::string error;
        if (!program.boot(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        Engine& engine = program.engine();
        prefkeys::set(engine.prefs(), prefkeys::kMap, 0);
        program.frame();
        if (!program.loadScene("Game", error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        program.frame();
        engine.time().setTimeScale(1.0f);  // past the tap-to-start panel
        if (placeMotorcycles(engine, count) < count) {
            state.SkipWithError("the scene has no lanes to stand the motorcycles on");
            return;
        }
        for (int i = 0; i < 120; ++i) engine.frame(Program::kFrame);  // they settle on their wheels

        using Clock = std::chrono::steady_clock;
        double total = 0.0;
        long frames = 0;
        for (auto _ : state) {
            const auto began = Clock::now();
            engine.frame(Program::kFrame);
            total += std::chrono::duration<double>(Clock::now() - began).count();
            ++frames;
        }
        const double perFrame = total / static_cast<double>(std::max(frames, 1L));
        if (count == 0) emptyFrameSeconds = perFrame;
        state.counters["bodies"] = static_cast<double>(PhysicsWorld::of(engine).bodyCount());
        if (count > 0 && emptyFrameSeconds > 0.0)
            state.counters["per_motorcycle_us"] = (perFrame - emptyFrameSeconds) / count * 1e6;
        program.shutdown();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace

BENCHMARK(BM_MotorcyclesWithSeatedRiders)->Arg(0)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

BENCHMARK_MAIN();
