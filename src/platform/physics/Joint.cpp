#include "platform/physics/Joint.hpp"

#include <btBulletDynamicsCommon.h>

#include "platform/core/Engine.hpp"
#include "platform/physics/PhysicsWorld.hpp"

namespace rideout {

Joint::Joint() = default;

Joint::~Joint() {
    if (world_) world_->removeJoint(*this);
}

void Joint::onEnable() { PhysicsWorld::of(engine()).addJoint(*this); }

void Joint::onDisable() {
    if (world_) world_->removeJoint(*this);
}

void Joint::onDestroy() {
    if (world_) world_->removeJoint(*this);
}

}  // namespace rideout
