#include "traffic/VehicleSensors.hpp"

#include <algorithm>
#include <string>

#include "platform/core/Engine.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/math/Smoothing.hpp"
#include "traffic/AIContoller.hpp"
#include "traffic/TaggedOverlap.hpp"

namespace rideout {

namespace {

struct ObstacleRay {
    glm::vec3 origin;     ///< in the sensor's frame, its scale applying
    glm::vec3 direction;  ///< in the sensor's frame, rotated only
    float length;         ///< m
    float dodge;          ///< steerEvent target in degrees; 0 = the centre ray, which brakes
};
constexpr ObstacleRay kRays[] = {
    {{-10.0f, 0.0f, 0.0f}, {-1.5f, 0.0f, 6.0f}, 6.0f, 60.0f},
    {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 3.0f}, 3.0f, 0.0f},
    {{10.0f, 0.0f, 0.0f}, {1.5f, 0.0f, 6.0f}, 6.0f, -60.0f},
};

}  // namespace

bool VehicleSensors::playerNear(const SceneObject* player, const Transform* front, float frontReach,
                                const Transform* right, const Transform* left, float sideReach, bool turning) {
    if (!player) return false;
    const glm::vec3 at = player->transform().position();
    auto within = [&](const Transform* sensor, float reach) {
        return sensor && glm::distance(at, sensor->position()) < reach;
    };
    return within(front, frontReach) || (turning && (within(right, sideReach) || within(left, sideReach)));
}

VehicleSensors::RayReading VehicleSensors::castObstacleRays(Engine& engine, const Transform& sensor,
                                                            const SceneObject& self, AIContoller* registry,
                                                            ObstacleTest isObstacle, float dt, float& steerEvent,
                                                            RayHit& hit) {
    RayReading reading;
    // A ray counts only on a tagged collider, and none reaches farther from the sensor than its
    // start's offset plus its length: with no tagged object that near (the vehicle's own aside)
    // none can count, so none is cast.
    const glm::vec3 sensorAt = sensor.position();
    float reach = 0.0f;
    for (const ObstacleRay& ray : kRays)
        reach = std::max(reach, glm::distance(sensor.toWorldPoint(ray.origin), sensorAt) + ray.length);
    static const std::string vehicleTag = "Vehicle", colliderTag = "Collider";
    const bool near = registry ? taggedColliderWithin(engine, registry->vehiclePlaces(), sensorAt, reach, &self) ||
                                     taggedColliderWithin(engine, registry->obstaclePlaces(), sensorAt, reach, &self)
                               : taggedColliderWithin(engine, vehicleTag, sensorAt, reach, &self) ||
                                     taggedColliderWithin(engine, colliderTag, sensorAt, reach, &self);
    if (!near) return reading;
    const PhysicsWorld& world = PhysicsWorld::of(engine);
    for (const ObstacleRay& ray : kRays) {
        const glm::vec3 origin = sensor.toWorldPoint(ray.origin);
        const glm::vec3 direction = glm::normalize(sensor.toWorldDirection(ray.direction));
        if (!world.raycast(origin, direction, hit, ray.length) || !isObstacle(hit.object())) continue;
        if (ray.dodge == 0.0f) {
            reading.centre = true;
        } else {
            reading.dodged = true;
            steerEvent = math::smoothstep(steerEvent, ray.dodge, dt * 8.0f);
        }
    }
    return reading;
}

}  // namespace rideout
