// Poses between the transforms and Bullet. The world is the one writer of a dynamic body's
// transform: after each step, and around updates for interpolation. Any other write (the
// transform's revision no longer the one the world's own write left) is a teleport, taken at the
// next step. A kinematic body is the other way round: it follows its transform.
#include <algorithm>
#include <cstring>

#include "platform/core/Engine.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/PhysicsWorldImpl.hpp"
#include "platform/physics/RelativePose.hpp"
#include "platform/physics/RigidBody.hpp"

namespace rideout {

namespace {
bool sameBits(const btTransform& a, const btTransform& b) {
    return std::memcmp(&a, &b, sizeof(btTransform)) == 0;
}

/// Whether what was queued for the body pushes it: any component != 0 (a NaN counts, a zero of
/// either sign does not).
bool pushes(const BodyRecord& b) {
    return b.pushed && (b.pendingForce != glm::vec3(0.0f) || b.pendingImpulse != glm::vec3(0.0f) ||
                        b.pendingDeltaV != glm::vec3(0.0f) || b.pendingTorque != glm::vec3(0.0f) ||
                        b.pendingAngularImpulse != glm::vec3(0.0f) || b.pendingDeltaW != glm::vec3(0.0f));
}
}  // namespace

void PhysicsWorld::beforeSteps(Engine& engine) {
    // Interpolated bodies show the step's pose again for the steps of the frame (fixedUpdate reads
    // it); a frame without a step keeps the pose last shown until the next update moves it on, so
    // the write (which marks the whole subtree under each body stale) is spared. While the game is
    // frozen they keep the pose last shown too, so freezing never makes them jump. Decided after the
    // frame's start() calls: one of them may lift the time scale from 0.
    if (!engine.time().stepDue()) return;
    for (RigidBody* b : impl_->writeOrder) {
        // The body's own settings first: most bodies do not interpolate, and they cost no look-up.
        if (!b || !b->interpolate || b->kinematic) continue;
        BodyRecord* r = impl_->live(b);
        if (!r) continue;
        Transform& t = b->transform();
        if (t.revision() != r->ownWrite) continue;  // teleported; taken at the next step
        t.setPositionAndRotation(r->stepPosition, r->stepRotation);
        r->ownWrite = t.revision();
    }
}

void PhysicsWorld::beforeUpdate(Engine& engine, float alpha) {
    if (engine.time().timeScale() <= 0.0f) return;
    for (RigidBody* b : impl_->writeOrder) {
        if (!b || !b->interpolate || b->kinematic) continue;
        BodyRecord* r = impl_->live(b);
        if (!r) continue;
        Transform& t = b->transform();
        if (t.revision() != r->ownWrite) continue;  // teleported; taken at the next step
        const glm::vec3 p = glm::mix(r->previousPosition, r->stepPosition, alpha);
        const glm::quat q = glm::slerp(r->previousRotation, r->stepRotation, alpha);
        t.setPositionAndRotation(p, q);
        r->ownWrite = t.revision();
    }
}

void PhysicsWorld::Impl::syncIn(float dt) {
    stepBodies.resize(bodies.size());
    for (std::size_t i = 0; i < bodies.size(); ++i) stepBodies[i] = live(bodies[i]);
    stepWriteOrder.resize(writeOrder.size());
    for (std::size_t i = 0; i < writeOrder.size(); ++i) stepWriteOrder[i] = live(writeOrder[i]);
    for (BodyRecord* r : stepWriteOrder) {
        if (!r) continue;
        BodyRecord& b = *r;
        RigidBody* k = b.component;
        btRigidBody& rb = *b.body;
        Transform& t = k->transform();
        if (k->kinematic) {
            // Follows its transform (and any moving parent), or a move asked of it.
            const RelativePose pose = RelativePose::of(t, nullptr);
            b.previousPosition = b.stepPosition;
            b.previousRotation = b.stepRotation;
            b.stepPosition = b.hasMovePosition ? b.movePosition : pose.position;
            b.stepRotation = b.hasMoveRotation ? b.moveRotation : pose.rotation;
            b.movedKinematic = b.hasMovePosition || b.hasMoveRotation;
            b.motion->pose = comPose(b, b.stepPosition, b.stepRotation);
        } else {
            const bool teleported = t.revision() != b.ownWrite;
            if (teleported) {
                const RelativePose pose = RelativePose::of(t, nullptr);
                b.stepPosition = b.previousPosition = pose.position;
                b.stepRotation = b.previousRotation = pose.rotation;
                b.ownWrite = t.revision();
            }
            if (teleported || b.hasMovePosition || b.hasMoveRotation || pushes(b)) rb.activate(true);
            b.awake = rb.isActive();
            if (b.awake) {  // a sleeping body keeps the pose Bullet holds
                if (b.hasMovePosition) b.stepPosition = b.movePosition;
                if (b.hasMoveRotation) b.stepRotation = b.moveRotation;
                rb.setWorldTransform(comPose(b, b.stepPosition, b.stepRotation));
                rb.setInterpolationWorldTransform(rb.getWorldTransform());
                applyPending(b, dt);
            }
        }
        b.hasMovePosition = b.hasMoveRotation = false;
        if (b.pushed) {
            b.pendingForce = b.pendingImpulse = b.pendingDeltaV = glm::vec3(0.0f);
            b.pendingTorque = b.pendingAngularImpulse = b.pendingDeltaW = glm::vec3(0.0f);
            b.pushed = false;
        }
    }
    poseTriggers();
}

void PhysicsWorld::Impl::applyPending(BodyRecord& b, float dt) {
    btRigidBody& rb = *b.body;
    const float invMass = 1.0f / std::max(b.component->mass, 1e-4f);
    const glm::vec3 dv = b.pendingForce * (invMass * dt) + b.pendingImpulse * invMass + b.pendingDeltaV;
    const glm::vec3 angularImpulse = b.pendingTorque * dt + b.pendingAngularImpulse;
    if (dv != glm::vec3(0.0f)) rb.setLinearVelocity(rb.getLinearVelocity() + toBt(dv) * rb.getLinearFactor());
    if (angularImpulse != glm::vec3(0.0f) || b.pendingDeltaW != glm::vec3(0.0f)) {
        const btMatrix3x3& R = rb.getWorldTransform().getBasis();
        const glm::vec3 I = b.inertia;
        const btVector3 local = R.transpose() * toBt(angularImpulse);
        const btVector3 dw = R * btVector3(local.x() / I.x, local.y() / I.y, local.z() / I.z);
        rb.setAngularVelocity(rb.getAngularVelocity() + dw + toBt(b.pendingDeltaW));
    }
}

void PhysicsWorld::Impl::applyDrag(float dt) {
    // Our drag law, before Bullet integrates. On the way, the bodies keepFrozen looks at in this
    // step: nothing between here and Bullet's integration changes what they are.
    frozen.clear();
    for (BodyRecord* r : stepBodies) {
        if (!r) continue;
        RigidBody* k = r->component;
        if (k->kinematic) continue;
        if (k->freeze & RigidBody::FreezeAll) frozen.push_back(r);
        if (!r->body->isActive()) continue;
        btRigidBody& rb = *r->body;
        btVector3 v = rb.getLinearVelocity() * std::max(0.0f, 1.0f - k->drag * dt);
        btVector3 w = rb.getAngularVelocity() * std::max(0.0f, 1.0f - k->angularDrag * dt);
        const float speed = w.length();
        if (k->maxAngularSpeed > 0.0f && speed > k->maxAngularSpeed) w *= k->maxAngularSpeed / speed;
        rb.setLinearVelocity(v);
        rb.setAngularVelocity(w);
    }
}

void PhysicsWorld::Impl::keepFrozen() {
    // Rotation freezes about the body's own axes: project them out of the angular velocity.
    for (BodyRecord* r : frozen) {
        if (!r->body->isActive()) continue;
        const std::uint32_t f = r->component->freeze;
        btRigidBody& rb = *r->body;
        btVector3 w = rb.getAngularVelocity();
        const btMatrix3x3& R = rb.getWorldTransform().getBasis();
        for (int axis = 0; axis < 3; ++axis)
            if (f & (RigidBody::FreezeRotationX << axis)) {
                const btVector3 a = R.getColumn(axis);
                w -= a * a.dot(w);
            }
        rb.setAngularVelocity(w);
        rb.setLinearVelocity(rb.getLinearVelocity() * rb.getLinearFactor());
    }
}

void PhysicsWorld::Impl::syncOut() {
    frozen.clear();  // the step is over
    for (BodyRecord* r : stepWriteOrder) {
        if (!r) continue;
        BodyRecord& b = *r;
        RigidBody* k = b.component;
        btRigidBody& rb = *b.body;
        if (!k->kinematic && !b.awake && !rb.isActive()) {  // slept through the step: nothing moved
            b.previousPosition = b.stepPosition;
            b.previousRotation = b.stepRotation;
            continue;
        }
        Transform& t = k->transform();
        if (k->kinematic) {
            if (b.movedKinematic) t.setPositionAndRotation(b.stepPosition, b.stepRotation);
            b.movedKinematic = false;
            // Where its transform now puts it (a parent body may just have moved). Bullet's own
            // record of the last target stays, so the next step still sees the whole motion.
            const RelativePose pose = RelativePose::of(t, nullptr);
            b.stepPosition = pose.position;
            b.stepRotation = pose.rotation;
            rb.setWorldTransform(comPose(b, pose.position, pose.rotation));
            b.motion->pose = rb.getWorldTransform();
            b.ownWrite = t.revision();
            continue;
        }
        b.awake = true;  // woken by a contact or a joint during the step
        const btTransform& xf = rb.getWorldTransform();
        b.previousPosition = b.stepPosition;
        b.previousRotation = b.stepRotation;
        b.stepRotation = glm::normalize(toGlm(xf.getRotation()));
        b.stepPosition = toGlm(xf.getOrigin()) - b.stepRotation * b.centerInUse;
        t.setPositionAndRotation(b.stepPosition, b.stepRotation);
        b.ownWrite = t.revision();
    }
    poseTriggers();
    updateBoxes();
    stepBodies.clear();
    stepWriteOrder.clear();
}

void PhysicsWorld::Impl::updateBoxes() {
    // Queries between steps see the boxes of the poses just written.
    for (BodyRecord* r : stepBodies)
        if (r && r->awake && inBulletWorld(*r->body)) world.updateSingleAabb(r->body.get());
}

void PhysicsWorld::Impl::poseTriggers() {
    for (Collider* k : riders) {
        ColliderRecord& c = *record(*k);
        if (!c.object || !c.body) continue;
        const BodyRecord& b = *record(*c.body);
        const btTransform pose = toBt(b.stepPosition + b.stepRotation * c.localPosition, b.stepRotation * c.localRotation);
        // Before a step most bodies stand where the last step left them: their boxes are as set.
        if (sameBits(pose, c.object->getWorldTransform())) continue;
        c.object->setWorldTransform(pose);
        if (inBulletWorld(*c.object)) world.updateRiderBox(c.object.get());
    }
}

}  // namespace rideout
