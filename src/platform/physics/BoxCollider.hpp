#pragma once
#include "platform/physics/Collider.hpp"

namespace rideout {

class BoxCollider : public Collider {
public:
    glm::vec3 size{1.0f};  ///< m, full edge lengths along the object's axes

protected:
    std::unique_ptr<btCollisionShape> makeShape(const glm::vec3& scale) const override;
    float volume(const glm::vec3& scale) const override;
    ShapeKey shapeKey() const override { return {size.x, size.y, size.z, 0.0f}; }
};

}  // namespace rideout
