#include "platform/anim/TwoBoneIk.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/core/Transform.hpp"
#include "platform/math/SameBits.hpp"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace rideout {

namespace {

using math::sameBits;

// glm's quaternion product with the same operations in the same order in each part (so the same
// bits: w = ((pw·qw − px·qx) − py·qy) − pz·qz, and likewise x, y, z), four parts at once where the
// processor can.
glm::quat times(const glm::quat& p, const glm::quat& q) {
#if defined(__SSE2__)
    static_assert(offsetof(glm::quat, x) == 0 && offsetof(glm::quat, w) == 3 * sizeof(float), "parts in x y z w order");
    const __m128 a = _mm_loadu_ps(&p.x), b = _mm_loadu_ps(&q.x);
    const __m128 negateW = _mm_set_ps(-0.0f, 0.0f, 0.0f, 0.0f), negate = _mm_set1_ps(-0.0f);
    // The four terms of each part (x, y, z, w), subtracted ones negated.
    const __m128 first = _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 3, 3)), b);
    const __m128 second = _mm_xor_ps(
        _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(0, 2, 1, 0)), _mm_shuffle_ps(b, b, _MM_SHUFFLE(0, 3, 3, 3))), negateW);
    const __m128 third = _mm_xor_ps(
        _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 0, 2, 1)), _mm_shuffle_ps(b, b, _MM_SHUFFLE(1, 1, 0, 2))), negateW);
    const __m128 fourth = _mm_xor_ps(
        _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 1, 0, 2)), _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 0, 2, 1))), negate);
    glm::quat r;
    _mm_storeu_ps(&r.x, _mm_add_ps(_mm_add_ps(_mm_add_ps(first, second), third), fourth));
    return r;
#else
    return p * q;
#endif
}

glm::vec3 anyPerpendicular(const glm::vec3& v) {
    const glm::vec3 other = std::abs(v.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    return glm::normalize(glm::cross(v, other));
}

// A joint's world frame, composed from the frame it hangs from as Transform composes it: the matrix
// (for points) and apart from it the rotation (for directions); with no parent, the local values.
glm::mat4 matrixIn(const TwoBoneIk::Frame& parent, const glm::mat4& local) {
    return parent.none ? local : parent.matrix * local;
}
glm::quat rotationIn(const TwoBoneIk::Frame& parent, const glm::quat& local) {
    return parent.none ? local : glm::normalize(times(parent.rotation, local));
}

// A child's world position: its local position through the parent's world matrix.
glm::vec3 pointIn(const glm::mat4& parent, const glm::vec3& local) { return glm::vec3(parent * glm::vec4(local, 1.0f)); }

// The local rotation that gives a joint hanging from a frame of world rotation `parent` the world
// rotation `world`: the value Transform::setRotation hands to setLocalRotation.
glm::quat localUnder(const glm::quat& parent, const glm::quat& world) { return times(glm::inverse(parent), world); }

// The world turn that points the direction from `origin` to `from` at `to`, applied to the world
// rotation `rotation`; false when either direction is too short to tell.
bool aim(const glm::vec3& origin, const glm::quat& rotation, const glm::vec3& from, const glm::vec3& to,
         glm::quat& turned) {
    const glm::vec3 a = from - origin, b = to - origin;
    if (glm::length(a) < 1e-6f || glm::length(b) < 1e-6f) return false;
    turned = glm::normalize(times(glm::rotation(glm::normalize(a), glm::normalize(b)), rotation));
    return true;
}

}  // namespace

TwoBoneIk::Frame TwoBoneIk::Frame::of(const Transform* parent) {
    Frame f;
    if (parent) {
        f.matrix = parent->localToWorld();
        f.rotation = parent->rotation();
        f.none = false;
    }
    return f;
}

TwoBoneIk::Joint TwoBoneIk::Joint::of(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale) {
    Joint j;
    j.position = position;
    j.rotation = rotation;
    j.scale = scale;
    j.matrix = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation) * glm::scale(glm::mat4(1.0f), scale);
    return j;
}

TwoBoneIk::Joint TwoBoneIk::Joint::of(const Transform& t) {
    return of(t.localPosition(), t.localRotation(), t.localScale());
}

TwoBoneIk::Joint TwoBoneIk::Joint::at(const Transform& t) {
    Joint j;
    j.position = t.localPosition();
    j.rotation = t.localRotation();
    j.scale = t.localScale();
    return j;
}

bool TwoBoneIk::Joint::sameAs(const Transform& t) const {
    return sameBits(position, t.localPosition()) && sameBits(rotation, t.localRotation()) &&
           sameBits(scale, t.localScale());
}

TwoBoneIk::Pose TwoBoneIk::endPose(const Frame& parent, const Joint& upper, const Joint& lower, const Joint& end) {
    Pose pose;
    pose.position = pointIn(matrixIn(parent, upper.matrix) * lower.matrix, end.position);
    pose.rotation = glm::normalize(times(glm::normalize(times(rotationIn(parent, upper.rotation), lower.rotation)), end.rotation));
    return pose;
}

TwoBoneIk::Turns TwoBoneIk::solve(const Frame& parent, const Joint& upper, const Joint& lower, const Joint& end,
                                  const glm::vec3& goalPosition, const glm::quat& goalRotation, float positionWeight,
                                  float rotationWeight, const glm::vec3& bendHint) {
    positionWeight = std::clamp(positionWeight, 0.0f, 1.0f);
    rotationWeight = std::clamp(rotationWeight, 0.0f, 1.0f);
    Turns out;
    // The world rotations of the upper and lower joints; the lower one hangs from the upper.
    glm::quat upperRotation = rotationIn(parent, upper.rotation);
    glm::quat lowerRotation = glm::normalize(times(upperRotation, lower.rotation));
    if (positionWeight > 0.0f) {
        // Where the joints stand: the upper one's place does not move with its turn.
        const glm::mat4 upperMatrix = matrixIn(parent, upper.matrix);
        const glm::vec3 a = parent.none ? upper.position : pointIn(parent.matrix, upper.position);
        const glm::vec3 b = pointIn(upperMatrix, lower.position);
        const glm::vec3 c = pointIn(upperMatrix * lower.matrix, end.position);
        const float upperLength = glm::length(b - a), lowerLength = glm::length(c - b);
        const glm::vec3 target = glm::mix(c, goalPosition, positionWeight);
        glm::vec3 toTarget = target - a;
        float distance = glm::length(toTarget);
        if (upperLength > 1e-6f && lowerLength > 1e-6f && distance > 1e-6f) {
            const glm::vec3 dir = toTarget / distance;
            // Keep bending the way the chain bends now; a straight chain bends toward the hint.
            const glm::vec3 chain = c - a;
            glm::vec3 bend = b - a;
            if (glm::length(chain) > 1e-6f) bend -= glm::normalize(chain) * glm::dot(bend, glm::normalize(chain));
            if (glm::length(bend) < 1e-3f * upperLength) bend = bendHint;
            bend -= dir * glm::dot(bend, dir);
            bend = glm::length(bend) > 1e-6f ? glm::normalize(bend) : anyPerpendicular(dir);

            const float reach = upperLength + lowerLength;
            const float shortest = std::abs(upperLength - lowerLength);
            const float d = std::clamp(distance, shortest + 1e-5f, reach);
            const float cosA = std::clamp((upperLength * upperLength + d * d - lowerLength * lowerLength) /
                                              (2.0f * upperLength * d), -1.0f, 1.0f);
            const float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
            const glm::vec3 newMid = a + upperLength * (dir * cosA + bend * sinA);
            const glm::vec3 newEnd = a + dir * d;

            // The upper joint turns the middle onto newMid; the chain below is placed again from it.
            glm::vec3 mid = b, last = c;
            glm::quat turned{1.0f, 0.0f, 0.0f, 0.0f};
            if (aim(a, upperRotation, b, newMid, turned)) {
                out.upper = parent.none ? turned : localUnder(parent.rotation, turned);
                out.turnsUpper = true;
                const Joint turnedUpper = Joint::of(upper.position, glm::normalize(out.upper), upper.scale);
                const glm::mat4 turnedMatrix = matrixIn(parent, turnedUpper.matrix);
                upperRotation = rotationIn(parent, turnedUpper.rotation);
                lowerRotation = glm::normalize(times(upperRotation, lower.rotation));
                mid = pointIn(turnedMatrix, lower.position);
                last = pointIn(turnedMatrix * lower.matrix, end.position);
            }
            if (aim(mid, lowerRotation, last, newEnd, turned)) {
                out.lower = localUnder(upperRotation, turned);
                out.turnsLower = true;
                lowerRotation = glm::normalize(times(upperRotation, glm::normalize(out.lower)));
            }
        }
    }
    if (rotationWeight > 0.0f) {
        const glm::quat now = glm::normalize(times(lowerRotation, end.rotation));
        out.end = localUnder(lowerRotation, glm::normalize(glm::slerp(now, goalRotation, rotationWeight)));
        out.turnsEnd = true;
    }
    return out;
}

void TwoBoneIk::solve(Transform& upper, Transform& lower, Transform& end, const glm::vec3& goalPosition,
                      const glm::quat& goalRotation, float positionWeight, float rotationWeight,
                      const glm::vec3& bendHint) {
    if (lower.parent() != &upper || end.parent() != &lower) return;
    const Turns turns = solve(Frame::of(upper.parent()), Joint::of(upper), Joint::of(lower), Joint::at(end), goalPosition,
                              goalRotation, positionWeight, rotationWeight, bendHint);
    if (turns.turnsUpper) upper.setLocalRotation(turns.upper);
    if (turns.turnsLower) lower.setLocalRotation(turns.lower);
    if (turns.turnsEnd) end.setLocalRotation(turns.end);
}

}  // namespace rideout
