#include "platform/physics/CapsuleCollider.hpp"

#include <btBulletDynamicsCommon.h>

namespace rideout {
std::unique_ptr<btCollisionShape> CapsuleCollider::makeShape(const glm::vec3&) const { return std::make_unique<btCapsuleShape>(radius, height - 2 * radius); }
float CapsuleCollider::volume(const glm::vec3&) const { return radius * radius * 3.14159f * height; }
}  // namespace rideout
