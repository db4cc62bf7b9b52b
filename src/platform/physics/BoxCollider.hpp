/*
 * Declares the box collider, whose three edge lengths drive its shape, its volume and its shape
 * key.
 */
#pragma once
#include "platform/physics/Collider.hpp"

namespace rideout {

class BoxCollider : public Collider {
public:
    /// m, full edge lengths along the object's axes.
    const glm::vec3& size() const { return size_; }
    void setSize(const glm::vec3& size);

protected:
    std::unique_ptr<btCollisionShape> makeShape(const glm::vec3& scale) const override;
    float volume(const glm::vec3& scale) const override;
    // A box needs three numbers, so the fourth slot stays 0.
    ShapeKey shapeKey() const override { return {size_.x, size_.y, size_.z, 0.0f}; }

private:
    glm::vec3 size_{1.0f};
};

}  // namespace rideout
