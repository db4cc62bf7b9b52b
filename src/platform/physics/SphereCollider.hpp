#pragma once
#include "platform/physics/Collider.hpp"

namespace rideout {

class SphereCollider : public Collider {
public:
    /// m, before the object's scale (the largest axis of it).
    float radius() const { return radius_; }
    void setRadius(float radius);

protected:
    std::unique_ptr<btCollisionShape> makeShape(const glm::vec3& scale) const override;
    float volume(const glm::vec3& scale) const override;
    ShapeKey shapeKey() const override { return {radius_, 0.0f, 0.0f, 0.0f}; }

private:
    float radius_ = 0.5f;
};

}  // namespace rideout
