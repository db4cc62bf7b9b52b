#pragma once
// Exact ray and sphere tests against one Bullet shape (box, sphere, capsule, triangle mesh) at a
// world placement. Bullet's own convex ray is an iterative cast that misses a large box's face by
// centimetres, which a suspension feels as jitter, so these are closed-form (triangles: Bullet's
// exact triangle ray callback). Internal to the physics module.
#include <btBulletCollisionCommon.h>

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

    /// Whether a sphere touches or overlaps the shape.
    static bool sphereTouches(const btCollisionShape& shape, const btTransform& place, const btVector3& center,
                              float radius);

    /// Closest point on a triangle to p.
    static btVector3 closestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c);
};

}  // namespace rideout
