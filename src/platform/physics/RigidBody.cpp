#include "platform/physics/RigidBody.hpp"

#include <btBulletDynamicsCommon.h>

#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/physics/BulletConvert.hpp"
#include "platform/physics/PhysicsWorld.hpp"

namespace rideout {

void registerRigidBodyTypes(TypeRegistry& types) {
    types.component<RigidBody>("RigidBody", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(mass, drag, angularDrag, useGravity, kinematic, interpolate, freeze,
                                automaticCenterOfMass, centerOfMass, maxAngularSpeed));
    });
}

RigidBody::RigidBody() = default;

RigidBody::~RigidBody() {
    if (world_) world_->removeBody(*this);
}

void RigidBody::onEnable() { PhysicsWorld::of(engine()).addBody(*this); }

void RigidBody::onDisable() {
    if (world_) world_->removeBody(*this);
}

void RigidBody::onDestroy() {
    if (world_) world_->removeBody(*this);
}

void RigidBody::setCenterOfMass(const glm::vec3& local) {
    centerOfMass = local;
    automaticCenterOfMass = false;
}

glm::vec3 RigidBody::effectiveCenterOfMass() const { return automaticCenterOfMass ? centerInUse_ : centerOfMass; }

glm::vec3 RigidBody::worldCenterOfMass() const { return position() + rotation() * centerInUse_; }

glm::vec3 RigidBody::inertia() const { return inertia_; }

glm::vec3 RigidBody::position() const { return havePose_ ? stepPosition_ : transform().position(); }

glm::quat RigidBody::rotation() const { return havePose_ ? stepRotation_ : transform().rotation(); }

void RigidBody::movePosition(const glm::vec3& p) {
    hasMovePosition_ = true;
    movePosition_ = p;
}

void RigidBody::moveRotation(const glm::quat& q) {
    hasMoveRotation_ = true;
    moveRotation_ = glm::normalize(q);
}

glm::vec3 RigidBody::velocity() const { return body_ ? toGlm(body_->getLinearVelocity()) : velocity_; }

void RigidBody::setVelocity(const glm::vec3& v) {
    velocity_ = v;
    if (body_ && !kinematic) body_->setLinearVelocity(toBt(v));
}

glm::vec3 RigidBody::angularVelocity() const { return body_ ? toGlm(body_->getAngularVelocity()) : angularVelocity_; }

void RigidBody::setAngularVelocity(const glm::vec3& w) {
    angularVelocity_ = w;
    if (body_ && !kinematic) body_->setAngularVelocity(toBt(w));
}

glm::vec3 RigidBody::pointVelocity(const glm::vec3& p) const {
    return velocity() + glm::cross(angularVelocity(), p - worldCenterOfMass());
}

void RigidBody::addForce(const glm::vec3& f, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force: pendingForce_ += f; break;
        case ForceMode::Impulse: pendingImpulse_ += f; break;
        case ForceMode::Acceleration: pendingDeltaV_ += f * engine().time().fixedDelta(); break;
        case ForceMode::VelocityChange: pendingDeltaV_ += f; break;
    }
}

void RigidBody::addRelativeForce(const glm::vec3& f, ForceMode mode) { addForce(rotation() * f, mode); }

void RigidBody::addForceAtPosition(const glm::vec3& f, const glm::vec3& p, ForceMode mode) {
    addForce(f, mode);
    addTorque(glm::cross(p - worldCenterOfMass(), f), mode);
}

void RigidBody::addTorque(const glm::vec3& t, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force: pendingTorque_ += t; break;
        case ForceMode::Impulse: pendingAngularImpulse_ += t; break;
        case ForceMode::Acceleration: pendingDeltaW_ += t * engine().time().fixedDelta(); break;
        case ForceMode::VelocityChange: pendingDeltaW_ += t; break;
    }
}

void RigidBody::addRelativeTorque(const glm::vec3& t, ForceMode mode) { addTorque(rotation() * t, mode); }

}  // namespace rideout
