#pragma once
// The sensing every computer-driven vehicle shares: the player close to its front sensor (or,
// while it turns, to its side sensors), and three rays cast from the front sensor at the obstacles
// ahead: the centre ray brakes, the side rays steer away and slow it. The van's driver (AIVehicle),
// the AI car (CarController) and the AI motorcycle (BikeController) each decide what follows (horn,
// flashing, throttle). docs/traffic.md describes them.
#include <glm/glm.hpp>

#include "platform/physics/PhysicsWorld.hpp"

namespace rideout {

class AIContoller;
class Engine;
class SceneObject;
class Transform;

class VehicleSensors {
public:
    /// Which objects the rays react to: a hit on anything else is ignored.
    using ObstacleTest = bool (*)(const SceneObject*);

    /// What the rays found this frame.
    struct RayReading {
        bool centre = false;  ///< the centre ray met an obstacle: brake
        bool dodged = false;  ///< a side ray met one: `steerEvent` was turned away from it
    };

    /// True when `player` stands nearer than `frontReach` to `front`, or, while `turning`, nearer
    /// than `sideReach` to `right` or `left`. Any sensor may be null; no player, no block.
    static bool playerNear(const SceneObject* player, const Transform* front, float frontReach,
                           const Transform* right = nullptr, const Transform* left = nullptr, float sideReach = 0.0f,
                           bool turning = false);

    /// The three rays from `sensor` (the front sensor, its scale applying to the side rays'
    /// offsets): left, centre, right. A side ray meeting an obstacle turns `steerEvent` toward its
    /// dodge (±60°) at `dt` × 8. Rays are cast only when a collider of a vehicle or an obstacle (the
    /// registry's gathered places; found by tag without a registry) lies within their reach, `self`'s
    /// own hierarchy left out. `hit` keeps the last ray's hit.
    static RayReading castObstacleRays(Engine& engine, const Transform& sensor, const SceneObject& self,
                                       AIContoller* registry, ObstacleTest isObstacle, float dt, float& steerEvent,
                                       RayHit& hit);
};

}  // namespace rideout
