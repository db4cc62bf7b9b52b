#include "platform/physics/SphereCollider.hpp"

#include <btBulletDynamicsCommon.h>

namespace rideout {
std::unique_ptr<btCollisionShape> SphereCollider::makeShape(const glm::vec3&) const { return std::make_unique<btSphereShape>(radius); }
float SphereCollider::volume(const glm::vec3&) const { return radius * radius * radius * 4.18879f; }
}  // namespace rideout
