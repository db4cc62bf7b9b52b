#pragma once
// Bends a chain of three joints (shoulder–elbow–wrist, hip–knee–ankle) so its end reaches a goal.
// The bend stays in the plane of the chain's current pose, or of `bendHint` when the chain is
// straight. A goal out of reach straightens the chain and points it at the goal.
//
// The solve works on the chain's local poses and the world frame it hangs from, composing world
// poses exactly as Transform does (the same operations in the same order, so the same bits), and
// hands back the new local rotations: a caller writes each bone once, and nothing in between is
// marked stale and composed again.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace rideout {

class Transform;

class TwoBoneIk {
public:
    /// The world frame a chain hangs from, as Transform keeps it: the matrix places points, the
    /// rotation turns directions. `none` is the frame of a chain without a parent (the world).
    struct Frame {
        glm::mat4 matrix{1.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        bool none = true;
        static Frame of(const Transform* parent);
    };
    /// A joint's local pose with its local matrix (translation × rotation × scale).
    struct Joint {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
        glm::mat4 matrix{1.0f};
        static Joint of(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale);
        static Joint of(const Transform& t);
        /// `t`'s local pose without the matrix: enough for a chain's end, whose matrix no solve reads.
        static Joint at(const Transform& t);
        /// Whether `t`'s local pose is this one, bit for bit (so the matrix may be kept).
        bool sameAs(const Transform& t) const;
    };
    /// What a solve turns: the values to hand to Transform::setLocalRotation, for the joints whose
    /// flag is set (the others stay as they are).
    struct Turns {
        glm::quat upper{1.0f, 0.0f, 0.0f, 0.0f}, lower{1.0f, 0.0f, 0.0f, 0.0f}, end{1.0f, 0.0f, 0.0f, 0.0f};
        bool turnsUpper = false, turnsLower = false, turnsEnd = false;
    };

    /// The world pose of a chain's end as Transform composes it from the chain's local poses.
    struct Pose {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    static Pose endPose(const Frame& parent, const Joint& upper, const Joint& lower, const Joint& end);

    /// Moves the rotations of `upper` and `lower` (and of `end` by `rotationWeight`); `positionWeight`
    /// blends between the current pose (0) and the reaching one (1). `lower` must be a child of
    /// `upper` and `end` of `lower`; a chain that is not linked so is left as it is.
    static void solve(Transform& upper, Transform& lower, Transform& end, const glm::vec3& goalPosition,
                      const glm::quat& goalRotation, float positionWeight, float rotationWeight,
                      const glm::vec3& bendHint);
    /// The same on poses: `upper` hangs from `parent`, `lower` from `upper`, `end` from `lower`.
    static Turns solve(const Frame& parent, const Joint& upper, const Joint& lower, const Joint& end,
                       const glm::vec3& goalPosition, const glm::quat& goalRotation, float positionWeight,
                       float rotationWeight, const glm::vec3& bendHint);
};

}  // namespace rideout
