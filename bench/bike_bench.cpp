// One frame of the scene "Game" (the first map) with 0, 8, 32 and 128 more motorcycles standing on
// its lanes, each with its rider seated: the cost of motorcycles and their riders as their number
// grows. "per_motorcycle_us" is the frame's time over the scene's own, per motorcycle;
// "bodies" counts the bodies in the physics world (a seated rider's are not among them).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/physics/PhysicsWorld.hpp"
#include "support/GameSceneBench.hpp"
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
    const int count = static_cast<int>(state.range(0));
    bench::GameSceneBench scene(0);
    if (!scene.ready()) {
        state.SkipWithError(scene.error().c_str());
        return;
    }
    Engine& engine = scene.engine();
    if (placeMotorcycles(engine, count) < count) {
        state.SkipWithError("the scene has no lanes to stand the motorcycles on");
        return;
    }
    scene.settle(120);  // they settle on their wheels
    const double perFrame = scene.timeFrames(state);
    if (count == 0) emptyFrameSeconds = perFrame;
    state.counters["bodies"] = static_cast<double>(PhysicsWorld::of(engine).bodyCount());
    if (count > 0 && emptyFrameSeconds > 0.0)
        state.counters["per_motorcycle_us"] = (perFrame - emptyFrameSeconds) / count * 1e6;
}

}  // namespace

BENCHMARK(BM_MotorcyclesWithSeatedRiders)->Arg(0)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

BENCHMARK_MAIN();
