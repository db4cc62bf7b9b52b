#include "platform/render/Frustum.hpp"

namespace rideout {

Frustum::Frustum(const glm::mat4& m) {
    // Rows of the matrix combine into the clip planes (for clip z in -w..w).
    const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes_ = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (glm::vec4& p : planes_) {
        const float len = glm::length(glm::vec3(p));
        if (len > 0.0f) p /= len;
    }
}

bool Frustum::intersects(const Bounds& box) const {
    if (box.empty()) return false;
    for (const glm::vec4& p : planes_) {
        // The corner furthest along the plane's normal.
        const glm::vec3 far(p.x >= 0 ? box.max.x : box.min.x, p.y >= 0 ? box.max.y : box.min.y,
                            p.z >= 0 ? box.max.z : box.min.z);
        if (glm::dot(glm::vec3(p), far) + p.w < 0.0f) return false;
    }
    return true;
}

bool Frustum::contains(const glm::vec3& point) const {
    for (const glm::vec4& p : planes_)
        if (glm::dot(glm::vec3(p), point) + p.w < 0.0f) return false;
    return true;
}

}  // namespace rideout
