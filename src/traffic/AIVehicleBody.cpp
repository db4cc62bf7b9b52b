#include "traffic/AIVehicleBody.hpp"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>

#include "platform/core/Engine.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/RigidBody.hpp"
#include "traffic/AIVehicle.hpp"

namespace rideout {

void registerAIVehicleBodyTypes(TypeRegistry& types) {
    types.component<AIVehicleBody>("AIVehicleBody", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(speedPerAccel, driveAcceleration, brakeDeceleration, speedResponse, creepSpeed,
                                maxSteerAngle, wheelBase, sideGrip, rideHeight, suspensionReach, springRate,
                                damperRate, grounded, feelEvery));
    });
}

namespace {
/// m above the origin the road ray starts, so a kerb under the van is still found.
constexpr float kRayLift = 0.5f;
}  // namespace

void AIVehicleBody::awake() {
    driver_.reset(object().get<AIVehicle>());
    body_.reset(object().get<RigidBody>());
}

void AIVehicleBody::start() {
    // A spawner faces the van at a node on the road from 1/3 m up: keep the heading, drop the tilt.
    Transform& pose = transform();
    glm::vec3 heading = pose.forward();
    heading.y = 0.0f;
    if (glm::length(heading) > 1e-4f) pose.faceToward(pose.position() + heading);
}

void AIVehicleBody::fixedUpdate() {
    RigidBody* body = body_.get();
    if (!body) return;
    const AIVehicle* driver = driver_.get();
    const float dt = engine().time().fixedDelta();

    const glm::quat rotation = body->rotation();
    const glm::vec3 up = rotation * glm::vec3(0, 1, 0);
    const glm::vec3 forward = rotation * glm::vec3(0, 0, 1);
    const glm::vec3 right = rotation * glm::vec3(1, 0, 0);
    const glm::vec3 position = body->position();
    const glm::vec3 velocity = body->velocity();

    // The road is felt by a ray every few steps; in between its plane gives the height, which on
    // streets (flat, or kerbs a step apart) is what the ray would say.
    const glm::vec3 from = position + up * kRayLift;
    const float reach = kRayLift + rideHeight + suspensionReach;
    if (--stepsToFeel_ <= 0) {
        RayHit hit;
        roadFelt_ = PhysicsWorld::of(engine()).raycast(
            from, -up, hit, reach, LayerTable::kDefaultRayMask & ~LayerTable::bit(LayerTable::kVehicles));
        roadPoint_ = hit.point;
        roadNormal_ = hit.normal;
        stepsToFeel_ = std::max(1, feelEvery);
    }
    float distance = -1.0f;
    if (roadFelt_) {
        const float facing = glm::dot(-up, roadNormal_);
        if (facing < -1e-3f) distance = glm::dot(roadPoint_ - from, roadNormal_) / facing;
    }
    grounded = distance >= 0.0f && distance <= reach;
    if (!grounded) return;

    // Ride height: a damped spring per kilogram, on top of carrying the van's weight.
    const float height = distance - kRayLift;
    const float lift = -PhysicsWorld::of(engine()).gravity.y + springRate * (rideHeight - height) -
                       damperRate * glm::dot(velocity, up);
    body->addForce(up * std::max(0.0f, lift), ForceMode::Acceleration);

    const float along = glm::dot(velocity, forward);
    const bool braking = driver && driver->brake;
    const bool onLane = driver && driver->currentPoint;
    float wanted = 0.0f;
    if (driver && !braking) wanted = driver->accel > 0.0f ? driver->accel * speedPerAccel : (onLane ? creepSpeed : 0.0f);
    float change = (wanted - along) / std::max(speedResponse, dt);
    change = std::clamp(change, -brakeDeceleration, driveAcceleration);
    if (wanted == 0.0f) change = std::clamp(-along / dt, -brakeDeceleration, brakeDeceleration);
    body->addForce(forward * change, ForceMode::Acceleration);

    const float sideways = glm::dot(velocity, right);
    body->addForce(-right * sideways * std::min(sideGrip, 1.0f / dt), ForceMode::Acceleration);

    // Yaw rate of a car with this lock at this speed; positive turns to the right.
    const float lock = glm::radians((driver ? driver->steer : 0.0f) * maxSteerAngle);
    const float yawRate = along * std::tan(lock) / wheelBase;
    const float currentYaw = glm::dot(body->angularVelocity(), up);
    body->addTorque(up * (yawRate - currentYaw), ForceMode::VelocityChange);
}

}  // namespace rideout
