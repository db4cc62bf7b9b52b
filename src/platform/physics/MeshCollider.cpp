#include "platform/physics/MeshCollider.hpp"

#include <btBulletDynamicsCommon.h>

namespace rideout {
MeshCollider::MeshCollider() = default;
MeshCollider::~MeshCollider() = default;
void MeshCollider::setTriangles(std::span<const glm::vec3> p, std::span<const std::uint32_t> i) {
    positions.assign(p.begin(), p.end());
    indices.assign(i.begin(), i.end());
    ++revision_;
}
std::unique_ptr<btCollisionShape> MeshCollider::makeShape(const glm::vec3&) const { return nullptr; }
float MeshCollider::volume(const glm::vec3&) const { return 0.0f; }
Collider::ShapeKey MeshCollider::shapeKey() const { return {static_cast<float>(positions.size()), static_cast<float>(indices.size()), static_cast<float>(revision_), 0.0f}; }
}  // namespace rideout
