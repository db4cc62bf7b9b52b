#pragma once
// Smoothing primitives shared by the game's components. Angles are in degrees.
#include <glm/glm.hpp>

namespace rideout::math {

/// Changes `current` toward `target` by at most `maxDelta`, never passing it.
float moveToward(float current, float target, float maxDelta);
/// v + (x − v) × t with t clamped to 0..1.
float blend(float v, float x, float t);
glm::vec3 blend(const glm::vec3& v, const glm::vec3& x, float t);
/// Blend along the shorter arc; the result may lie outside 0..360.
float blendAngle(float v, float x, float t);
/// Difference x − v brought into −180..180 (the shorter way).
float deltaAngle(float v, float x);
/// a + (b − a)·(3u² − 2u³) with u = t clamped to 0..1.
float smoothstep(float a, float b, float t);
/// Critically damped spring toward an angle (degrees), the shorter way. `velocity` is the caller's state.
/// smoothTime is clamped to at least 0.0001; never overshoots the target.
float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt);
/// The same spring for plain values.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt);
/// Moves an angle toward a target by at most maxDelta degrees, the shorter way.
float moveTowardAngle(float current, float target, float maxDelta);
/// Wraps any angle into 0..360.
float wrapAngle360(float degrees);
/// Wraps any angle into −180..180.
float wrapAngle180(float degrees);

}  // namespace rideout::math
