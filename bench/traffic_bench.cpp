// One frame of the scene "Game" (the first map, the motorcycle standing at its spawn point) with
// 0, 8, 32 and 128 scripted delivery vans driving its lanes, and then as many AI cars on wheel
// colliders (the four car templates in turn), and as many computer-ridden motorcycles (the road
// bike and the scooter in turn). The ring spawner is held off (limit 0)
// so the count stays as set, and the vans never leave (no clear distance).
//
// Each case rides the same frames in several fresh scenes and reports the fastest: the work is the
// same each time, and a shared machine only ever adds to it, so the fastest is the steadiest
// figure. "traffic_per_vehicle_us" is the frame's time over the empty scene's, per vehicle: how
// the cost of one vehicle grows with the number of others; "over_8" (at 128) is the traffic's cost
// over its cost with 8 of the same kind, 16 when it grows only with the count.
#include <benchmark/benchmark.h>

#include <vector>

#include "aibike/BikeController.hpp"
#include "support/GameSceneBench.hpp"
#include "traffic/AIContoller.hpp"
#include "traffic/AIVehicle.hpp"
#include "traffic/CarController.hpp"
#include "traffic/VehicleWay.hpp"
#include "traffic/VehicleWays.hpp"

namespace {

using namespace rideout;

double emptyFrameSeconds = 0.0;  ///< measured by the 0-van run, which goes first
double costOf8[3] = {0.0, 0.0, 0.0};  ///< the traffic's seconds a frame with 8, by kind

// Fresh scenes a case rides: more for the small cases, whose frames are short enough that a busy
// machine's interruptions weigh most, and a round costs little.
constexpr int kRounds = 5, kRoundsSmall = 11;
constexpr int kSettleFrames = 600;  // untimed: the vehicles get going, one-off work is done
constexpr int kTimedFrames = 600;

/// The vehicles a run places.
enum Kind { kVans = 0, kCars = 1, kBikes = 2 };

/// Puts `count` vehicles (vans, the cars in turn or the motorcycles in turn) on lane nodes spread
/// over the active map, each set up as a lane spawn on a side lane sets it up, driving toward
/// way_next.
int placeVehicles(Engine& engine, int count, int kind) {
    static const char* const kCarNames[] = {"Saloon", "Van", "Taxi", "PoliceCar"};
    static const char* const kBikeNames[] = {"AIRoadBike", "AIScooter"};
    std::vector<VehicleWay*> nodes;
    for (VehicleWay* n : engine.findComponents<VehicleWay>())
        if (n->way_next && !n->way_next->get<VehicleWays>()) nodes.push_back(n);
    if (nodes.empty()) return 0;
    int placed = 0;
    for (; placed < count; ++placed) {
        const std::size_t pick = static_cast<std::size_t>(placed) * nodes.size() / static_cast<std::size_t>(count);
        VehicleWay& node = *nodes[pick];
        const char* name = kind == kCars    ? kCarNames[placed % 4]
                           : kind == kBikes ? kBikeNames[placed % 2]
                                            : "DeliveryVan";
        SceneObject* van = engine.instantiate(name, node.transform().position() + glm::vec3(0, 0.34f, 0),
                                              glm::quat(1, 0, 0, 0));
        if (!van) break;
        van->setName(VehicleWay::kSpawnName);
        van->transform().faceToward(node.way_next->transform().position());
        van->transform().setPosition(van->transform().toWorldPoint({5.0f, 0.0f, 0.0f}));
        WayFollower* driver = nullptr;
        if (AIVehicle* v = van->get<AIVehicle>()) {
            v->clearDistance = 1e9f;
            driver = v;
        } else if (CarController* c = van->get<CarController>()) {
            c->clearDistance = 1e9f;
            driver = c;
        } else if (BikeController* b = van->get<BikeController>()) {
            b->clearDistance = 1e9f;
            driver = b;
        }
        if (!driver) break;
        driver->randomStart = 2;
        driver->myStatue = "before";
        driver->currentPoint.reset(&node.object());
        driver->next_point = node.way_next;
    }
    return placed;
}

void BM_GameFrame(benchmark::State& state) {
    const int vans = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    double best = 0.0;
    double counted = 0.0, timeScale = 0.0;
    for (auto _ : state) {
        const int rounds = vans <= 32 ? kRoundsSmall : kRounds;
        for (int round = 0; round < rounds; ++round) {
            bench::GameSceneBench scene(0);
            if (!scene.ready()) {
                state.SkipWithError(scene.error().c_str());
                return;
            }
            Engine& engine = scene.engine();
            if (placeVehicles(engine, vans, kind) < vans) {
                state.SkipWithError("the scene has no lane network to place the vans on");
                return;
            }
            scene.settle(kSettleFrames);
            const double perFrame = scene.frameSeconds(kTimedFrames);
            if (round == 0 || perFrame < best) best = perFrame;
            counted = static_cast<double>(engine.countWithTag("Vehicle"));
            timeScale = engine.time().timeScale();
        }
        state.SetIterationTime(best);
    }
    if (vans == 0) emptyFrameSeconds = best;
    state.counters["vans"] = counted;
    state.counters["time_scale"] = timeScale;
    if (vans > 0 && emptyFrameSeconds > 0.0) {
        const double cost = best - emptyFrameSeconds;
        state.counters["traffic_per_vehicle_us"] = cost / vans * 1e6;
        if (vans == 8) costOf8[kind] = cost;
        if (vans == 128 && costOf8[kind] > 0.0) state.counters["over_8"] = cost / costOf8[kind];
    }
}

}  // namespace

// Second argument: 0 vans, 1 cars, 2 motorcycles.
BENCHMARK(BM_GameFrame)
    ->Args({0, 0})
    ->Args({8, 0})
    ->Args({32, 0})
    ->Args({128, 0})
    ->Args({8, 1})
    ->Args({32, 1})
    ->Args({128, 1})
    ->Args({8, 2})
    ->Args({32, 2})
    ->Args({128, 2})
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(1);

BENCHMARK_MAIN();
