#pragma once
// The sensing every computer-driven vehicle shares: the player close to its front sensor (or,
// while it turns, to its side sensors), three rays cast from the front sensor at the obstacles
// ahead (the centre ray brakes, the side rays steer away and slow it), and the traffic look-round:
// the vehicles and obstacles in its path within its stopping distance, and a vehicle going its way
// beside it, measured from their boxes, which the rays' narrow fan misses. The van's driver
// (AIVehicle), the AI car (CarController) and the AI motorcycle (BikeController) each decide what
// follows (horn, flashing, throttle). docs/traffic.md describes them.
#include <glm/glm.hpp>
#include <span>

#include "platform/physics/PhysicsWorld.hpp"

namespace rideout {

class AIContoller;
class BoxCollider;
class Engine;
class SceneObject;
class TaggedPlaces;
class Transform;

class VehicleSensors {
public:
    /// Which objects the rays react to: a hit on anything else is ignored.
    using ObstacleTest = bool (*)(const SceneObject*);

    /// What the rays found this frame.
    struct RayReading {
        bool centre = false;  ///< the centre ray met an obstacle: brake
        const SceneObject* centreHit = nullptr;  ///< what it met
        bool dodged = false;  ///< a side ray met one: `steerEvent` was turned away from it
    };

    /// What the look-round found this frame.
    struct TrafficReading {
        bool vehicleAhead = false;  ///< a vehicle in its path within its stopping reach: brake
        bool yieldBeside = false;   ///< a vehicle going its way close beside it and a little ahead: fall back
        bool obstacleAhead = false; ///< an obstacle (tagged "Collider") in its path within its stopping reach
        float obstacleSide = 0.0f;  ///< m, that obstacle's middle to the right of the path's middle
    };

    /// m/s² a vehicle's stopping reach is reckoned with: under what the cars' brakes give (about 7).
    static constexpr float kStopDeceleration = 5.0f;
    /// m kept clear ahead of a vehicle's front beyond its stopping distance, and s of its own speed.
    static constexpr float kStopMargin = 1.0f;
    static constexpr float kHeadway = 0.3f;
    /// m either side of a vehicle's width that its path takes in.
    static constexpr float kPathMargin = 0.3f;
    /// m of ground between two vehicles going the same way within which the rear one falls back.
    static constexpr float kBesideGap = 0.8f;

    /// m of clear road a vehicle at `speed` (m/s, its own) closing on something at `closing` m/s
    /// needs ahead of its front to stop short of it.
    static float stoppingReach(float speed, float closing);

    /// The look-round of `self` (its root's box is its footprint; without one it sees nothing):
    /// the objects of the registry's vehicles and obstacles, each by its own box or sphere, on
    /// the ground in `self`'s frame. A vehicle counts ahead once its middle is ahead of `self`'s
    /// and part of it is in the path (its width and kPathMargin either side) within the stopping
    /// reach of the speed they close at; beside, when it heads within 45° of `self`'s way, lies
    /// alongside within kBesideGap and its middle is ahead (on a tie, the older object goes first).
    static TrafficReading lookRound(Engine& engine, const SceneObject& self, AIContoller* registry);
    /// What a look-round takes in: everything, or the vehicles alone (the obstacles are neither
    /// gathered nor looked at; obstacleAhead stays false), for a rider who reacts to vehicles only.
    enum class Looking { everything, vehiclesOnly };
    /// The same with `footprint` as `self`'s footprint, for a vehicle whose root carries no box
    /// (the player's motorcycle: its hull is a child's).
    static TrafficReading lookRound(Engine& engine, const SceneObject& self, const BoxCollider& footprint,
                                    AIContoller* registry, Looking looking = Looking::everything);

    /// True when `player` stands nearer than `frontReach` to `front`, or, while `turning`, nearer
    /// than `sideReach` to `right` or `left`. Any sensor may be null; no player, no block.
    static bool playerNear(const SceneObject* player, const Transform* front, float frontReach,
                           const Transform* right = nullptr, const Transform* left = nullptr, float sideReach = 0.0f,
                           bool turning = false);

    /// The three rays from `sensor` (the front sensor, its scale applying to the side rays'
    /// offsets): left, centre, right. A side ray meeting an obstacle turns `steerEvent` toward its
    /// dodge (±60°) at `dt` × 8. Rays are cast only when a collider of a vehicle or an obstacle (the
    /// registry's gathered places; found by tag without a registry) lies within their reach, `self`'s
    /// own hierarchy left out; then each only where a collider of `counted` (the places of the tags
    /// `isObstacle` accepts; none given, or all null: every ray) may lie on it. `hit` keeps the last cast ray's hit.
    static RayReading castObstacleRays(Engine& engine, const Transform& sensor, const SceneObject& self,
                                       AIContoller* registry, ObstacleTest isObstacle,
                                       std::span<TaggedPlaces* const> counted, float dt, float& steerEvent,
                                       RayHit& hit);
};

}  // namespace rideout
