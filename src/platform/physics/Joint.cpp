/*
 * Adds the joint to the physics world when enabled and takes it out when disabled, destroyed or
 * destructed. The first frames() call fixes the joint's place in both bodies from their current
 * pose; later calls return that result even if the anchor, axis or pose has changed.
 */
#include "platform/physics/Joint.hpp"

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "platform/core/Engine.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/RigidBody.hpp"

namespace rideout {

Joint::Joint() = default;

Joint::~Joint() {
    if (PhysicsWorld* w = link_.world()) w->removeJoint(*this);
}

bool Joint::inWorld() const {
    PhysicsWorld* w = link_.world();
    return w && w->jointBuilt(*this);
}

void Joint::onEnable() { PhysicsWorld::of(engine()).addJoint(*this); }

void Joint::onDisable() {
    if (PhysicsWorld* w = link_.world()) w->removeJoint(*this);
}

void Joint::onDestroy() {
    if (PhysicsWorld* w = link_.world()) w->removeJoint(*this);
}

const Joint::Frames& Joint::frames(const RigidBody& a, const RigidBody* b) {
    if (framesReady_) return frames_;
    // X along the axis, Y toward the secondary axis.
    glm::vec3 x = glm::length(axis) > 1e-6f ? glm::normalize(axis) : glm::vec3(1, 0, 0);
    // Taking out the part along X leaves Y perpendicular to it.
    glm::vec3 y = secondaryAxis() - x * glm::dot(secondaryAxis(), x);
    // A secondary axis parallel to X leaves nothing, so the object's Y stands in, or its X when
    // the joint axis is within about 26° of Y.
    if (glm::length(y) < 1e-4f) y = std::fabs(x.y) < 0.9f ? glm::vec3(0, 1, 0) - x * x.y : glm::vec3(1, 0, 0) - x * x.x;
    y = glm::normalize(y);
    const glm::vec3 z = glm::cross(x, y);
    frames_.rotationA = glm::quat_cast(glm::mat3(x, y, z));
    frames_.positionA = anchor * a.transform().lossyScale();
    const glm::vec3 worldPos = a.position() + a.rotation() * frames_.positionA;
    const glm::quat worldRot = a.rotation() * frames_.rotationA;
    if (b) {
        const glm::quat inv = glm::inverse(b->rotation());
        // The same world point seen from b, so both frames coincide at this moment.
        frames_.positionB = inv * (worldPos - b->position());
        frames_.rotationB = inv * worldRot;
    } else {
        frames_.positionB = worldPos;
        frames_.rotationB = worldRot;
    }
    framesReady_ = true;
    return frames_;
}

}  // namespace rideout
