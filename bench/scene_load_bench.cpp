// Loading a scene whose objects hang in one chain N deep: reading, the check in a scratch engine,
// building and waking. The time should grow with N, not with a power of it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "content/SceneLoader.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"

namespace {

using namespace rideout;
namespace fs = std::filesystem;

std::string chain(int depth) {
    std::string out = R"({"objects": [)";
    for (int level = 1; level <= depth; ++level) {
        out += R"({"name": "L)" + std::to_string(level) + R"(", "position": [0, 1, 0])";
        if (level < depth) out += R"(, "children": [)";
    }
    for (int level = depth; level >= 1; --level) out += level < depth ? "]}" : "}";
    return out + "]}";
}

void BM_LoadChainScene(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    const fs::path dir = fs::temp_directory_path() / ("rideout-scene-bench-" + std::to_string(depth));
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "templates");
    std::ofstream(dir / "scenes/Menu.json") << chain(depth);
    SceneLoader loader(dir.string());
    for (auto _ : state) {
        Engine engine;
        engine.setObjectBuilder(&loader);
        engine.setBuildList(loader.buildList());
        std::string error;
        if (!engine.loadSceneNow("Menu", error)) state.SkipWithError(error.c_str());
    }
    fs::remove_all(dir);
    state.SetComplexityN(depth);
}

}  // namespace

BENCHMARK(BM_LoadChainScene)->Arg(1000)->Arg(2000)->Arg(3000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
