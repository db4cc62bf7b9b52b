#pragma once
#include "platform/physics/Collider.hpp"

namespace rideout {

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;  ///< m, of the caps and the cylinder
    float height = 2.0f;  ///< m, end to end including both caps (at least 2 × radius)
    int direction = 1;    ///< axis of the object it lies along: 0 X, 1 Y, 2 Z

protected:
    std::unique_ptr<btCollisionShape> makeShape(const glm::vec3& scale) const override;
    float volume(const glm::vec3& scale) const override;
    ShapeKey shapeKey() const override { return {radius, height, static_cast<float>(direction), 0.0f}; }
};

}  // namespace rideout
