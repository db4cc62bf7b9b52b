/*
 * Connects a scene object's body to the physics world while holding little running state of its
 * own. Enabling adds the body to the world; disabling, destroying or destructing it takes it out.
 * In between, calls look up its BodyRecord through link_. Readers answer from that record or its
 * Bullet body and fall back to the transform, the stored velocities or a default when there is
 * none. Forces and moves are only queued in the record, whereas velocity writes go straight to the
 * Bullet body.
 */
#include "platform/physics/RigidBody.hpp"

#include <btBulletDynamicsCommon.h>

#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/physics/BulletConvert.hpp"
#include "platform/physics/PhysicsRecords.hpp"
#include "platform/physics/PhysicsWorld.hpp"

namespace rideout {

void registerRigidBodyTypes(TypeRegistry& types) {
    types.component<RigidBody>("RigidBody", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(mass, drag, angularDrag, useGravity, kinematic, interpolate, freeze,
                                automaticCenterOfMass, centerOfMass, maxAngularSpeed));
    });
}

RigidBody::RigidBody() = default;

namespace {
// Null while the link holds no world or that world has no record of the body, so each caller needs
// an answer for that case.
BodyRecord* recordOf(const RigidBody& b) {
    PhysicsWorld* w = b.physicsLink().world();
    return w ? w->record(b) : nullptr;
}
}  // namespace

RigidBody::~RigidBody() {
    if (PhysicsWorld* w = link_.world()) w->removeBody(*this);
}

void RigidBody::onEnable() { PhysicsWorld::of(engine()).addBody(*this); }

void RigidBody::onDisable() {
    if (PhysicsWorld* w = link_.world()) w->removeBody(*this);
}

void RigidBody::onDestroy() {
    if (PhysicsWorld* w = link_.world()) w->removeBody(*this);
}

void RigidBody::setCenterOfMass(const glm::vec3& local) {
    centerOfMass = local;
    automaticCenterOfMass = false;
}

glm::vec3 RigidBody::effectiveCenterOfMass() const {
    if (!automaticCenterOfMass) return centerOfMass;
    const BodyRecord* r = recordOf(*this);
    return r ? r->centerInUse : glm::vec3(0.0f);
}

// Rotates the local centre into the world without applying scale. The record's centre comes first,
// so the result follows the centre the record holds, even when the public field has just been
// changed.
glm::vec3 RigidBody::worldCenterOfMass() const {
    const BodyRecord* r = recordOf(*this);
    return position() + rotation() * (r ? r->centerInUse : effectiveCenterOfMass());
}

glm::vec3 RigidBody::inertia() const {
    const BodyRecord* r = recordOf(*this);
    return r ? r->inertia : glm::vec3(1.0f);
}

// A dynamic body whose transform was written by someone else since the world's own write (a
// teleport, such as a spawn's placement) starts the next step from that write, so that is its pose.
static bool teleported(const RigidBody& body, const BodyRecord& r) {
    // Kinematic bodies are left out, so they go on reporting the record's step pose after a
    // transform write.
    return !body.kinematic && body.transform().revision() != r.ownWrite;
}

glm::vec3 RigidBody::position() const {
    const BodyRecord* r = recordOf(*this);
    return r && !teleported(*this, *r) ? r->stepPosition : transform().position();
}

glm::quat RigidBody::rotation() const {
    const BodyRecord* r = recordOf(*this);
    return r && !teleported(*this, *r) ? r->stepRotation : transform().rotation();
}

void RigidBody::movePosition(const glm::vec3& p) {
    if (BodyRecord* r = recordOf(*this)) {
        r->hasMovePosition = true;
        r->movePosition = p;
    }
}

void RigidBody::moveRotation(const glm::quat& q) {
    if (BodyRecord* r = recordOf(*this)) {
        r->hasMoveRotation = true;
        // Normalized here because a quaternion of another length would not be a pure rotation.
        r->moveRotation = glm::normalize(q);
    }
}

glm::vec3 RigidBody::velocity() const {
    const BodyRecord* r = recordOf(*this);
    return r && r->body ? toGlm(r->body->getLinearVelocity()) : velocity_;
}

// The value is stored even without a Bullet body, so velocity() can return it then. A kinematic
// body's Bullet velocity is left alone.
void RigidBody::setVelocity(const glm::vec3& v) {
    velocity_ = v;
    BodyRecord* r = recordOf(*this);
    if (!r || !r->body || kinematic) return;
    // Compared before the write, so setting the velocity it already has does not wake a sleeping
    // body.
    if (toGlm(r->body->getLinearVelocity()) != v) r->body->activate(true);
    r->body->setLinearVelocity(toBt(v));
}

bool RigidBody::isSleeping() const {
    const BodyRecord* r = recordOf(*this);
    // A body without a broadphase handle is not in Bullet's world and does not count as asleep.
    return r && r->body && r->body->getBroadphaseHandle() && !r->body->isActive();
}

glm::vec3 RigidBody::angularVelocity() const {
    const BodyRecord* r = recordOf(*this);
    return r && r->body ? toGlm(r->body->getAngularVelocity()) : angularVelocity_;
}

void RigidBody::setAngularVelocity(const glm::vec3& w) {
    angularVelocity_ = w;
    BodyRecord* r = recordOf(*this);
    if (!r || !r->body || kinematic) return;
    if (toGlm(r->body->getAngularVelocity()) != w) r->body->activate(true);
    r->body->setAngularVelocity(toBt(w));
}

glm::vec3 RigidBody::pointVelocity(const glm::vec3& p) const {
    // A spin of (0, 0, 2) rad/s at 1 m along x from the centre adds (0, 2, 0) m/s.
    return velocity() + glm::cross(angularVelocity(), p - worldCenterOfMass());
}

void RigidBody::addForce(const glm::vec3& f, ForceMode mode) {
    BodyRecord* r = recordOf(*this);
    if (!r) return;  // nothing to push out of the world
    r->pushed = true;
    switch (mode) {
        case ForceMode::Force: r->pendingForce += f; break;
        case ForceMode::Impulse: r->pendingImpulse += f; break;
        // Turned into a velocity change at once, using the step length at the time of the call: 10
        // m/s² with a step of 0.02 s queues 0.2 m/s.
        case ForceMode::Acceleration: r->pendingDeltaV += f * engine().time().fixedDelta(); break;
        case ForceMode::VelocityChange: r->pendingDeltaV += f; break;
    }
}

void RigidBody::addRelativeForce(const glm::vec3& f, ForceMode mode) { addForce(rotation() * f, mode); }

void RigidBody::addForceAtPosition(const glm::vec3& f, const glm::vec3& p, ForceMode mode) {
    addForce(f, mode);
    // The lever arm starts at the centre of mass, so a push through it adds no torque. A force of
    // (0, 10, 0) applied 2 m along x from it gives (0, 0, 20).
    addTorque(glm::cross(p - worldCenterOfMass(), f), mode);
}

void RigidBody::addTorque(const glm::vec3& t, ForceMode mode) {
    BodyRecord* r = recordOf(*this);
    if (!r) return;
    r->pushed = true;
    switch (mode) {
        case ForceMode::Force: r->pendingTorque += t; break;
        case ForceMode::Impulse: r->pendingAngularImpulse += t; break;
        case ForceMode::Acceleration: r->pendingDeltaW += t * engine().time().fixedDelta(); break;
        case ForceMode::VelocityChange: r->pendingDeltaW += t; break;
    }
}

void RigidBody::addRelativeTorque(const glm::vec3& t, ForceMode mode) { addTorque(rotation() * t, mode); }

}  // namespace rideout
