/*
 * Easing and angle helpers without state of their own: linear steps, clamped blends and a damped
 * spring whose velocity the caller keeps between calls. The angle versions take the shorter way
 * from deltaAngle, which rests on wrapAngle360, and then work relative to the current angle, so
 * their results may leave 0..360.
 */
#include "platform/math/Smoothing.hpp"

#include <algorithm>
#include <cmath>

namespace rideout::math {

float moveToward(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

float blend(float v, float x, float t) { return v + (x - v) * std::clamp(t, 0.0f, 1.0f); }

glm::vec3 blend(const glm::vec3& v, const glm::vec3& x, float t) {
    return v + (x - v) * std::clamp(t, 0.0f, 1.0f);
}

float wrapAngle360(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    // fmod keeps the sign: -30 stays -30 and becomes 330 here.
    if (r < 0.0f) r += 360.0f;
    // A tiny negative such as -1e-6 rounds to exactly 360 in the addition above; this brings it to
    // 0.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

float wrapAngle180(float degrees) {
    float r = wrapAngle360(degrees);
    return r > 180.0f ? r - 360.0f : r;
}

float deltaAngle(float v, float x) { return wrapAngle180(x - v); }

float blendAngle(float v, float x, float t) { return v + deltaAngle(v, x) * std::clamp(t, 0.0f, 1.0f); }

float smoothstep(float a, float b, float t) {
    const float u = std::clamp(t, 0.0f, 1.0f);
    return a + (b - a) * (3.0f * u * u - 2.0f * u * u * u);
}

float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    const float T = std::max(smoothTime, 0.0001f);
    const float omega = 2.0f / T;
    const float x = omega * dt;
    // Approximates exp(-x), the spring's decay over the step, by a polynomial.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float result = target + (change + temp) * decay;
    // Overshoot: the result crossed to the other side of the target.
    if ((target - current > 0.0f) == (result > target)) {
        result = target;
        velocity = 0.0f;
    }
    return result;
}

float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt) {
    return smoothDamp(current, current + deltaAngle(current, target), velocity, smoothTime, dt);
}

float moveTowardAngle(float current, float target, float maxDelta) {
    const float d = deltaAngle(current, target);
    // From 350 toward 10, d is 20; with maxDelta 30 the result is 370, not 10.
    if (std::fabs(d) <= maxDelta) return current + d;
    return current + (d > 0.0f ? maxDelta : -maxDelta);
}

}  // namespace rideout::math
