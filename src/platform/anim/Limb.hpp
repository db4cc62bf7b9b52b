#pragma once
// The four ends a rig can pin with inverse kinematics.
#include <cstddef>

namespace rideout {

enum class Limb { LeftHand, RightHand, LeftFoot, RightFoot };
constexpr std::size_t kLimbCount = 4;

}  // namespace rideout
