#include "platform/anim/TwoBoneIk.hpp"

#include <algorithm>
#include <cmath>
#include <glm/gtx/quaternion.hpp>

#include "platform/core/Transform.hpp"

namespace rideout {

namespace {

glm::vec3 anyPerpendicular(const glm::vec3& v) {
    const glm::vec3 other = std::abs(v.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    return glm::normalize(glm::cross(v, other));
}

// Turns `bone` in world space so that the direction from it to `from` points to `to`.
void aim(Transform& bone, const glm::vec3& from, const glm::vec3& to) {
    const glm::vec3 origin = bone.position();
    const glm::vec3 a = from - origin, b = to - origin;
    if (glm::length(a) < 1e-6f || glm::length(b) < 1e-6f) return;
    const glm::quat turn = glm::rotation(glm::normalize(a), glm::normalize(b));
    bone.setRotation(glm::normalize(turn * bone.rotation()));
}

}  // namespace

void TwoBoneIk::solve(Transform& upper, Transform& lower, Transform& end, const glm::vec3& goalPosition,
                      const glm::quat& goalRotation, float positionWeight, float rotationWeight,
                      const glm::vec3& bendHint) {
    positionWeight = std::clamp(positionWeight, 0.0f, 1.0f);
    rotationWeight = std::clamp(rotationWeight, 0.0f, 1.0f);
    if (positionWeight > 0.0f) {
        const glm::vec3 a = upper.position(), b = lower.position(), c = end.position();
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

            aim(upper, lower.position(), newMid);
            aim(lower, end.position(), newEnd);
        }
    }
    if (rotationWeight > 0.0f) end.setRotation(glm::normalize(glm::slerp(end.rotation(), goalRotation, rotationWeight)));
}

}  // namespace rideout
