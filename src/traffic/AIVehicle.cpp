#include "traffic/AIVehicle.hpp"

#include <algorithm>
#include <glm/glm.hpp>

#include "platform/audio/AudioSource.hpp"
#include "platform/core/Engine.hpp"
#include "platform/math/Smoothing.hpp"
#include "traffic/AIContoller.hpp"
#include "traffic/TaggedOverlap.hpp"

namespace rideout {

void registerAIVehicleTypes(TypeRegistry& types) {
    types.enumeration<WayMove>({{"Center", 1}, {"Right", 2}, {"Left", 3}});
    types.component<AIVehicle>("AIVehicle", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(horn, player, sideLength, minSideLength, maxSideLength, steerEvent, hurnTime,
                                targetAngle, pointspeed, currentPoint, wayPoint, wayPoint2, randomStart,
                                next_point, myStatue, wayMove, wayActive, waysActive, waysRandom, hitFront,
                                clearDistance, nextPointDistance, accel, steer, brake, rotateSpeed, ACScript,
                                steerSpeed));
        t.ops(RIDEOUT_OPS(AIWayPoints));
    });
}

namespace {

struct ObstacleRay {
    glm::vec3 origin;     ///< in hitFront's frame, its scale applying
    glm::vec3 direction;  ///< in hitFront's frame, rotated only
    float length;         ///< m
    float dodge;          ///< steerEvent target in degrees; 0 = the centre ray, which brakes
};
constexpr ObstacleRay kRays[] = {
    {{-10.0f, 0.0f, 0.0f}, {-1.5f, 0.0f, 6.0f}, 6.0f, 60.0f},
    {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 3.0f}, 3.0f, 0.0f},
    {{10.0f, 0.0f, 0.0f}, {1.5f, 0.0f, 6.0f}, 6.0f, -60.0f},
};

bool isObstacle(const SceneObject* o) { return o && (o->tag() == "Vehicle" || o->tag() == "Collider"); }

}  // namespace

void AIVehicle::start() {
    startFollower(engine());
    player.reset(engine().findWithTag("Player"));
}

void AIVehicle::AIWayPoints() {
    followWays(transform(), engine().random());
    steerToTarget(transform());
}

void AIVehicle::update() {
    Engine& e = engine();
    const float dt = e.time().delta();
    const SceneObject* target = player.get();
    if (target && glm::distance(transform().position(), target->transform().position()) > clearDistance)
        e.destroy(object());

    accel = brake ? 0.0f : pointspeed / rotateSpeed / 250.0f;
    if (steerEvent != 0.0f) steerEvent = math::smoothstep(steerEvent, 0.0f, dt * 5.0f);

    const SceneObject* front = hitFront.get();
    const glm::vec3 frontAt = front ? front->transform().position() : transform().position();
    brake = target && glm::distance(target->transform().position(), frontAt) < kPlayerBrakeDistance;
    bool honk = brake;
    rotateSpeed = 1.0f;
    if (front) castObstacleRays(dt, honk);

    if (honk) {
        hurnTime += dt;
        if (hurnTime > kHornAfter) {
            if (AudioSource* source = horn.get())
                if (AudioSource* own = source->object().get<AudioSource>()) own->play();
            hurnTime = 0.0f;
        }
    } else {
        hurnTime = 0.0f;
    }
    AIWayPoints();
}

void AIVehicle::castObstacleRays(float dt, bool& honk) {
    const Transform& sensor = hitFront->transform();
    Engine& e = engine();
    // Only a hit on an obstacle's tag counts: a ray that meets no collider of those objects (the
    // vehicle's own body, which the rays leave, aside) cannot count, so it is not cast.
    TaggedPlaces vehiclesHere("Vehicle"), obstaclesHere("Collider");
    AIContoller* registry = ACScript.get();
    TaggedPlaces& vehicles = registry ? registry->vehiclePlaces() : vehiclesHere;
    TaggedPlaces& obstacles = registry ? registry->obstaclePlaces() : obstaclesHere;
    const PhysicsWorld& world = PhysicsWorld::of(e);
    for (const ObstacleRay& ray : kRays) {
        const glm::vec3 origin = sensor.toWorldPoint(ray.origin);
        const glm::vec3 direction = glm::normalize(sensor.toWorldDirection(ray.direction));
        if (!taggedColliderMayMeetRay(e, vehicles, origin, direction, ray.length, &object()) &&
            !taggedColliderMayMeetRay(e, obstacles, origin, direction, ray.length, &object()))
            continue;
        if (!world.raycast(origin, direction, carHit, ray.length) || !isObstacle(carHit.object())) continue;
        if (ray.dodge == 0.0f) {
            brake = true;
            honk = true;
        } else {
            rotateSpeed = 3.0f;
            steerEvent = math::smoothstep(steerEvent, ray.dodge, dt * 8.0f);
        }
    }
}

}  // namespace rideout
