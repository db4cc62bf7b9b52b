#pragma once
// Exact ray and sphere tests against one Bullet shape (box, sphere, capsule, triangle mesh) at a
// world placement. Bullet's own convex ray is an iterative cast that misses a large box's face by
// centimetres, which a suspension feels as jitter, so these are closed-form (triangles: Bullet's
// exact triangle ray callback). Internal to the physics module.
#include <btBulletCollisionCommon.h>

#include <vector>

namespace rideout {

class ShapeQueries {
public:
    struct RayResult {
        float fraction = 1.0f;   ///< 0..1 along from → to
        btVector3 normal{0, 0, 0};
    };

    /// Nearest hit with a fraction below `result.fraction` (set it to the limit first). With
    /// `insideHits`, a ray starting inside a solid reports fraction 0 facing back along the ray.
    static bool ray(const btCollisionShape& shape, const btTransform& place, const btVector3& from,
                    const btVector3& to, bool insideHits, RayResult& result);

    /// A leaf of a triangle mesh's tree: its triangle as the mesh's own ray test reads it, and the
    /// leaf's box as its tree walk tests it.
    struct MeshLeaf {
        btVector3 triangle[3];
        btVector3 bounds[2];               ///< the quantized box, as the tree's walk unpacks it
        unsigned short low[3], high[3];    ///< the quantized box
        int part, index;
    };
    /// Appends, in the tree's order, the leaves of `mesh` whose boxes meet low..high (the mesh's own
    /// frame). False, and nothing appended, for a mesh whose tree or arrays it cannot read that way.
    static bool meshLeaves(const btBvhTriangleMeshShape& mesh, const btVector3& low, const btVector3& high,
                           std::vector<MeshLeaf>& out);
    /// `ray` against a triangle mesh, over the leaves `meshLeaves` gathered for a box of the mesh's
    /// frame that holds the ray: the same leaves in the same order as the mesh's own tree walk, so
    /// the same hit.
    static bool rayMesh(const btBvhTriangleMeshShape& mesh, const MeshLeaf* begin, const MeshLeaf* end,
                        const btTransform& place, const btVector3& from, const btVector3& to, RayResult& result);

    /// Whether a sphere touches or overlaps the shape.
    static bool sphereTouches(const btCollisionShape& shape, const btTransform& place, const btVector3& center,
                              float radius);

    /// Closest point on a triangle to p.
    static btVector3 closestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c);
};

}  // namespace rideout
