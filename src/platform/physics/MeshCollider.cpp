/*
 * Turns plain position and index arrays into a Bullet triangle mesh. setTriangles() stores copies
 * and reports the change; makeShape() filters the indices, scales the vertices and moves both into
 * an OwnedMeshShape, which keeps them alive as long as the shape. Later edits to the collider's
 * arrays therefore leave an already built shape untouched.
 */
#include "platform/physics/MeshCollider.hpp"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <btBulletDynamicsCommon.h>

#include "platform/core/Log.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {

void registerMeshColliderTypes(TypeRegistry& types) {
    types.component<MeshCollider>("MeshCollider", [](auto& t) {
        t.property("trigger", &Collider::trigger, &Collider::setTrigger);
        t.property("center", &Collider::center, &Collider::setCenter);
        // Each array is set on its own, so the new one is paired with the other as it stands. In
        // between, indices may point past the positions; makeShape() drops such triangles.
        t.property("positions", &MeshCollider::positions,
                   [](MeshCollider& m, const std::vector<glm::vec3>& p) { m.setTriangles(p, m.indices()); });
        t.property("indices", &MeshCollider::indices,
                   [](MeshCollider& m, const std::vector<std::uint32_t>& i) { m.setTriangles(m.positions(), i); });
    });
}

namespace {
// A triangle mesh shape that owns the arrays it reads.
class OwnedMeshShape : public btBvhTriangleMeshShape {
public:
    static std::unique_ptr<OwnedMeshShape> make(std::vector<btVector3> vertices, std::vector<int> indices) {
        auto arrays = std::make_unique<btTriangleIndexVertexArray>();
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(indices.size() / 3);
        // Bullet keeps this pointer and copies nothing. It stays valid through the moves below
        // because moving a vector hands over its buffer without relocating the elements.
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
        part.m_triangleIndexStride = 3 * sizeof(int);
        part.m_numVertices = static_cast<int>(vertices.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices.data());
        part.m_vertexStride = sizeof(btVector3);
        part.m_indexType = PHY_INTEGER;
        // Holds only while Bullet is built with single-precision scalars; the stride above steps
        // over btVector3's fourth float.
        part.m_vertexType = PHY_FLOAT;
        arrays->addIndexedMesh(part, PHY_INTEGER);
        auto shape = std::unique_ptr<OwnedMeshShape>(
            new OwnedMeshShape(std::move(arrays), std::move(vertices), std::move(indices)));
        // Contacts on a shared edge take the faces' normal, so bodies slide over seams unbumped.
        shape->edges_ = std::make_unique<btTriangleInfoMap>();
        btGenerateInternalEdgeInfo(shape.get(), shape->edges_.get());
        return shape;
    }

private:
    // The base constructor runs before the members take ownership and builds its tree at once, so
    // the arrays must already describe complete data.
    OwnedMeshShape(std::unique_ptr<btTriangleIndexVertexArray> arrays, std::vector<btVector3> vertices,
                   std::vector<int> indices)
        : btBvhTriangleMeshShape(arrays.get(), true),
          arrays_(std::move(arrays)),
          vertices_(std::move(vertices)),
          indices_(std::move(indices)) {}
    // Declared after the base, but the base only keeps pointers into these; they outlive its use.
    std::unique_ptr<btTriangleIndexVertexArray> arrays_;
    std::vector<btVector3> vertices_;
    std::vector<int> indices_;
    // The base refers to this map by plain pointer as well, so it has to live as long as the
    // shape.
    std::unique_ptr<btTriangleInfoMap> edges_;
};
}  // namespace

MeshCollider::MeshCollider() = default;
MeshCollider::~MeshCollider() = default;

void MeshCollider::setTriangles(std::span<const glm::vec3> vertexPositions,
                                std::span<const std::uint32_t> triangleIndices) {
    // Copied through a fresh array: either span may view this collider's own arrays.
    std::vector<glm::vec3> p(vertexPositions.begin(), vertexPositions.end());
    std::vector<std::uint32_t> i(triangleIndices.begin(), triangleIndices.end());
    positions_ = std::move(p);
    indices_ = std::move(i);
    // Makes shapeKey() differ even when the new arrays have the same lengths as the old.
    ++revision_;
    settingsChanged();
}

std::unique_ptr<btCollisionShape> MeshCollider::makeShape(const glm::vec3& s) const {
    std::vector<int> tris;
    tris.reserve(indices_.size());
    // Rounds down to whole triangles: 8 indices give 6, and the last two are ignored.
    const std::size_t whole = indices_.size() / 3 * 3;
    for (std::size_t i = 0; i < whole; i += 3) {
        const std::uint32_t a = indices_[i], b = indices_[i + 1], c = indices_[i + 2];
        if (a >= positions_.size() || b >= positions_.size() || c >= positions_.size()) continue;
        tris.push_back(static_cast<int>(a));
        tris.push_back(static_cast<int>(b));
        tris.push_back(static_cast<int>(c));
    }
    // Leftover indices are already outside `whole`, so only out-of-range triangles cause the
    // warning.
    if (tris.size() != whole)
        Log::warning("MeshCollider on " + object().name() + ": dropped triangles whose indices are out of range");
    // With no usable triangle there is no shape, so callers must expect null.
    if (tris.empty()) return nullptr;
    std::vector<btVector3> verts;
    verts.reserve(positions_.size());
    // The scale is baked into the vertices, so a shape fits only the scale it was built for.
    for (const glm::vec3& p : positions_) verts.emplace_back(p.x * s.x, p.y * s.y, p.z * s.z);
    auto shape = OwnedMeshShape::make(std::move(verts), std::move(tris));
    shape->setMargin(0.0f);
    return shape;
}

// A mesh encloses no reliable volume and is not movable, so it claims no share of a body's mass.
float MeshCollider::volume(const glm::vec3&) const { return 0.0f; }

Collider::ShapeKey MeshCollider::shapeKey() const {
    return {static_cast<float>(positions_.size()), static_cast<float>(indices_.size()), static_cast<float>(revision_),
            0.0f};
}

}  // namespace rideout
