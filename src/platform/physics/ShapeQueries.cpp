/*
 * Answers ray and sphere questions against a single Bullet shape by moving the query into the
 * shape's own frame and choosing a test by shape type. Rays return a fraction of the segment and a
 * normal, which is rotated back to the world at the end. The caller's result serves as both limit
 * and output, so one result passed over several shapes ends up with the nearest hit. For repeated
 * rays against a mesh, meshLeaves first gathers the triangles near a region, and rayMesh then
 * tests rays inside that region against the list without walking the tree again.
 */
#include "platform/physics/ShapeQueries.hpp"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace rideout {

namespace {

// Slab test: the ray is inside the box while it is between both faces on each axis, so the latest
// entry and the earliest exit bound the hit. With half extents of 1, p = (-3, 0, 0) and d = (4, 0,
// 0), x gives t0 = 0.5 and t1 = 1, so the hit is at 0.5 with normal (-1, 0, 0).
bool rayBox(const btVector3& half, const btVector3& p, const btVector3& d, bool insideHits, float limit,
            ShapeQueries::RayResult& out) {
    float tEnter = -1e30f, tExit = 1e30f;
    int enterAxis = -1;
    float enterSign = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to these faces never crosses them: it either misses outright or is
        // unconstrained by this axis. Handling it here also avoids dividing by nearly zero.
        if (std::fabs(d[i]) < 1e-12f) {
            if (p[i] < -half[i] || p[i] > half[i]) return false;
            continue;
        }
        float t0 = (-half[i] - p[i]) / d[i];
        float t1 = (half[i] - p[i]) / d[i];
        float sign = -1.0f;  // entering through the negative face
        // A ray running towards the negative side meets the positive face first, so the two times
        // swap and the normal's sign flips.
        if (t0 > t1) {
            std::swap(t0, t1);
            sign = 1.0f;
        }
        if (t0 > tEnter) {
            tEnter = t0;
            enterAxis = i;
            enterSign = sign;
        }
        tExit = std::min(tExit, t1);
        if (tEnter > tExit) return false;
    }
    // The whole box lies behind the start.
    if (tExit < 0.0f) return false;
    // Entry behind the start with the exit still ahead means the ray starts inside. No entry axis
    // means that no component of d was large enough to cross a face.
    if (tEnter < 0.0f || enterAxis < 0) {
        if (!insideHits) return false;
        if (0.0f >= limit) return false;
        out.fraction = 0.0f;
        out.normal = -d.normalized();
        return true;
    }
    if (tEnter >= limit) return false;
    out.fraction = tEnter;
    out.normal.setZero();
    out.normal[enterAxis] = enterSign;
    return true;
}

// Ray p + t d against a sphere at c: smallest t ≥ 0.
bool raySphere(const btVector3& c, float r, const btVector3& p, const btVector3& d, float& t) {
    // b is half the usual linear coefficient, so the factors 4 and 2 drop out of the quadratic
    // formula. For a unit sphere at the origin, p = (0, 0, -3) and d = (0, 0, 4) give a = 16, b =
    // -12, cc = 8, disc = 16 and t = (12 - 4) / 16 = 0.5.
    const btVector3 m = p - c;
    const float a = d.dot(d);
    const float b = m.dot(d);
    const float cc = m.dot(m) - r * r;
    if (a <= 0.0f) return false;
    const float disc = b * b - a * cc;
    if (disc < 0.0f) return false;
    const float s = std::sqrt(disc);
    t = (-b - s) / a;
    // The near root lies behind the start, either because the start is inside or on the sphere,
    // reported as t = 0, or because the sphere is behind the ray.
    if (t < 0.0f) {
        if (cc <= 0.0f) {  // inside
            t = 0.0f;
            return true;
        }
        return false;
    }
    return true;
}

// A capsule is the set of points within radius of a segment, so its surface is a cylinder side
// closed by two spheres. halfHeight is half the segment's length and leaves out the round ends.
bool rayCapsule(float radius, float halfHeight, int axis, const btVector3& p, const btVector3& d, bool insideHits,
                float limit, ShapeQueries::RayResult& out) {
    btVector3 a(0, 0, 0), b(0, 0, 0);
    a[axis] = -halfHeight;
    b[axis] = halfHeight;
    // Inside test first.
    const float along = std::clamp(p[axis], -halfHeight, halfHeight);
    btVector3 nearest(0, 0, 0);
    nearest[axis] = along;
    // Settling the inside case here lets the tests below assume a start outside the solid, where
    // the smallest root is the entry point.
    if ((p - nearest).length2() <= radius * radius) {
        if (!insideHits || 0.0f >= limit) return false;
        out.fraction = 0.0f;
        out.normal = -d.normalized();
        return true;
    }
    float best = 1e30f;
    btVector3 bestNormal(0, 0, 0);
    // Cylinder side: drop the axis component.
    btVector3 p2 = p, d2 = d;
    p2[axis] = 0.0f;
    d2[axis] = 0.0f;
    const float A = d2.dot(d2);
    // With almost no motion across the axis the ray cannot enter through the side, and only the
    // end spheres can be hit.
    if (A > 1e-12f) {
        const float B = p2.dot(d2);
        const float C = p2.dot(p2) - radius * radius;
        const float disc = B * B - A * C;
        if (disc >= 0.0f) {
            const float t = (-B - std::sqrt(disc)) / A;
            if (t >= 0.0f) {
                const float h = p[axis] + t * d[axis];
                // The quadratic describes an endless cylinder. A crossing beyond the segment's
                // ends is not on the capsule's side and is left to the spheres.
                if (h >= -halfHeight && h <= halfHeight) {
                    best = t;
                    bestNormal = (p2 + d2 * t) / radius;
                }
            }
        }
    }
    // Whole spheres are tested although half of each lies inside the solid. A ray from outside
    // meets the true surface before such an inner part, so keeping the smallest t is enough.
    for (const btVector3& c : {a, b}) {
        float t;
        if (raySphere(c, radius, p, d, t) && t < best) {
            best = t;
            bestNormal = (p + d * t - c) / radius;
        }
    }
    // Also covers a complete miss, where best still holds its huge starting value.
    if (best >= limit) return false;
    out.fraction = best;
    out.normal = bestNormal;
    return true;
}

class NearestTriangleHit : public btTriangleRaycastCallback {
public:
    NearestTriangleHit(const btVector3& from, const btVector3& to, float limit)
        : btTriangleRaycastCallback(from, to) {
        // The base class passes over triangles at or beyond m_hitFraction, so starting from the
        // limit discards farther hits.
        m_hitFraction = limit;
    }
    // Bullet stores the returned value as the new m_hitFraction, so each accepted hit narrows the
    // search for the triangles that follow.
    btScalar reportHit(const btVector3& normal, btScalar fraction, int, int) override {
        if (fraction < m_hitFraction) {
            hit = true;
            bestNormal = normal;
        }
        return fraction;
    }
    bool hit = false;
    btVector3 bestNormal{0, 0, 0};
};

// Records only whether some triangle comes within the radius of the centre, not which point is
// nearest.
class NearestPointOnMesh : public btTriangleCallback {
public:
    NearestPointOnMesh(const btVector3& c, float r) : center(c), radius2(r * r) {}
    void processTriangle(btVector3* tri, int, int) override {
        // The callback has no way to stop Bullet's walk, so the remaining triangles are skipped
        // cheaply here.
        if (touched) return;
        const btVector3 q = ShapeQueries::closestOnTriangle(center, tri[0], tri[1], tri[2]);
        if ((q - center).length2() <= radius2) touched = true;
    }
    btVector3 center;
    float radius2;
    bool touched = false;
};

}  // namespace

// Finds which feature of the triangle p is nearest to: corners and edges are ruled out in turn,
// and the face is what remains. For a = (0, 0, 0), b = (4, 0, 0), c = (0, 4, 0) and p = (1, -1,
// 0), d1 = 4, d3 = -12 and vc = -64, so edge ab is chosen and the answer is a + ab * 4/16 = (1, 0,
// 0).
btVector3 ShapeQueries::closestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b,
                                          const btVector3& c) {
    // Ericson, Real-Time Collision Detection 5.1.5.
    const btVector3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const btVector3 bp = p - b;
    const float d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const btVector3 cp = p - c;
    const float d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // p projects inside the face, and va, vb and vc are in proportion to the weights of a, b and
    // c. Dividing by their sum makes the weights add up to 1.
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

bool ShapeQueries::ray(const btCollisionShape& shape, const btTransform& place, const btVector3& from,
                       const btVector3& to, bool insideHits, RayResult& result) {
    // The placement is a rotation and a shift, so a fraction along the local ray is the same
    // fraction along the world ray.
    const btTransform inv = place.inverse();
    const btVector3 p = inv * from;
    const btVector3 q = inv * to;
    const btVector3 d = q - p;
    RayResult local;
    bool hit = false;
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const auto& box = static_cast<const btBoxShape&>(shape);
            hit = rayBox(box.getHalfExtentsWithMargin(), p, d, insideHits, result.fraction, local);
            break;
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            const auto& sphere = static_cast<const btSphereShape&>(shape);
            float t;
            if (raySphere(btVector3(0, 0, 0), sphere.getRadius(), p, d, t) && t < result.fraction) {
                // raySphere reports a start inside as exactly 0, which is how that case is
                // recognised here.
                if (t == 0.0f && !insideHits) break;
                local.fraction = t;
                local.normal = t == 0.0f ? -d.normalized() : (p + d * t).normalized();
                hit = true;
            }
            break;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& capsule = static_cast<const btCapsuleShape&>(shape);
            hit = rayCapsule(capsule.getRadius(), capsule.getHalfHeight(), capsule.getUpAxis(), p, d, insideHits,
                             result.fraction, local);
            break;
        }
        case TRIANGLE_MESH_SHAPE_PROXYTYPE: {
            const auto& mesh = static_cast<const btBvhTriangleMeshShape&>(shape);
            NearestTriangleHit cb(p, q, result.fraction);
            const_cast<btBvhTriangleMeshShape&>(mesh).performRaycast(&cb, p, q);
            if (cb.hit) {
                local.fraction = cb.m_hitFraction;
                local.normal = cb.bestNormal.normalized();
                hit = true;
            }
            break;
        }
        // Other shape types count as a miss.
        default:
            break;
    }
    // On a miss the caller's result keeps its earlier fraction and normal.
    if (!hit) return false;
    result.fraction = local.fraction;
    result.normal = (place.getBasis() * local.normal).normalized();
    return true;
}

// Gathers by quantized boxes alone, so a leaf can be listed although its triangle stays outside
// low..high. The exact test is left to rayMesh.
bool ShapeQueries::meshLeaves(const btBvhTriangleMeshShape& mesh, const btVector3& low, const btVector3& high,
                              std::vector<MeshLeaf>& out) {
    const btOptimizedBvh* bvh = const_cast<btBvhTriangleMeshShape&>(mesh).getOptimizedBvh();
    if (!bvh || !const_cast<btOptimizedBvh*>(bvh)->isQuantized()) return false;
    const btStridingMeshInterface* arrays = mesh.getMeshInterface();
    const QuantizedNodeArray& nodes = const_cast<btOptimizedBvh*>(bvh)->getQuantizedNodeArray();
    if (!arrays || nodes.size() == 0) return false;
    unsigned short qLow[3], qHigh[3];
    bvh->quantizeWithClamp(qLow, low, 0);
    bvh->quantizeWithClamp(qHigh, high, 1);
    // Remembers where this call's leaves begin, so a failure part-way can remove them and keep
    // what the caller already had.
    const std::size_t first = out.size();
    const btVector3& scaling = arrays->getScaling();
    // The tree walk: in node order, a subtree whose box misses skipped by its escape index.
    const int end = nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex();
    // Nodes lie in depth-first order. Adding 1 enters a subtree, and adding its escape index jumps
    // past it to the next one.
    for (int i = 0; i < end;) {
        const btQuantizedBvhNode& node = nodes[i];
        const bool meets = testQuantizedAabbAgainstQuantizedAabb(qLow, qHigh, node.m_quantizedAabbMin, node.m_quantizedAabbMax);
        if (!node.isLeafNode()) {
            i += meets ? 1 : node.getEscapeIndex();
            continue;
        }
        ++i;
        if (!meets) continue;
        const unsigned char* vertexBase;
        const unsigned char* indexBase;
        int vertexCount, vertexStride, indexStride, faceCount;
        PHY_ScalarType vertexType, indexType;
        const int part = node.getPartId(), index = node.getTriangleIndex();
        arrays->getLockedReadOnlyVertexIndexBase(&vertexBase, vertexCount, vertexType, vertexStride, &indexBase,
                                                 indexStride, faceCount, indexType, part);
        const bool readable = vertexType == PHY_FLOAT && (indexType == PHY_INTEGER || indexType == PHY_SHORT) &&
                              index < faceCount;
        if (readable) {
            MeshLeaf leaf;
            // Strides are in bytes, so the addresses are worked out on byte pointers and cast to
            // the element type afterwards.
            const unsigned char* face = indexBase + static_cast<std::size_t>(index) * indexStride;
            for (int j = 0; j < 3; ++j) {
                const int v = indexType == PHY_SHORT ? reinterpret_cast<const unsigned short*>(face)[j]
                                                     : reinterpret_cast<const int*>(face)[j];
                const float* p = reinterpret_cast<const float*>(vertexBase + static_cast<std::size_t>(v) * vertexStride);
                // The stored vertices are unscaled, so the mesh interface's scaling is applied
                // here.
                leaf.triangle[j] = btVector3(p[0] * scaling.getX(), p[1] * scaling.getY(), p[2] * scaling.getZ());
            }
            leaf.bounds[0] = bvh->unQuantize(node.m_quantizedAabbMin);
            leaf.bounds[1] = bvh->unQuantize(node.m_quantizedAabbMax);
            for (int k = 0; k < 3; ++k) {
                leaf.low[k] = node.m_quantizedAabbMin[k];
                leaf.high[k] = node.m_quantizedAabbMax[k];
            }
            leaf.part = part;
            leaf.index = index;
            out.push_back(leaf);
        }
        // Paired with the lock above, and placed before the early return so that an unreadable
        // part is unlocked too.
        arrays->unLockReadOnlyVertexBase(part);
        if (!readable) {
            out.resize(first);
            return false;
        }
    }
    return true;
}

bool ShapeQueries::rayMesh(const btBvhTriangleMeshShape& mesh, const MeshLeaf* begin, const MeshLeaf* end,
                           const btTransform& place, const btVector3& from, const btVector3& to, RayResult& result) {
    const btTransform inv = place.inverse();
    const btVector3 p = inv * from;
    const btVector3 q = inv * to;
    // The tree walk's tests of a leaf: its quantized box against the ray's, then the ray against it.
    const btOptimizedBvh* bvh = const_cast<btBvhTriangleMeshShape&>(mesh).getOptimizedBvh();
    btVector3 low = p, high = p;
    low.setMin(q);
    high.setMax(q);
    unsigned short qLow[3], qHigh[3];
    // The low corner is rounded down and the high corner up, so quantizing cannot shrink the ray's
    // box and lose a leaf.
    bvh->quantizeWithClamp(qLow, low, 0);
    bvh->quantizeWithClamp(qHigh, high, 1);
    btVector3 direction = q - p;
    direction.safeNormalize();
    // The ray's length, since direction has unit length here. It bounds the box test in the same
    // units.
    const btScalar lambdaMax = direction.dot(q - p);
    // btRayAabb2 expects the reciprocal of the direction. A zero component becomes a huge number
    // instead of a division by zero.
    for (int i = 0; i < 3; ++i) direction[i] = direction[i] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / direction[i];
    const unsigned int sign[3] = {direction[0] < 0.0, direction[1] < 0.0, direction[2] < 0.0};
    NearestTriangleHit cb(p, q, result.fraction);
    for (const MeshLeaf* leaf = begin; leaf != end; ++leaf) {
        if (!testQuantizedAabbAgainstQuantizedAabb(qLow, qHigh, leaf->low, leaf->high)) continue;
        btScalar param = 1.0;
        if (!btRayAabb2(p, direction, sign, leaf->bounds, param, 0.0f, lambdaMax)) continue;
        // Copied because the callback takes a mutable array, while the gathered leaves are const
        // and can serve further rays.
        btVector3 triangle[3] = {leaf->triangle[0], leaf->triangle[1], leaf->triangle[2]};
        cb.processTriangle(triangle, leaf->part, leaf->index);
    }
    if (!cb.hit) return false;
    result.fraction = cb.m_hitFraction;
    result.normal = (place.getBasis() * cb.bestNormal.normalized()).normalized();
    return true;
}

bool ShapeQueries::sphereTouches(const btCollisionShape& shape, const btTransform& place, const btVector3& center,
                                 float radius) {
    const btVector3 c = place.inverse() * center;
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
            // Clamping the centre to the box gives the box's nearest point, or the centre itself
            // when it is inside. With half extents of 1, centre (3, 0.5, 0) gives (1, 0.5, 0), so
            // a radius of 2 just touches.
            const btVector3 q(std::clamp(c.x(), -h.x(), h.x()), std::clamp(c.y(), -h.y(), h.y()),
                              std::clamp(c.z(), -h.z(), h.z()));
            return (q - c).length2() <= radius * radius;
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            const float r = static_cast<const btSphereShape&>(shape).getRadius() + radius;
            return c.length2() <= r * r;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& capsule = static_cast<const btCapsuleShape&>(shape);
            const int axis = capsule.getUpAxis();
            btVector3 q(0, 0, 0);
            q[axis] = std::clamp(c[axis], -capsule.getHalfHeight(), capsule.getHalfHeight());
            // Adding the sphere's radius to the capsule's reduces the test to a point's distance
            // from the segment.
            const float r = capsule.getRadius() + radius;
            return (q - c).length2() <= r * r;
        }
        case TRIANGLE_MESH_SHAPE_PROXYTYPE: {
            NearestPointOnMesh cb(c, radius);
            const btVector3 e(radius, radius, radius);
            // Bullet picks triangles by box overlap with the sphere's bounds, and the callback
            // then measures the true distance.
            static_cast<const btConcaveShape&>(shape).processAllTriangles(&cb, c - e, c + e);
            return cb.touched;
        }
        default:
            return false;
    }
}

}  // namespace rideout
