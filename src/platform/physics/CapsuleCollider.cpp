/*
 * Turns a radius, an end-to-end height and an axis into a Bullet capsule. The shape and the volume
 * both go through dimensions(), so they agree on scaling and clamping.
 */
#include "platform/physics/CapsuleCollider.hpp"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Reflection.hpp"

namespace rideout {

void registerCapsuleColliderTypes(TypeRegistry& types) {
    types.component<CapsuleCollider>("CapsuleCollider", [](auto& t) {
        t.property("trigger", &Collider::trigger, &Collider::setTrigger);
        t.property("center", &Collider::center, &Collider::setCenter);
        t.property("radius", &CapsuleCollider::radius, &CapsuleCollider::setRadius);
        t.property("height", &CapsuleCollider::height, &CapsuleCollider::setHeight);
        t.property("direction", &CapsuleCollider::direction, &CapsuleCollider::setDirection);
    });
}

void CapsuleCollider::setRadius(float radius) { changeSetting(radius_, radius); }

void CapsuleCollider::setHeight(float height) { changeSetting(height_, height); }

void CapsuleCollider::setDirection(int direction) { changeSetting(direction_, direction); }

namespace {
struct Dimensions {
    float radius, cylinder;
    int axis;
};
// The radius grows with the larger scale across the axis, the height with the scale along it.
// Radius 0.5, height 2, direction 1 at scale (1, 2, 3): r = 1.5, total = 4, cylinder = 1.
Dimensions dimensions(float radius, float height, int direction, const glm::vec3& s) {
    // The setter stores any number, so it is clamped before it indexes the scale: -1 counts as X,
    // 5 as Z.
    const int axis = std::clamp(direction, 0, 2);
    const glm::vec3 a = glm::abs(s);
    const float across = axis == 0 ? std::max(a.y, a.z) : (axis == 1 ? std::max(a.x, a.z) : std::max(a.x, a.y));
    const float r = std::max(1e-4f, std::fabs(radius) * across);
    const float total = std::fabs(height) * a[axis];
    // Bullet wants the length between the cap centres, so both caps come off; a height under two
    // radii leaves a sphere.
    return {r, std::max(0.0f, total - 2.0f * r), axis};
}
}  // namespace

std::unique_ptr<btCollisionShape> CapsuleCollider::makeShape(const glm::vec3& s) const {
    const Dimensions d = dimensions(radius_, height_, direction_, s);
    if (d.axis == 0) return std::make_unique<btCapsuleShapeX>(d.radius, d.cylinder);
    if (d.axis == 2) return std::make_unique<btCapsuleShapeZ>(d.radius, d.cylinder);
    return std::make_unique<btCapsuleShape>(d.radius, d.cylinder);
}

float CapsuleCollider::volume(const glm::vec3& s) const {
    const Dimensions d = dimensions(radius_, height_, direction_, s);
    const float pi = static_cast<float>(M_PI);
    // Cylinder πr²h plus two half spheres 4/3πr³, with πr² factored out.
    return pi * d.radius * d.radius * (d.cylinder + 4.0f / 3.0f * d.radius);
}

}  // namespace rideout
