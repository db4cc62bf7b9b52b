/*
 * Turns a view-projection matrix into six inward-facing planes and tests boxes and points against
 * them. The constructor stores the planes twice, as an array and split by component, and the two
 * copies must agree. The SSE2 box test reads the split copy; the scalar box test and the point
 * test read the array.
 */
#include "platform/render/Frustum.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rideout {

Frustum::Frustum(const glm::mat4& m) {
    // Rows of the matrix combine into the clip planes (for clip z in -w..w).
    const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    // A point is inside when -w <= x <= w, so r3 + r0 keeps x + w >= 0 and r3 - r0 keeps w - x >=
    // 0; likewise for y and z.
    planes_ = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (glm::vec4& p : planes_) {
        const float len = glm::length(glm::vec3(p));
        // Dividing all four components leaves the sign of the test unchanged and makes the result
        // a distance.
        if (len > 0.0f) p /= len;
    }
    for (std::size_t k = 0; k < 8; ++k) {
        const glm::vec4 p = k < 6 ? planes_[k] : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
        nx_[k] = p.x;
        ny_[k] = p.y;
        nz_[k] = p.z;
        nw_[k] = p.w;
        maxX_[k] = p.x >= 0 ? ~0u : 0u;
        maxY_[k] = p.y >= 0 ? ~0u : 0u;
        maxZ_[k] = p.z >= 0 ? ~0u : 0u;
    }
}

bool Frustum::intersects(const Bounds& box) const {
    if (box.empty()) return false;
#if defined(__SSE2__)
    // Every plane at once, with the same products and sums as the loop below.
    const __m128 minX = _mm_set1_ps(box.min.x), minY = _mm_set1_ps(box.min.y), minZ = _mm_set1_ps(box.min.z);
    const __m128 maxX = _mm_set1_ps(box.max.x), maxY = _mm_set1_ps(box.max.y), maxZ = _mm_set1_ps(box.max.z);
    auto pick = [](const std::uint32_t* mask, __m128 hi, __m128 lo) {
        const __m128 m = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(mask)));
        return _mm_or_ps(_mm_and_ps(m, hi), _mm_andnot_ps(m, lo));
    };
    int out = 0;
    for (int k = 0; k < 8; k += 4) {
        const __m128 x = _mm_mul_ps(_mm_load_ps(nx_ + k), pick(maxX_ + k, maxX, minX));
        const __m128 y = _mm_mul_ps(_mm_load_ps(ny_ + k), pick(maxY_ + k, maxY, minY));
        const __m128 z = _mm_mul_ps(_mm_load_ps(nz_ + k), pick(maxZ_ + k, maxZ, minZ));
        const __m128 d = _mm_add_ps(_mm_add_ps(_mm_add_ps(x, y), z), _mm_load_ps(nw_ + k));
        // Plane (1, 0, 0, 5) with box.max.x = -6 gives d = -1 and sets a bit; at -5, d is 0 and
        // the touching box stays.
        out |= _mm_movemask_ps(_mm_cmplt_ps(d, _mm_setzero_ps()));
    }
    return out == 0;
#else
    for (const glm::vec4& p : planes_) {
        // The corner furthest along the plane's normal.
        const glm::vec3 far(p.x >= 0 ? box.max.x : box.min.x, p.y >= 0 ? box.max.y : box.min.y,
                            p.z >= 0 ? box.max.z : box.min.z);
        if (glm::dot(glm::vec3(p), far) + p.w < 0.0f) return false;
    }
    return true;
#endif
}

bool Frustum::contains(const glm::vec3& point) const {
    for (const glm::vec4& p : planes_)
        if (glm::dot(glm::vec3(p), point) + p.w < 0.0f) return false;
    return true;
}

}  // namespace rideout
