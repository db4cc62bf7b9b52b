/*
 * Builds a Bullet box from the edge lengths times the object's scale. Size edits go through
 * changeSetting, so the world hears of a new size only when it differs.
 */
#include "platform/physics/BoxCollider.hpp"

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "platform/core/Reflection.hpp"

namespace rideout {

void registerBoxColliderTypes(TypeRegistry& types) {
    types.component<BoxCollider>("BoxCollider", [](auto& t) {
        t.property("trigger", &Collider::trigger, &Collider::setTrigger);
        t.property("center", &Collider::center, &Collider::setCenter);
        t.property("size", &BoxCollider::size, &BoxCollider::setSize);
    });
}

void BoxCollider::setSize(const glm::vec3& size) { changeSetting(size_, size); }

std::unique_ptr<btCollisionShape> BoxCollider::makeShape(const glm::vec3& s) const {
    // Bullet takes half extents: size (2, 1, 4) at scale (1, -1, 1) gives (1, 0.5, 2). The floor
    // keeps a zero side from making a degenerate box.
    const glm::vec3 half = glm::max(glm::abs(size_ * s) * 0.5f, glm::vec3(1e-4f));
    auto box = std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
    // The default margin rounds the corners by 4 cm; keep it below a tenth of the smallest side.
    box->setMargin(std::min(0.04f, 0.1f * std::min(half.x, std::min(half.y, half.z))));
    return box;
}

float BoxCollider::volume(const glm::vec3& s) const {
    const glm::vec3 e = glm::abs(size_ * s);
    return e.x * e.y * e.z;
}

}  // namespace rideout
