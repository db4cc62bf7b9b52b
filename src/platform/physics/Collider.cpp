#include "platform/physics/Collider.hpp"

#include <btBulletDynamicsCommon.h>

namespace rideout {
Collider::Collider() = default;
Collider::~Collider() = default;
void Collider::onEnable() {}
void Collider::onDisable() {}
void Collider::onDestroy() {}
}  // namespace rideout
