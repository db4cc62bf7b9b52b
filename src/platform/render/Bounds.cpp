#include "platform/render/Bounds.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rideout {

Bounds Bounds::transformed(const glm::mat4& m) const {
    Bounds out;
    if (empty()) return out;
    // Centre and half extents: the box of the eight transformed corners without visiting them.
    const glm::vec3 centre = (min + max) * 0.5f;
    const glm::vec3 half = (max - min) * 0.5f;
#if defined(__SSE2__)
    // The same products, sums, absolute values (x >= 0 ? x : -x) and comparisons as below, four
    // lanes at a time.
    const __m128 c0 = _mm_loadu_ps(&m[0][0]), c1 = _mm_loadu_ps(&m[1][0]), c2 = _mm_loadu_ps(&m[2][0]),
                 c3 = _mm_loadu_ps(&m[3][0]);
    const __m128 c = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(centre.x)), _mm_mul_ps(c1, _mm_set1_ps(centre.y))),
                                _mm_add_ps(_mm_mul_ps(c2, _mm_set1_ps(centre.z)), _mm_mul_ps(c3, _mm_set1_ps(1.0f))));
    auto abs = [](__m128 x) {
        const __m128 keep = _mm_cmpge_ps(x, _mm_setzero_ps());
        const __m128 negated = _mm_xor_ps(x, _mm_set1_ps(-0.0f));
        return _mm_or_ps(_mm_and_ps(keep, x), _mm_andnot_ps(keep, negated));
    };
    const __m128 e = _mm_add_ps(_mm_add_ps(_mm_mul_ps(abs(c0), _mm_set1_ps(half.x)), _mm_mul_ps(abs(c1), _mm_set1_ps(half.y))),
                                _mm_mul_ps(abs(c2), _mm_set1_ps(half.z)));
    const __m128 lo = _mm_sub_ps(c, e), hi = _mm_add_ps(c, e);
    // add(lo) then add(hi) from an empty box: min(x, y) = y < x ? y : x, max(x, y) = x < y ? y : x.
    auto least = [](__m128 x, __m128 y) {
        const __m128 takeY = _mm_cmplt_ps(y, x);
        return _mm_or_ps(_mm_and_ps(takeY, y), _mm_andnot_ps(takeY, x));
    };
    auto most = [](__m128 x, __m128 y) {
        const __m128 takeY = _mm_cmplt_ps(x, y);
        return _mm_or_ps(_mm_and_ps(takeY, y), _mm_andnot_ps(takeY, x));
    };
    const __m128 lowMin = least(least(_mm_set1_ps(out.min.x), lo), hi);
    const __m128 highMax = most(most(_mm_set1_ps(out.max.x), lo), hi);
    alignas(16) float a[4], b[4];
    _mm_store_ps(a, lowMin);
    _mm_store_ps(b, highMax);
    out.min = glm::vec3(a[0], a[1], a[2]);
    out.max = glm::vec3(b[0], b[1], b[2]);
#else
    const glm::vec3 c(m * glm::vec4(centre, 1.0f));
    const glm::vec3 e = glm::abs(glm::vec3(m[0])) * half.x + glm::abs(glm::vec3(m[1])) * half.y +
                        glm::abs(glm::vec3(m[2])) * half.z;
    out.add(c - e);
    out.add(c + e);
#endif
    return out;
}

}  // namespace rideout
