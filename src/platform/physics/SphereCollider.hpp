#pragma once
#include "platform/physics/Collider.hpp"

namespace rideout {

class SphereCollider : public Collider {
public:
    float radius = 0.5f;  ///< m, before the object's scale (the largest axis of it)

protected:
    std::unique_ptr<btCollisionShape> makeShape(const glm::vec3& scale) const override;
    float volume(const glm::vec3& scale) const override;
    ShapeKey shapeKey() const override { return {radius, 0.0f, 0.0f, 0.0f}; }
};

}  // namespace rideout
