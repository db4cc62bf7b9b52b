#pragma once
// The six planes of a view-projection matrix, normals pointing inward.
#include <array>
#include <glm/glm.hpp>

#include "platform/render/Bounds.hpp"

namespace rideout {

class Frustum {
public:
    explicit Frustum(const glm::mat4& viewProjection);

    /// False only when the box lies wholly outside one plane (conservative: may keep a box that
    /// misses a corner of the frustum).
    bool intersects(const Bounds& box) const;
    bool contains(const glm::vec3& point) const;
    const std::array<glm::vec4, 6>& planes() const { return planes_; }

private:
    std::array<glm::vec4, 6> planes_;  ///< (normal, distance): inside when dot(n, p) + d >= 0
};

}  // namespace rideout
