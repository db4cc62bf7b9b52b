#pragma once
// The pose of a transform relative to one of its ancestors (or to the world), composed from the
// local poses in between. The physics uses it instead of world poses because an interpolated
// body's transform shows an in-between pose, not the step's.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace rideout {

class Transform;

struct RelativePose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};

    /// `t` relative to `ancestor` (excluded); the world pose when `ancestor` is null or not above it.
    static RelativePose of(const Transform& t, const Transform* ancestor);
    glm::vec3 apply(const glm::vec3& p) const { return position + rotation * (scale * p); }
};

}  // namespace rideout
