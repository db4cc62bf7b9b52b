/*
 * Builds meshes from names such as "box 2x1x4" and checks their geometry. A table gives each
 * name's expected size and whether its surface is closed; one loop then tests bounds, edges,
 * normals and winding for every row. Further tests cover the road's texture repeats, the sharing
 * of one mesh per name, the names that are refused, and the way through the asset library.
 */
#include "content/ProceduralMeshes.hpp"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "platform/core/Reflection.hpp"

namespace rideout {
namespace {

using Key = std::tuple<long, long, long>;

// Rounds to steps of 0.0001, so corners stored several times with different normals or texture
// coordinates count as one point: 0.5 becomes 5000.
Key weld(const glm::vec3& p) {
    return {std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)};
}

/// Every edge (between welded positions) is used once in each direction: a closed, consistently
/// wound surface. Returns the first bad edge's count description, empty when closed.
std::string openEdges(const Mesh& mesh) {
    std::map<std::pair<Key, Key>, int> edges;
    const auto& t = mesh.triangles();
    const auto& v = mesh.vertices();
    for (std::size_t i = 0; i < t.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
            // The three edges run 0-1, 1-2 and 2-0, in the triangle's own order.
            const Key a = weld(v[t[i + k]]), b = weld(v[t[i + (k + 1) % 3]]);
            if (a == b) return "degenerate triangle " + std::to_string(i / 3);
            ++edges[{a, b}];
        }
    for (const auto& [edge, count] : edges) {
        const auto back = edges.find({edge.second, edge.first});
        // Two neighbours wound alike use their shared edge once each way. If one is flipped, both
        // use it the same way and the count is 2; at a hole the way back is missing.
        if (count != 1 || back == edges.end() || back->second != 1) return "edge used " + std::to_string(count) + " times";
    }
    return {};
}

struct Case {
    const char* name;
    // Full width, height and length, not half sizes.
    glm::vec3 extents;
    bool closed;
};

// The flat shapes have height 0 and a rim, so they can't be closed.
const Case kCases[] = {
    {"box", {1, 1, 1}, true},
    {"box 2x1x4", {2, 1, 4}, true},
    {"cylinder", {1, 1, 1}, true},
    {"cylinder 0.7x0.2x0.7", {0.7f, 0.2f, 0.7f}, true},
    {"sphere", {1, 1, 1}, true},
    {"sphere 2x1x3", {2, 1, 3}, true},
    {"capsule", {0.5f, 2, 0.5f}, true},
    {"capsule 0.3x1.2x0.3", {0.3f, 1.2f, 0.3f}, true},
    {"building 10x24x12", {10, 24, 12}, true},
    {"plane 100x50", {100, 0, 50}, false},
    {"road", {8, 0, 100}, false},
    {"road 10x500", {10, 0, 500}, false},
};

TEST(ProceduralMeshes, ShapesAreClosedWithUnitOutwardNormalsAndNamedBounds) {
    ProceduralMeshes::clearCache();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto mesh = ProceduralMeshes::make(c.name);
        ASSERT_TRUE(mesh);
        EXPECT_EQ(mesh->name(), c.name);
        ASSERT_TRUE(mesh->consistent());
        ASSERT_EQ(mesh->normals().size(), mesh->vertices().size());
        ASSERT_EQ(mesh->uvs().size(), mesh->vertices().size());
        ASSERT_FALSE(mesh->triangles().empty());

        const Bounds& b = mesh->bounds();
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(b.max[k] - b.min[k], c.extents[k], 1e-4f) << "axis " << k;
        // Shapes are centred on the origin, so a box of height 1 runs from -0.5 to 0.5.
        EXPECT_NEAR(glm::length(b.centre()), 0.0f, 1e-4f);

        if (c.closed) {
            EXPECT_EQ(openEdges(*mesh), "");
        }

        for (std::size_t i = 0; i < mesh->normals().size(); ++i) {
            const glm::vec3 n = mesh->normals()[i];
            EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
            // Every shape here is convex, so a normal points away from the centre (flat ones: up).
            const glm::vec3 out = c.closed ? mesh->vertices()[i] - b.centre() : glm::vec3(0, 1, 0);
            EXPECT_GT(glm::dot(n, out), 0.0f) << "vertex " << i;
        }
        // Triangles wind counter-clockwise seen from the side their normals face.
        const auto& t = mesh->triangles();
        const auto& v = mesh->vertices();
        for (std::size_t i = 0; i < t.size(); i += 3) {
            const glm::vec3 face = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
            // The sum of the three corner normals stands for the triangle's side, since on round
            // shapes each corner has its own.
            const glm::vec3 n = mesh->normals()[t[i]] + mesh->normals()[t[i + 1]] + mesh->normals()[t[i + 2]];
            ASSERT_GT(glm::dot(face, n), 0.0f) << "triangle " << i / 3;
        }
    }
}

TEST(ProceduralMeshes, RoadRepeatsItsTextureOnceAWidthAlongTheLength) {
    const auto road = ProceduralMeshes::make("road 10x500");
    ASSERT_TRUE(road);
    // Texture coordinates run 0..1 across and stay small along (pieces restart), covering 50 repeats.
    float along = 0.0f;
    const auto& t = road->triangles();
    // Six indices are two triangles, which make one piece of road.
    for (std::size_t i = 0; i < t.size(); i += 6) {
        float lo = 1e9f, hi = -1e9f;
        for (int k = 0; k < 6; ++k) {
            lo = std::min(lo, road->uvs()[t[i + k]].y);
            hi = std::max(hi, road->uvs()[t[i + k]].y);
        }
        // A piece covers at most 4 repeats, which at a width of 10 is 40 units of length.
        EXPECT_LE(hi, 4.0f + 1e-4f);
        along += hi - lo;
    }
    // 500 long / 10 wide = 50 repeats, added up over all the pieces.
    EXPECT_NEAR(along, 50.0f, 1e-3f);
    for (const glm::vec2& uv : road->uvs()) EXPECT_TRUE(uv.x == 0.0f || uv.x == 1.0f);
}

TEST(ProceduralMeshes, SameNameSharesOneMeshAndBadNamesGiveNone) {
    EXPECT_EQ(ProceduralMeshes::make("box 2x1x4"), ProceduralMeshes::make("box 2x1x4"));
    EXPECT_NE(ProceduralMeshes::make("box"), ProceduralMeshes::make("box 2x1x4"));
    EXPECT_TRUE(ProceduralMeshes::make("box 3"));  // one number: a cube
    // The cube is centred, so its top is at 3 / 2 = 1.5.
    EXPECT_NEAR(ProceduralMeshes::make("box 3")->bounds().max.y, 1.5f, 1e-5f);
    // Unknown shapes, too few or too many numbers, negative, zero or missing sizes, and "nan",
    // which number parsers may accept.
    for (const char* bad : {"teapot", "", "box 2x1", "box 2x1x4x5", "box -1x1x1", "box 0x1x1", "box 2xx1",
                            "box 2x1x", "box two", "plane 1x2x3", "road 8x", "box nanx1x1"})
        EXPECT_FALSE(ProceduralMeshes::make(bad)) << bad;
}

TEST(ProceduralMeshes, DataFilesReachThemThroughTheAssetLibrary) {
    // Has to come before the lookups below, which go through the library.
    ProceduralMeshes::install();
    auto asset = std::static_pointer_cast<Mesh>(AssetLibrary::get("mesh", "cylinder 0.7x0.25x0.7"));
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset, ProceduralMeshes::make("cylinder 0.7x0.25x0.7"));
    // An unknown shape gives null here too, just as make() does.
    EXPECT_FALSE(AssetLibrary::get("mesh", "no such shape"));
}

}  // namespace
}  // namespace rideout
