#pragma once
#include "platform/physics/Collider.hpp"

namespace rideout {

class CapsuleCollider : public Collider {
public:
    /// m, of the caps and the cylinder.
    float radius() const { return radius_; }
    void setRadius(float radius);
    /// m, end to end including both caps (at least 2 × radius).
    float height() const { return height_; }
    void setHeight(float height);
    /// Axis of the object it lies along: 0 X, 1 Y, 2 Z.
    int direction() const { return direction_; }
    void setDirection(int direction);

protected:
    std::unique_ptr<btCollisionShape> makeShape(const glm::vec3& scale) const override;
    float volume(const glm::vec3& scale) const override;
    ShapeKey shapeKey() const override { return {radius_, height_, static_cast<float>(direction_), 0.0f}; }

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

}  // namespace rideout
