#include "platform/physics/BoxCollider.hpp"

#include <btBulletDynamicsCommon.h>

namespace rideout {
std::unique_ptr<btCollisionShape> BoxCollider::makeShape(const glm::vec3& s) const {
    return std::make_unique<btBoxShape>(btVector3(size.x * s.x, size.y * s.y, size.z * s.z) * 0.5f);
}
float BoxCollider::volume(const glm::vec3& s) const { return size.x * s.x * size.y * s.y * size.z * s.z; }
}  // namespace rideout
