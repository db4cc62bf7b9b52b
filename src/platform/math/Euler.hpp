#pragma once
// Euler angles in degrees, applied roll (Z) first, then pitch (X), then yaw (Y).
// Read back in 0..360 with pitch kept in −90..90, so a body upside down reads roll 180, pitch 0.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace rideout::math {

/// (pitch x, yaw y, roll z) in degrees to a rotation.
glm::quat fromEuler(const glm::vec3& degrees);
/// A rotation to (pitch x, yaw y, roll z), each in 0..360 (pitch read from −90..90).
glm::vec3 toEuler(const glm::quat& rotation);
/// toEuler's (pitch, yaw) alone, the same to the bit, for readers that need no roll.
glm::vec2 toEulerPitchYaw(const glm::quat& rotation);
/// toEuler's roll alone, the same to the bit.
float toEulerRoll(const glm::quat& rotation);
/// Rotation whose forward (+Z) looks along `forward` with `up` as near as possible to up.
glm::quat lookRotation(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0, 1, 0));
/// Rotation of `degrees` about `axis` (need not be unit length).
glm::quat angleAxis(float degrees, const glm::vec3& axis);
/// Angle in degrees between two rotations.
float angleBetween(const glm::quat& a, const glm::quat& b);

}  // namespace rideout::math
