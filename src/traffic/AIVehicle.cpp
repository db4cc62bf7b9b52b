/*
 * Runs one traffic vehicle a frame at a time: distance to the player, throttle, sensing, horn,
 * then waypoints. The throttle is set before the sensing, so a new brake or dodge reaches accel
 * one frame later, while the waypoint step runs after both. Without a front sensor no obstacle
 * rays are cast, and only the player can make it brake.
 */
#include "traffic/AIVehicle.hpp"

#include <algorithm>
#include <glm/glm.hpp>

#include "platform/audio/AudioSource.hpp"
#include "platform/core/Engine.hpp"
#include "platform/math/Smoothing.hpp"
#include "traffic/AIContoller.hpp"
#include "traffic/VehicleSensors.hpp"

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

    // At pointspeed 10 this gives 10 / 1 / 250 = 0.04, or about 0.013 when the last update dodged
    // and left a divisor of 3.
    accel = brake ? 0.0f : pointspeed / rotateSpeed / 250.0f;
    if (steerEvent != 0.0f) steerEvent = math::smoothstep(steerEvent, 0.0f, dt * 5.0f);

    const SceneObject* front = hitFront.get();
    // Assigned afresh each frame, so the brake releases by itself once the player is clear; the
    // rays below can only add to it. Without hitFront the vehicle's own transform stands in.
    brake = VehicleSensors::playerNear(target, front ? &front->transform() : &transform(), kPlayerBrakeDistance);
    bool honk = brake;
    rotateSpeed = 1.0f;
    if (front) {
        AIContoller* registry = ACScript.get();
        TaggedPlaces* const counted[] = {registry ? &registry->vehiclePlaces() : nullptr,
                                         registry ? &registry->obstaclePlaces() : nullptr};
        const VehicleSensors::RayReading rays = VehicleSensors::castObstacleRays(
            e, front->transform(), object(), registry, isObstacle, counted, dt, steerEvent, carHit);
        if (rays.centre) brake = honk = true;
        if (rays.dodged) rotateSpeed = 3.0f;
    }

    if (honk) {
        hurnTime += dt;
        if (hurnTime > kHornAfter) {
            if (AudioSource* source = horn.get())
                if (AudioSource* own = source->object().get<AudioSource>()) own->play();
            // Starting over makes a vehicle that stays blocked honk again after another 4 s; a
            // single unblocked frame also clears the time.
            hurnTime = 0.0f;
        }
    } else {
        hurnTime = 0.0f;
    }
    AIWayPoints();
}

}  // namespace rideout
