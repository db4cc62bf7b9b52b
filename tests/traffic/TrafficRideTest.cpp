// Ten minutes of game time on each shipped map with a limit of 16 vehicles, the autopilot riding:
// the traffic comes and goes in the spawn ring, keeps the red lights, keeps moving, and the
// registry's count stays within the limit plus one frame's spawns; the computer-ridden
// motorcycles among them keep to their lean. The figures are printed, the motorcycles' own too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>

#include "aibike/BikeController.hpp"
#include "app/Program.hpp"
#include "platform/core/Log.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/RigidBody.hpp"
#include "ride/Autopilot.hpp"
#include "ride/GameManager.hpp"
#include "settings/PreferenceKeys.hpp"
#include "support/TempDir.hpp"
#include "traffic/AIContoller.hpp"
#include "platform/math/Smoothing.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/WheelCollider.hpp"
#include "traffic/CarController.hpp"
#include "traffic/CreateAIVehicle.hpp"
#include "traffic/VehicleWay.hpp"
#include "traffic/VehicleWays.hpp"

namespace rideout {
namespace {

struct RideFigures {
    int spawned = 0;
    int removed = 0;
    int mostAlive = 0;
    int spawnedOutsideRing = 0;
    int redStopsKept = 0;   ///< arrivals at a node showing red that waited there for green
    int redsRun = 0;        ///< junctions entered from a node that showed red since the arrival
    int crossedFromSpawn = 0;  ///< the same, by vehicles spawned at that red stop line
    int turnedBack = 0;     ///< junctions left by the lane a vehicle came in on
    int turnedBackFromSpawn = 0;  ///< the same, by vehicles that reached it before passing a node (started
                                  ///< within its radius), which have no way back to refuse
    double longestHeldByProps = 0.0;  ///< s standing behind something solid no sensor sees
    int stuck = 0;          ///< vehicles standing still, unexcused, for more than two signal cycles
    double longestStill = 0.0;  ///< s, unexcused
    int jammed = 0;         ///< vehicles standing braked for traffic (not a red light) for more than two cycles
    double longestJam = 0.0;    ///< s
    int overLimit = 0;      ///< frames counting more than the limit plus that frame's spawns
    int offRoad = 0;        ///< cars with a wheel on a surface not tagged "street"
    int flipped = 0;        ///< vehicles tipped more than 60° from upright
    int bikes = 0;          ///< computer-ridden motorcycles spawned
    double bikeSpeedSum = 0.0;  ///< km/h summed over the frames a motorcycle rode faster than 5 km/h
    long bikeRidingFrames = 0;
    int bikeCrashes = 0;    ///< riders thrown
    int bikesOffRoad = 0;   ///< motorcycles on a lane that left the carriageway or fell below the road
    int bikesShovedOff = 0; ///< the same, by motorcycles the player's motorcycle had just run into (counted apart)
    float farthestFromRoad = 0.0f;  ///< m, the most a motorcycle on a lane was beside a carriageway
    float worstRollGap = 0.0f;      ///< degrees between a riding motorcycle's roll and its lean
    float worstRollGapShoved = 0.0f;  ///< the same, just after the player ran into it (counted apart)
    double cycle = 0.0;     ///< s, the longest full signal cycle
};

/// What the ride keeps of one vehicle.
struct Tracked {
    const SceneObject* lastPoint = nullptr;
    bool redAllAlong = false;  ///< the node reached last has shown red to it ever since
    bool wasRedAtArrival = false;
    double still = 0.0;        ///< s standing still without a red light or an obstacle ahead
    double heldByProps = 0.0;  ///< s standing against something solid its sensors ignore
    double jam = 0.0;          ///< s standing braked for something ahead or beside, not a red light
    bool jamCounted = false;
    bool counted = false;      ///< already counted as stuck
    const SceneObject* spawnPoint = nullptr;  ///< the node it was spawned at
    const SceneObject* cameFrom = nullptr;    ///< the node passed before the junction reached last
    bool passedNoNode = false;                ///< reached that junction before the follower passed a node
    bool offRoad = false;
    bool flipped = false;
    bool crashed = false;  ///< a motorcycle's rider was off in the last frame
    double playerMet = -1e9;  ///< s, when the player's motorcycle was last against this one
};

/// The waypoint follower driving a vehicle, whichever controller carries it.
const WayFollower* followerOf(const SceneObject& vehicle) {
    for (const auto& c : vehicle.components())
        if (const auto* f = dynamic_cast<const WayFollower*>(c.get())) return f;
    return nullptr;
}

/// The carriageways: the box colliders of the maps' "Streets", junctions included.
struct Roads {
    std::vector<const BoxCollider*> boxes;
    explicit Roads(Engine& engine) {
        for (const BoxCollider* box : engine.findComponents<BoxCollider>())
            if (const Transform* parent = box->transform().parent(); parent && parent->object().name() == "Streets")
                boxes.push_back(box);
    }
    /// m across the ground from `p` to the nearest carriageway; 0 on one.
    float distance(const glm::vec3& p) const {
        float best = std::numeric_limits<float>::max();
        for (const BoxCollider* box : boxes) {
            const glm::vec3 local = glm::vec3(box->transform().worldToLocal() * glm::vec4(p, 1.0f)) - box->center();
            const glm::vec3 half = box->size() * 0.5f;
            const float dx = std::max(0.0f, std::abs(local.x) - half.x);
            const float dz = std::max(0.0f, std::abs(local.z) - half.z);
            best = std::min(best, std::sqrt(dx * dx + dz * dz));
        }
        return best;
    }
};

/// "Path-3/4" for a lane node, the junction's name for a junction; "-" for none.
std::string placeName(const SceneObject* o) {
    if (!o) return "-";
    const SceneObject* parent = o->parent();
    return parent && !o->get<VehicleWays>() ? parent->name() + "/" + o->name() : o->name();
}

/// One line for each fault the ride counts, so a failing ride says where to look.
void report(double time, const char* what, const SceneObject& v) {
    const WayFollower* driver = followerOf(v);
    const glm::vec3 at = v.transform().position();
    const glm::vec3 heading = v.transform().forward();
    std::printf("  t %.2f s: %s: %s id %llu at (%.1f, %.1f, %.1f) heading (%.2f, %.2f), from %s to %s\n", time, what,
                v.name().c_str(), static_cast<unsigned long long>(v.id()), at.x, at.y, at.z, heading.x, heading.z,
                placeName(driver ? driver->currentPoint.get() : nullptr).c_str(),
                placeName(driver ? driver->next_point.get() : nullptr).c_str());
}

/// m between two motorcycles' origins within which they touch, and s after the player's
/// motorcycle touched a computer-ridden one during which it may still leave the road from that
/// (knocked off its line, it takes a few seconds to find its lane again).
constexpr float kTouching = 2.5f;
constexpr double kShoveTime = 5.0;

/// One frame of a motorcycle: its speed, a thrown rider, leaving the carriageway, the roll; what
/// follows the player's running into it is counted apart.
void trackBike(double time, const SceneObject& v, const BikeController& bike, const Roads& roads, bool fresh,
               const SceneObject* player, Tracked& t, RideFigures& f) {
    if (player && glm::distance(player->transform().position(), v.transform().position()) < kTouching)
        t.playerMet = time;
    if (fresh) ++f.bikes;
    if (bike.crash && !t.crashed) {
        ++f.bikeCrashes;
        report(time, "rider thrown", v);
    }
    t.crashed = bike.crash;
    if (bike.speed > 5.0f) {
        f.bikeSpeedSum += bike.speed;
        ++f.bikeRidingFrames;
    }
    // Riding a lane (a parked one stands on the pavement) with its rider on: beside the
    // carriageway by more than its own half length, or under the road, is off it.
    if (bike.crash || !bike.currentPoint) return;
    const glm::vec3 at = v.transform().position();
    const float off = roads.distance(at);
    // The autopilot rides through the junctions at speed, seeing no traffic: a motorcycle it runs
    // into can be knocked off its lean and thrown beside the road, which no rider's riding causes.
    const bool shoved = time - t.playerMet < kShoveTime;
    f.farthestFromRoad = std::max(f.farthestFromRoad, off);
    if ((off > 1.0f || at.y < -1.0f) && !t.offRoad) {
        t.offRoad = true;
        ++(shoved ? f.bikesShovedOff : f.bikesOffRoad);
        report(time, shoved ? "motorcycle shoved off the carriageway by the player" : "motorcycle off the carriageway", v);
    }
    const float roll = math::wrapAngle180(v.transform().eulerAngles().z);
    float& worst = shoved ? f.worstRollGapShoved : f.worstRollGap;
    worst = std::max(worst, std::abs(math::deltaAngle(roll, bike.MotorRotation)));
}

bool facesRed(const WayFollower& driver, const VehicleWay& node) {
    const bool facing = (node.current == "next" && driver.myStatue == "before") ||
                        (node.current == "before" && driver.myStatue == "next");
    return facing && node.stop;
}

/// Something solid within 2 m ahead of the sensor that the vehicles' rays ignore: neither road nor
/// tagged as a vehicle or an obstacle (the roadworks' props are obstacles).
bool propAhead(Engine& engine, const WayFollower& driver, const SceneObject& vehicle) {
    const SceneObject* front = driver.hitFront.get();
    if (!front) return false;
    RayHit hit;
    const Transform& t = front->transform();
    if (!PhysicsWorld::of(engine).raycast(t.position(), t.forward(), hit, 2.0f)) return false;
    const SceneObject* o = hit.object();
    if (!o || o->tag() == "street" || o->tag() == "Vehicle" || o->tag() == "car" || o->tag() == "Collider") return false;
    return !o->transform().isChildOf(vehicle.transform()) && o != &vehicle;
}

RideFigures ride(int map, double seconds, int limit, std::uint64_t seed) {
    RideFigures f;
    testing::TempDir dir;
    Program::Settings settings;
    settings.dataDir = dir.str();
    settings.seed = seed;
    settings.trafficLimit = limit;
    Program program(settings);
    std::string error;
    if (!program.boot(error)) {
        ADD_FAILURE() << error;
        return f;
    }
    Engine& engine = program.engine();
    prefkeys::set(engine.prefs(), prefkeys::kCar, 0);
    prefkeys::set(engine.prefs(), prefkeys::kMap, map);
    prefkeys::set(engine.prefs(), prefkeys::kControl, 1);
    prefkeys::set(engine.prefs(), prefkeys::kAutoGas, 0);
    program.frame();
    if (!program.loadScene("Game", error)) {
        ADD_FAILURE() << error;
        return f;
    }
    GameManager* gm = engine.findComponent<GameManager>();
    if (!gm || !gm->bikeScript) {
        ADD_FAILURE() << "no motorcycle to ride";
        return f;
    }
    engine.createObject("Autopilot").add<Autopilot>();
    program.frame();
    for (VehicleWays* j : engine.findComponents<VehicleWays>())
        if (j->traffic) f.cycle = std::max(f.cycle, double(j->TrafficTime) * (j->TrafficWays3.empty() ? 2 : 3));
    const double allowedStill = 2.0 * f.cycle + 1.0;

    std::map<std::uint64_t, Tracked> vehicles;
    const Roads roads(engine);
    const AIContoller* registry = engine.findComponent<AIContoller>();
    while (engine.time().sinceLoad() < seconds) {
        program.frame();
        const CreateAIVehicle* spawner = engine.findComponent<CreateAIVehicle>();
        if (!spawner || !registry) {
            ADD_FAILURE() << "no spawner or no registry in the ride";
            return f;
        }
        const glm::vec3 ring = spawner->transform().position();
        const float dt = engine.time().delta();
        const double rideTime = engine.time().sinceLoad();
        const SceneObject* player = engine.find("Player");
        std::map<std::uint64_t, Tracked> now;
        int fresh = 0;
        for (SceneObject* v : engine.findAllWithTag("Vehicle")) {
            auto it = vehicles.find(v->id());
            Tracked t = it == vehicles.end() ? Tracked{} : it->second;
            if (it == vehicles.end()) {
                ++fresh;
                ++f.spawned;
                // A lane spawn stands 5 m to the right of its node; the player moved a little since.
                const float d = glm::distance(ring, v->transform().position());
                if (!(d > 74.0f && d < 106.0f)) ++f.spawnedOutsideRing;
            }
            const WayFollower* driver = followerOf(*v);
            const RigidBody* body = v->get<RigidBody>();
            if (driver && driver->currentPoint) {
                const SceneObject* point = driver->currentPoint.get();
                if (it == vehicles.end()) {
                    t.spawnPoint = point;
                    t.lastPoint = point;
                    const VehicleWay* node = point->get<VehicleWay>();
                    t.redAllAlong = node && facesRed(*driver, *node);
                }
                if (point != t.lastPoint) {
                    // The light as it stands this frame: a vehicle held at its stop line leaves in
                    // the very frame the light turns green.
                    if (const VehicleWay* last = t.lastPoint ? t.lastPoint->get<VehicleWay>() : nullptr)
                        t.redAllAlong = t.redAllAlong && last->stop;
                    if (point->get<VehicleWays>()) {
                        t.cameFrom = t.lastPoint;
                        t.passedNoNode = !driver->wayPoint2;
                    } else if (t.lastPoint && t.lastPoint->get<VehicleWays>() && point == t.cameFrom) {
                        ++(t.passedNoNode ? f.turnedBackFromSpawn : f.turnedBack);
                        report(rideTime, "turned back", *v);
                    }
                    if (t.lastPoint && point->get<VehicleWays>() && t.redAllAlong) {
                        // Spawned at the stop line facing its junction: counted apart, since a
                        // network whose stop nodes stand too near their junctions causes it.
                        if (t.lastPoint == t.spawnPoint) ++f.crossedFromSpawn;
                        else ++f.redsRun;
                        report(rideTime, "red run", *v);
                    }
                    if (t.wasRedAtArrival && !t.redAllAlong) ++f.redStopsKept;
                    const VehicleWay* node = point->get<VehicleWay>();
                    t.redAllAlong = node && facesRed(*driver, *node);
                    t.wasRedAtArrival = t.redAllAlong;
                    t.lastPoint = point;
                } else if (const VehicleWay* node = point->get<VehicleWay>()) {
                    t.redAllAlong = t.redAllAlong && facesRed(*driver, *node);
                }
                const bool standing = body && glm::length(body->velocity()) < 0.3f;
                // A red light or something its sensors see ahead (the player, a vehicle) brakes it.
                if (standing && !driver->brake) {
                    if (propAhead(engine, *driver, *v)) {
                        t.heldByProps += dt;
                        f.longestHeldByProps = std::max(f.longestHeldByProps, t.heldByProps);
                        t.still = 0.0;
                    } else {
                        t.still += dt;
                        f.longestStill = std::max(f.longestStill, t.still);
                        if (t.still > allowedStill && !t.counted) {
                            t.counted = true;
                            ++f.stuck;
                            report(rideTime, "stuck", *v);
                        }
                    }
                } else {
                    t.still = 0.0;
                    t.heldByProps = 0.0;
                }
                const VehicleWay* here = point->get<VehicleWay>();
                if (standing && driver->brake && !(here && facesRed(*driver, *here))) {
                    t.jam += dt;
                    f.longestJam = std::max(f.longestJam, t.jam);
                    if (t.jam > allowedStill && !t.jamCounted) {
                        t.jamCounted = true;
                        ++f.jammed;
                        report(rideTime, "jammed", *v);
                    }
                } else {
                    t.jam = 0.0;
                }
            }
            if (const CarController* car = v->get<CarController>())
                for (const CarController::WheelData& w : car->wheels) {
                    WheelHit hit;
                    const WheelCollider* c = w.col.get();
                    if (c && c->groundHit(hit) && hit.collider->object().tag() != "street" && !t.offRoad) {
                        t.offRoad = true;
                        ++f.offRoad;
                        report(rideTime, ("off the road on " + hit.collider->object().name()).c_str(), *v);
                    }
                }
            if (const BikeController* bike = v->get<BikeController>())
                trackBike(rideTime, *v, *bike, roads, it == vehicles.end(), player, t, f);
            // A motorcycle whose rider was thrown lies on its side until he is back.
            const bool riderless = v->get<BikeController>() && v->get<BikeController>()->crash;
            if (v->transform().up().y < 0.5f && !t.flipped && !riderless) {
                t.flipped = true;
                ++f.flipped;
                report(rideTime, "flipped", *v);
            }
            now[v->id()] = t;
        }
        for (const auto& [id, t] : vehicles)
            if (!now.count(id)) ++f.removed;
        vehicles = std::move(now);
        const int alive = static_cast<int>(vehicles.size());
        f.mostAlive = std::max(f.mostAlive, alive);
        if (registry->numVehicles > limit + fresh || alive > limit + fresh) ++f.overLimit;
    }
    program.shutdown();
    return f;
}

/// The ride's seed: 7, or the number in RIDEOUT_RIDE_SEED, so other rides can be tried by hand.
std::uint64_t rideSeed() {
    const char* text = std::getenv("RIDEOUT_RIDE_SEED");
    if (!text || !*text) return 7;
    char* end = nullptr;
    const unsigned long long seed = std::strtoull(text, &end, 10);
    return *end ? 7 : seed;
}

class TrafficRideTest : public ::testing::TestWithParam<int> {};

TEST_P(TrafficRideTest, TenMinutesOfTrafficAroundTheRider) {
    Log::setQuiet(true);
    const int map = GetParam();
    const std::uint64_t seed = rideSeed();
    const RideFigures f = ride(map, 600.0, 16, seed);
    std::printf("traffic ride, map %d, seed %llu, limit 16, 600 s: spawned %d, removed %d, most alive %d, spawned outside "
                "the ring %d, red stops kept %d, reds run %d (crossed from a spawn at the red line %d), turned back %d (before passing a node %d), stuck %d "
                "(longest unexcused standstill %.1f s, full signal cycle %.0f s, longest held by something unseen %.1f s), "
                "jammed %d (longest %.1f s), frames over the limit %d, off the road %d, flipped %d\n",
                map, static_cast<unsigned long long>(seed), f.spawned, f.removed, f.mostAlive, f.spawnedOutsideRing, f.redStopsKept, f.redsRun,
                f.crossedFromSpawn, f.turnedBack, f.turnedBackFromSpawn, f.stuck, f.longestStill, f.cycle, f.longestHeldByProps, f.jammed, f.longestJam, f.overLimit, f.offRoad,
                f.flipped);
    std::printf("  motorcycles %d: mean riding speed %.1f km/h, riders thrown %d, off the carriageway %d (farthest "
                "%.1f m beside one; shoved off by the player %d), worst roll off the lean %.2f degrees (just after the player ran into one %.2f)\n",
                f.bikes, f.bikeRidingFrames ? f.bikeSpeedSum / double(f.bikeRidingFrames) : 0.0, f.bikeCrashes,
                f.bikesOffRoad, f.farthestFromRoad, f.bikesShovedOff, f.worstRollGap, f.worstRollGapShoved);
    EXPECT_GT(f.spawned, 50) << "traffic came";
    EXPECT_GT(f.removed, 30) << "and went";
    EXPECT_GT(f.mostAlive, 8) << "the limit of 16 is in force, not the scene's 8";
    EXPECT_EQ(f.spawnedOutsideRing, 0);
    EXPECT_GT(f.redStopsKept, 0) << "vehicles met red lights and waited";
    EXPECT_EQ(f.redsRun, 0);
    EXPECT_EQ(f.crossedFromSpawn, 0) << "a vehicle spawned at a red stop line waits there too";
    EXPECT_EQ(f.turnedBack, 0) << "every way into a junction has a way on";
    EXPECT_EQ(f.turnedBackFromSpawn, 0) << "no vehicle starts inside a junction";
    EXPECT_EQ(f.stuck, 0);
    EXPECT_EQ(f.jammed, 0) << "no vehicles holding each other up for good";
    EXPECT_EQ(f.overLimit, 0);
    EXPECT_EQ(f.offRoad, 0);
    EXPECT_EQ(f.flipped, 0);
    EXPECT_GT(f.bikes, 10) << "motorcycles in the mix";
    EXPECT_EQ(f.bikesOffRoad, 0) << "the farthest was " << f.farthestFromRoad << " m beside a carriageway";
    EXPECT_LT(f.worstRollGap, 5.0f) << "upright by the lean they are given";
}

INSTANTIATE_TEST_SUITE_P(BothMaps, TrafficRideTest, ::testing::Values(0, 1));

}  // namespace
}  // namespace rideout
