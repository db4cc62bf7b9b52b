#pragma once
// A static triangle mesh (roads, terrain, buildings). It takes plain arrays, so callers pass a
// render mesh's positions and indices. On a dynamic body it is left out of the shape (logged).
#include <cstdint>
#include <span>

#include "platform/physics/Collider.hpp"

namespace rideout {

class MeshCollider : public Collider {
public:
    MeshCollider();
    ~MeshCollider() override;

    /// Replaces the triangles; the world rebuilds the shape at the next step.
    void setTriangles(std::span<const glm::vec3> vertexPositions, std::span<const std::uint32_t> triangleIndices);
    /// m, vertices in the object's frame.
    const std::vector<glm::vec3>& positions() const { return positions_; }
    /// Three a triangle, into `positions`.
    const std::vector<std::uint32_t>& indices() const { return indices_; }
    std::size_t triangleCount() const { return indices_.size() / 3; }

protected:
    std::unique_ptr<btCollisionShape> makeShape(const glm::vec3& scale) const override;
    float volume(const glm::vec3& scale) const override;
    ShapeKey shapeKey() const override;
    bool movable() const override { return false; }

private:
    std::vector<glm::vec3> positions_;
    std::vector<std::uint32_t> indices_;
    std::uint64_t revision_ = 0;
};

}  // namespace rideout
