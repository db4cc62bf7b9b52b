#include "platform/math/Euler.hpp"

#include <algorithm>
#include <cmath>

#include "platform/math/Smoothing.hpp"

namespace rideout::math {

glm::quat fromEuler(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

namespace {

// R = Ry·Rx·Rz. Its second row is (cos p·sin r, cos p·cos r, −sin p) and its third column
// (sin y·cos p, −sin p, cos y·cos p). glm is column-major: m[col][row].
struct EulerFrame {
    glm::mat3 m;
    float cosPitch;
};

EulerFrame eulerFrame(const glm::quat& rotation) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
    return {m, std::sqrt(m[0][1] * m[0][1] + m[1][1] * m[1][1])};
}

// atan2 rather than asin keeps full precision near ±90°; cos p ≥ 0 keeps pitch in −90..90.
float pitchOf(const EulerFrame& f) { return wrapAngle360(glm::degrees(std::atan2(-f.m[2][1], f.cosPitch))); }

// Looking straight up or down, yaw and roll turn about one axis: it is all put in yaw.
float yawOf(const EulerFrame& f) {
    const float yaw = f.cosPitch > 1e-4f ? std::atan2(f.m[2][0], f.m[2][2]) : std::atan2(-f.m[0][2], f.m[0][0]);
    return wrapAngle360(glm::degrees(yaw));
}

float rollOf(const EulerFrame& f) {
    const float roll = f.cosPitch > 1e-4f ? std::atan2(f.m[0][1], f.m[1][1]) : 0.0f;
    return wrapAngle360(glm::degrees(roll));
}

}  // namespace

glm::vec3 toEuler(const glm::quat& rotation) {
    const EulerFrame f = eulerFrame(rotation);
    return glm::vec3(pitchOf(f), yawOf(f), rollOf(f));
}

glm::vec2 toEulerPitchYaw(const glm::quat& rotation) {
    const EulerFrame f = eulerFrame(rotation);
    return glm::vec2(pitchOf(f), yawOf(f));
}

float toEulerRoll(const glm::quat& rotation) { return rollOf(eulerFrame(rotation)); }

glm::quat lookRotation(const glm::vec3& forward, const glm::vec3& up) {
    const float len = glm::length(forward);
    if (len < 1e-6f) return glm::quat(1, 0, 0, 0);
    const glm::vec3 f = forward / len;
    glm::vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Forward parallel to up: pick any right axis.
        r = glm::cross(glm::vec3(0, 0, 1), f);
        if (glm::length(r) < 1e-6f) r = glm::cross(glm::vec3(1, 0, 0), f);
    }
    r = glm::normalize(r);
    const glm::vec3 u = glm::cross(f, r);
    glm::mat3 m;
    m[0] = r;
    m[1] = u;
    m[2] = f;
    return glm::normalize(glm::quat_cast(m));
}

glm::quat angleAxis(float degrees, const glm::vec3& axis) {
    const float len = glm::length(axis);
    if (len < 1e-9f) return glm::quat(1, 0, 0, 0);
    return glm::angleAxis(glm::radians(degrees), axis / len);
}

float angleBetween(const glm::quat& a, const glm::quat& b) {
    const float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return glm::degrees(2.0f * std::acos(d));
}

}  // namespace rideout::math
