#pragma once
// An axis-aligned box, by its minimum and maximum corners. Empty until something is added.
#include <glm/glm.hpp>
#include <limits>

namespace rideout {

struct Bounds {
    glm::vec3 min{std::numeric_limits<float>::max()};
    glm::vec3 max{std::numeric_limits<float>::lowest()};

    static Bounds fromCentre(const glm::vec3& centre, const glm::vec3& halfSize) {
        return {centre - halfSize, centre + halfSize};
    }
    bool empty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
    glm::vec3 centre() const { return (min + max) * 0.5f; }
    glm::vec3 halfSize() const { return (max - min) * 0.5f; }
    void add(const glm::vec3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    bool contains(const glm::vec3& p) const {
        return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z;
    }
    /// The box around this one carried through `m` (all eight corners).
    Bounds transformed(const glm::mat4& m) const;
};

}  // namespace rideout
