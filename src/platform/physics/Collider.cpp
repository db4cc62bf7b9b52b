#include "platform/physics/Collider.hpp"

#include <btBulletDynamicsCommon.h>

#include "platform/core/Engine.hpp"
#include "platform/physics/PhysicsWorld.hpp"

namespace rideout {

Collider::Collider() = default;

Collider::~Collider() {
    if (world_) world_->removeCollider(*this);
}

void Collider::onEnable() { PhysicsWorld::of(engine()).addCollider(*this); }

void Collider::onDisable() {
    if (world_) world_->removeCollider(*this);
}

void Collider::onDestroy() {
    if (world_) world_->removeCollider(*this);
}

}  // namespace rideout
