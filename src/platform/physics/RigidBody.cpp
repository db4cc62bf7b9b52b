#include "platform/physics/RigidBody.hpp"

#include <btBulletDynamicsCommon.h>

namespace rideout {
RigidBody::RigidBody() = default;
RigidBody::~RigidBody() = default;
void RigidBody::setCenterOfMass(const glm::vec3& local) { centerOfMass = local; automaticCenterOfMass = false; }
glm::vec3 RigidBody::effectiveCenterOfMass() const { return centerInUse_; }
glm::vec3 RigidBody::worldCenterOfMass() const { return stepPosition_ + stepRotation_ * centerInUse_; }
glm::vec3 RigidBody::inertia() const { return inertia_; }
glm::vec3 RigidBody::position() const { return stepPosition_; }
glm::quat RigidBody::rotation() const { return stepRotation_; }
void RigidBody::movePosition(const glm::vec3& p) { hasMovePosition_ = true; movePosition_ = p; }
void RigidBody::moveRotation(const glm::quat& q) { hasMoveRotation_ = true; moveRotation_ = q; }
glm::vec3 RigidBody::velocity() const { return velocity_; }
void RigidBody::setVelocity(const glm::vec3& v) { velocity_ = v; }
glm::vec3 RigidBody::angularVelocity() const { return angularVelocity_; }
void RigidBody::setAngularVelocity(const glm::vec3& w) { angularVelocity_ = w; }
glm::vec3 RigidBody::pointVelocity(const glm::vec3& p) const { return velocity_ + glm::cross(angularVelocity_, p - worldCenterOfMass()); }
void RigidBody::addForce(const glm::vec3& f, ForceMode) { pendingForce_ += f; }
void RigidBody::addRelativeForce(const glm::vec3& f, ForceMode m) { addForce(stepRotation_ * f, m); }
void RigidBody::addForceAtPosition(const glm::vec3& f, const glm::vec3&, ForceMode m) { addForce(f, m); }
void RigidBody::addTorque(const glm::vec3& t, ForceMode) { pendingTorque_ += t; }
void RigidBody::addRelativeTorque(const glm::vec3& t, ForceMode m) { addTorque(stepRotation_ * t, m); }
void RigidBody::onEnable() {}
void RigidBody::onDisable() {}
void RigidBody::onDestroy() {}
}  // namespace rideout
