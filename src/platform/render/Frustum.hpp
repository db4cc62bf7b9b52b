#pragma once
// The six planes of a view-projection matrix, normals pointing inward.
#include <array>
#include <cstdint>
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
    // The planes by component, four at a time (lanes 6 and 7 let every finite box through), and for
    // each plane and axis an all-ones mask where the corner furthest along the normal takes the maximum.
    alignas(16) float nx_[8], ny_[8], nz_[8], nw_[8];
    alignas(16) std::uint32_t maxX_[8], maxY_[8], maxZ_[8];
};

}  // namespace rideout
