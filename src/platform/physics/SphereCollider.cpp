/*
 * Supplies a sphere's collision shape and volume to the collider base class, both from one scaled
 * radius so that they agree, and registers its editable properties through their setters.
 */
#include "platform/physics/SphereCollider.hpp"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Reflection.hpp"

namespace rideout {

void registerSphereColliderTypes(TypeRegistry& types) {
    types.component<SphereCollider>("SphereCollider", [](auto& t) {
        t.property("trigger", &Collider::trigger, &Collider::setTrigger);
        t.property("center", &Collider::center, &Collider::setCenter);
        t.property("radius", &SphereCollider::radius, &SphereCollider::setRadius);
    });
}

void SphereCollider::setRadius(float radius) { changeSetting(radius_, radius); }

namespace {
// A sphere cannot stretch, so the largest axis decides: radius 0.5 at scale (1, -3, 2) gives 1.5.
// The floor keeps zero sizes from producing an empty shape.
float scaled(float radius, const glm::vec3& s) {
    return std::max(1e-4f, std::fabs(radius) * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}));
}
}  // namespace

std::unique_ptr<btCollisionShape> SphereCollider::makeShape(const glm::vec3& s) const {
    return std::make_unique<btSphereShape>(scaled(radius_, s));
}

float SphereCollider::volume(const glm::vec3& s) const {
    const float r = scaled(radius_, s);
    return 4.0f / 3.0f * static_cast<float>(M_PI) * r * r * r;
}

}  // namespace rideout
