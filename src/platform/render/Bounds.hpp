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
    Bounds transformed(const glm::mat4& m) const {
        Bounds out;
        if (empty()) return out;
        // Centre and half extents: the box of the eight transformed corners without visiting them.
        const glm::vec3 centre = (min + max) * 0.5f;
        const glm::vec3 half = (max - min) * 0.5f;
        const glm::vec3 c(m * glm::vec4(centre, 1.0f));
        const glm::vec3 e = glm::abs(glm::vec3(m[0])) * half.x + glm::abs(glm::vec3(m[1])) * half.y +
                            glm::abs(glm::vec3(m[2])) * half.z;
        out.add(c - e);
        out.add(c + e);
        return out;
    }
};

}  // namespace rideout
