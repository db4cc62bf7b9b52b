#pragma once
// Bends a chain of three joints (shoulder–elbow–wrist, hip–knee–ankle) so its end reaches a goal.
// The bend stays in the plane of the chain's current pose, or of `bendHint` when the chain is
// straight. A goal out of reach straightens the chain and points it at the goal.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace rideout {

class Transform;

class TwoBoneIk {
public:
    /// Moves the rotations of `upper` and `lower` (and of `end` by `rotationWeight`); `positionWeight`
    /// blends between the current pose (0) and the reaching one (1).
    static void solve(Transform& upper, Transform& lower, Transform& end, const glm::vec3& goalPosition,
                      const glm::quat& goalRotation, float positionWeight, float rotationWeight,
                      const glm::vec3& bendHint);
};

}  // namespace rideout
