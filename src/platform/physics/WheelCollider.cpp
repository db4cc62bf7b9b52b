/*
 * Ties a wheel to the physics world and answers questions about its state. Enabling adds it to the
 * world; disabling, destroying or destructing it removes it through the link, which may hold no
 * world. In between, the wheel model writes spin, compression and contact straight into the
 * private fields, and the contact and pose queries here only read them.
 */
#include "platform/physics/WheelCollider.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/PhysicsRecords.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/RigidBody.hpp"

namespace rideout {

void registerWheelColliderTypes(TypeRegistry& types) {
    types.record<SuspensionSpring>("SuspensionSpring", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(spring, damper, targetPosition));
    });
    types.component<WheelCollider>("WheelCollider", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(center, radius, mass, suspensionDistance, suspensionSpring, forwardFriction,
                                sidewaysFriction, motorTorque, brakeTorque, steerAngle, loadTransferHeight,
                                motorTorqueLimit, antiLock, subSteps));
    });
}

namespace {
// One source shared by every wheel, built on first use, so it can be installed during static
// initialisation too.
WheelCollider::MeshExtentSource& extentSource() {
    static WheelCollider::MeshExtentSource source;
    return source;
}
}  // namespace

WheelCollider::WheelCollider() = default;

WheelCollider::~WheelCollider() {
    if (PhysicsWorld* w = link_.world()) w->removeWheel(*this);
}

// Null without a world or without a record in it, so callers must check.
RigidBody* WheelCollider::attachedBody() const {
    PhysicsWorld* w = link_.world();
    const WheelRecord* r = w ? w->record(*this) : nullptr;
    return r ? r->body : nullptr;
}

// The larger of the two counts: an extent of (0.2, 0.6, 0.64) gives 0.32.
float WheelCollider::radiusFromExtent(const glm::vec3& extent) {
    return 0.5f * std::max(std::fabs(extent.y), std::fabs(extent.z));
}

void WheelCollider::setMeshExtentSource(MeshExtentSource source) { extentSource() = std::move(source); }

void WheelCollider::awake() {
    if (const auto& source = extentSource())
        if (const std::optional<glm::vec3> extent = source(object())) {
            const float r = radiusFromExtent(*extent);
            // A measured radius replaces the configured one; a mesh with no height or depth leaves
            // it alone.
            if (r > 0.0f) radius = r;
        }
}

void WheelCollider::onEnable() { PhysicsWorld::of(engine()).addWheel(*this); }

void WheelCollider::onDisable() {
    if (PhysicsWorld* w = link_.world()) w->removeWheel(*this);
    grounded_ = false;
    ground_.reset();
}

void WheelCollider::onDestroy() {
    if (PhysicsWorld* w = link_.world()) w->removeWheel(*this);
}

bool WheelCollider::groundHit(WheelHit& hit) const {
    if (!grounded_) return false;
    hit = hit_;
    // The pointer comes from the reference, not the stored hit. If it is null the result is false,
    // though `hit` has already been overwritten.
    hit.collider = ground_.get();
    return hit.collider != nullptr;
}

void WheelCollider::setGroundHitForTesting(const WheelHit* hit) {
    grounded_ = hit && hit->collider;
    hit_ = hit ? *hit : WheelHit{};
    ground_.reset(hit ? hit->collider : nullptr);
}

void WheelCollider::worldPose(glm::vec3& position, glm::quat& rotation) const {
    // From the transforms, so the visual wheel follows an interpolated body smoothly.
    const Transform& t = transform();
    const RigidBody* body = attachedBody();
    const glm::quat bodyRotation = body ? body->transform().rotation() : t.rotation();
    const glm::vec3 up = bodyRotation * glm::vec3(0, 1, 0);
    const float scale = std::fabs(t.lossyScale().y);
    const float travel = suspensionDistance * scale;
    // Compression is already scaled, so only the travel was multiplied above. With 0.3 of travel
    // and 0.1 compressed, the wheel hangs 0.2 below its mount; in the air, the full 0.3.
    const float hang = grounded_ ? travel - compression_ : travel;
    position = t.toWorldPoint(center) - up * hang;
    const glm::quat steer = glm::angleAxis(glm::radians(steerAngle), glm::vec3(0, 1, 0));
    const glm::quat spin = glm::angleAxis(spinAngle_, glm::vec3(1, 0, 0));
    // Spin applies first, about the axle, then steer turns that axle; swapped, the steering axis
    // would roll with the wheel.
    rotation = t.rotation() * steer * spin;
}

}  // namespace rideout
