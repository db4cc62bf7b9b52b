/*
 * Ties a collider's life to the physics world: enabling adds it, while disabling, destroying and
 * destruction remove it through its link. While the link has no world, edits and removals do
 * nothing and the queries answer null or false.
 */
#include "platform/physics/Collider.hpp"

#include <btBulletDynamicsCommon.h>

#include "platform/core/Engine.hpp"
#include "platform/physics/PhysicsRecords.hpp"
#include "platform/physics/PhysicsWorld.hpp"

namespace rideout {

Collider::Collider() = default;

Collider::~Collider() {
    if (PhysicsWorld* w = link_.world()) w->removeCollider(*this);
}

void Collider::setTrigger(bool trigger) { changeSetting(trigger_, trigger); }

void Collider::setCenter(const glm::vec3& center) { changeSetting(center_, center); }

void Collider::settingsChanged() {
    if (PhysicsWorld* w = link_.world()) w->colliderChanged(*this);
}

RigidBody* Collider::attachedBody() const {
    PhysicsWorld* w = link_.world();
    const ColliderRecord* r = w ? w->record(*this) : nullptr;
    return r ? r->body : nullptr;
}

bool Collider::inWorld() const {
    PhysicsWorld* w = link_.world();
    // A world alone is not enough: without a record the collider counts as outside it.
    const ColliderRecord* r = w ? w->record(*this) : nullptr;
    return r && r->placement != Placement::None;
}

// The world writes the link, so enabling finds the world through the engine instead.
void Collider::onEnable() { PhysicsWorld::of(engine()).addCollider(*this); }

void Collider::onDisable() {
    if (PhysicsWorld* w = link_.world()) w->removeCollider(*this);
}

void Collider::onDestroy() {
    if (PhysicsWorld* w = link_.world()) w->removeCollider(*this);
}

}  // namespace rideout
