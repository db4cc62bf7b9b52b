/*
 * Composes a transform's pose in the frame of an ancestor by walking up the parent links, folding
 * each level's local position, rotation and scale into the result. The walk stops before the
 * ancestor, whose own pose is left out; if the ancestor is null or not met, it runs through the
 * root. The SSE2 and plain branches do the same arithmetic, so a change to one belongs in the
 * other.
 */
#include "platform/physics/RelativePose.hpp"

#include "platform/core/Transform.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rideout {

RelativePose RelativePose::of(const Transform& t, const Transform* ancestor) {
    RelativePose pose;
#if defined(__SSE2__)
    // The loop below, with glm's products and sums (quat * vec3: v + ((uv * w) + uuv) * 2 over two
    // cross products; quat * quat term by term, a - b as a + -b) four lanes at a time.
    auto vec = [](const glm::vec3& v) { return _mm_set_ps(0.0f, v.z, v.y, v.x); };
    auto cross = [](__m128 a, __m128 b) {
        const __m128 ayzx = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
        const __m128 azxy = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2));
        const __m128 byzx = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
        const __m128 bzxy = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
        return _mm_sub_ps(_mm_mul_ps(ayzx, bzxy), _mm_mul_ps(byzx, azxy));
    };
    // Sign bit in lane 0 only, which holds w: there all three later products are subtracted, but
    // in x, y and z just the last.
    const __m128 flipW = _mm_castsi128_ps(_mm_set_epi32(0, 0, 0, static_cast<int>(0x80000000u)));
    __m128 position = _mm_setzero_ps(), scale = _mm_set_ps(0.0f, 1.0f, 1.0f, 1.0f);
    __m128 rotation = _mm_set_ps(0.0f, 0.0f, 0.0f, 1.0f);  // lanes w, x, y, z
    for (const Transform* x = &t; x && x != ancestor; x = x->parent()) {
        const glm::quat& lr = x->localRotation();
        const __m128 ls = vec(x->localScale());
        // Scale comes first, then rotation, then translation: (1,0,0) under scale 2, a quarter
        // turn about y and local position (0,5,0) becomes (2,0,0), (0,0,-2), then (0,5,-2).
        const __m128 v = _mm_mul_ps(ls, position);
        const __m128 qv = _mm_set_ps(0.0f, lr.z, lr.y, lr.x);
        const __m128 uv = cross(qv, v);
        const __m128 uuv = cross(qv, uv);
        const __m128 turned = _mm_add_ps(v, _mm_mul_ps(_mm_add_ps(_mm_mul_ps(uv, _mm_set1_ps(lr.w)), uuv), _mm_set1_ps(2.0f)));
        position = _mm_add_ps(vec(x->localPosition()), turned);
        const __m128 q = rotation;
        const __m128 t1 = _mm_mul_ps(_mm_set1_ps(lr.w), q);
        const __m128 t2 = _mm_xor_ps(_mm_mul_ps(_mm_set_ps(lr.z, lr.y, lr.x, lr.x), _mm_shuffle_ps(q, q, _MM_SHUFFLE(0, 0, 0, 1))), flipW);
        const __m128 t3 = _mm_xor_ps(_mm_mul_ps(_mm_set_ps(lr.x, lr.z, lr.y, lr.y), _mm_shuffle_ps(q, q, _MM_SHUFFLE(2, 1, 3, 2))), flipW);
        const __m128 t4 = _mm_mul_ps(_mm_set_ps(lr.y, lr.x, lr.z, lr.z), _mm_shuffle_ps(q, q, _MM_SHUFFLE(1, 3, 2, 3)));
        rotation = _mm_sub_ps(_mm_add_ps(_mm_add_ps(t1, t2), t3), t4);
        scale = _mm_mul_ps(ls, scale);
    }
    // _mm_store_ps needs 16-byte aligned addresses.
    alignas(16) float p[4], r[4], s[4];
    _mm_store_ps(p, position);
    _mm_store_ps(r, rotation);
    _mm_store_ps(s, scale);
    pose.position = glm::vec3(p[0], p[1], p[2]);
    pose.rotation = glm::quat(r[0], r[1], r[2], r[3]);
    pose.scale = glm::vec3(s[0], s[1], s[2]);
#else
    for (const Transform* x = &t; x && x != ancestor; x = x->parent()) {
        // parent ∘ pose
        pose.position = x->localPosition() + x->localRotation() * (x->localScale() * pose.position);
        // The parent's rotation stays on the left, since quaternion products do not commute.
        pose.rotation = x->localRotation() * pose.rotation;
        // Scales multiply axis by axis, ignoring rotations between levels, so shear is not
        // represented.
        pose.scale = x->localScale() * pose.scale;
    }
#endif
    return pose;
}

}  // namespace rideout
