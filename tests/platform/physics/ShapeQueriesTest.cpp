// A wheel's probe tests the leaves of a triangle mesh gathered near it instead of walking the
// mesh's whole tree. The leaves, their order and the triangle test are the tree walk's, so every
// ray must give exactly the hit the mesh's own ray test gives: the same fraction and normal to the
// bit (a suspension reads them every step, and any difference changes a ride).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/physics/ShapeQueries.hpp"

namespace rideout::testing {
namespace {

struct Mesh {
    std::vector<btVector3> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> arrays;
    std::unique_ptr<btBvhTriangleMeshShape> shape;

    void build() {
        arrays = std::make_unique<btTriangleIndexVertexArray>(static_cast<int>(indices.size() / 3), indices.data(),
                                                              3 * sizeof(int), static_cast<int>(vertices.size()),
                                                              vertices[0].m_floats, sizeof(btVector3));
        shape = std::make_unique<btBvhTriangleMeshShape>(arrays.get(), true);
    }
};

// A square of n × n cells of `cell` metres, heights from `height` (a flat road, a bumpy field).
template <typename Height>
Mesh grid(int n, float cell, Height height) {
    Mesh m;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) {
            const float px = (x - 0.5f * n) * cell, pz = (z - 0.5f * n) * cell;
            m.vertices.emplace_back(px, height(px, pz), pz);
        }
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const int i = z * (n + 1) + x, r = n + 1;
            m.indices.insert(m.indices.end(), {i, i + r, i + 1, i + 1, i + r, i + r + 1});
        }
    m.build();
    return m;
}

bool same(const btVector3& a, const btVector3& b) { return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(float)) == 0; }

TEST(ShapeQueries, AMeshsLeavesNearTheRayGiveExactlyTheHitsOfItsOwnTreeWalk) {
    struct Case {
        const char* name;
        Mesh mesh;
        btTransform place;
        float span;  ///< m, half the side of the square the rays start over
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    Case cases[] = {
        {"a flat road of 10 m cells", grid(40, 10.0f, [](float, float) { return 0.0f; }), btTransform::getIdentity(), 190.0f},
        {"a bumpy field of 1 m cells", grid(60, 1.0f, [&](float x, float z) { return 0.3f * std::sin(x) * std::cos(0.7f * z) + 0.05f * unit(random); }),
         btTransform::getIdentity(), 28.0f},
        {"one quad, turned and tilted", grid(1, 3.0f, [](float x, float) { return 0.4f * x; }),
         btTransform(btQuaternion(btVector3(0.3f, 1.0f, 0.2f).normalized(), 0.7f), btVector3(5.0f, 1.0f, -3.0f)), 1.8f},
        {"a field placed on a slope", grid(30, 2.0f, [](float x, float z) { return 0.1f * std::sin(0.5f * x + z); }),
         btTransform(btQuaternion(btVector3(1, 0, 0), 0.25f), btVector3(0, 2.0f, 0)), 28.0f},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const btVector3 origin = c.place.getOrigin();
        int hits = 0;
        for (int k = 0; k < 3000; ++k) {
            // A probe down from above the mesh, as a wheel's: mostly vertical, sometimes leaning, a
            // fifth of them through the grid's vertices and along its edges, where triangles meet.
            btVector3 from(c.span * (2 * unit(random) - 1), 1.5f + 2 * unit(random), c.span * (2 * unit(random) - 1));
            if (k % 5 == 0) from.setX(std::round(from.x()));
            if (k % 10 == 0) from.setZ(std::round(from.z()));
            const btVector3 lean = k % 3 == 0 ? btVector3(unit(random) - 0.5f, 0, unit(random) - 0.5f) : btVector3(0, 0, 0);
            from = c.place.getBasis() * from + origin;
            const btVector3 to = from + c.place.getBasis() * (btVector3(0, -4.0f, 0) + lean);
            // The leaves for a box round the ray, in the mesh's frame, as the probe gathers them.
            btVector3 low = from, high = from;
            low.setMin(to);
            high.setMax(to);
            const btVector3 reach(1.5f, 1.0f, 1.5f);
            const btVector3 centre = c.place.invXform((low + high) * 0.5f);
            const btVector3 half = c.place.getBasis().absolute().transpose() * ((high - low) * 0.5f + reach);
            std::vector<ShapeQueries::MeshLeaf> leaves;
            ASSERT_TRUE(ShapeQueries::meshLeaves(*c.mesh.shape, centre - half, centre + half, leaves));

            const float limit = k % 7 == 0 ? 0.5f : 1.0f;  // a nearer hit already found elsewhere
            ShapeQueries::RayResult walked, fromLeaves;
            walked.fraction = fromLeaves.fraction = limit;
            const bool walkHit = ShapeQueries::ray(*c.mesh.shape, c.place, from, to, false, walked);
            const bool leafHit = ShapeQueries::rayMesh(*c.mesh.shape, leaves.data(), leaves.data() + leaves.size(),
                                                       c.place, from, to, fromLeaves);
            ASSERT_EQ(walkHit, leafHit) << "ray " << k;
            if (!walkHit) continue;
            ++hits;
            ASSERT_EQ(walked.fraction, fromLeaves.fraction) << "ray " << k;
            ASSERT_TRUE(same(walked.normal, fromLeaves.normal)) << "ray " << k;
        }
        EXPECT_GT(hits, 1000) << "the rays meet the mesh";
    }
}

TEST(ShapeQueries, LeavesAreGatheredOnlyNearTheBoxAndInTheTreesOrder) {
    Mesh road = grid(40, 10.0f, [](float, float) { return 0.0f; });
    std::vector<ShapeQueries::MeshLeaf> near, all;
    ASSERT_TRUE(ShapeQueries::meshLeaves(*road.shape, btVector3(-3, -1, -3), btVector3(3, 1, 3), near));
    ASSERT_TRUE(ShapeQueries::meshLeaves(*road.shape, btVector3(-1e4f, -1e4f, -1e4f), btVector3(1e4f, 1e4f, 1e4f), all));
    EXPECT_EQ(all.size(), road.indices.size() / 3) << "a box round the whole mesh holds every triangle";
    // The four cells round the origin (eight triangles), a quantum or so beyond them at most.
    EXPECT_GE(near.size(), 8u);
    EXPECT_LE(near.size(), 24u);
    // Leaves come in the order the whole walk gives them: `near` is a subsequence of `all`.
    std::size_t j = 0;
    for (const ShapeQueries::MeshLeaf& leaf : near) {
        while (j < all.size() && all[j].index != leaf.index) ++j;
        ASSERT_LT(j, all.size()) << "leaf of triangle " << leaf.index << " out of the tree's order";
    }
}

}  // namespace
}  // namespace rideout::testing
