/*
 * Builds triangle meshes from a name such as "box 2x1x4" or straight from sizes. A named request
 * goes through a NamedAssets store to build(), which splits shape from sizes, fills in defaults
 * and calls the matching public builder. The builders collect vertices and indices in a Builder,
 * with box and building sharing one routine and sphere and capsule another. Triangles wind
 * counter-clockwise seen from outside, and vertices are doubled wherever normals or texture
 * coordinates must differ.
 */
#include "content/ProceduralMeshes.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>

#include "platform/core/NamedAssets.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {
namespace {

constexpr float kPi = 3.14159265358979f;

// Walls of a building repeat the window texture over this many metres across and up.
constexpr float kWindowTileWidth = 16.0f;
constexpr float kWindowTileHeight = 14.0f;

// Gathers a mesh's parts. The three vertex lists grow together in vertex(), so one index serves
// them all; pushing to one list alone would break that.
struct Builder {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint32_t> triangles;

    std::uint32_t vertex(const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv) {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(uv);
        // The index of the vertex just added, which callers keep for their triangles.
        return static_cast<std::uint32_t>(positions.size() - 1);
    }
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) { triangles.insert(triangles.end(), {a, b, c}); }
    /// Corners counter-clockwise seen from the front.
    void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        triangle(a, b, c);
        triangle(a, c, d);
    }
    Mesh finish(const std::string& name) {
        Mesh mesh(name);
        // Moves the lists into the mesh, so a Builder is good for one finish().
        mesh.setVertices(std::move(positions));
        mesh.setNormals(std::move(normals));
        mesh.setUvs(std::move(uvs));
        mesh.setTriangles(std::move(triangles));
        return mesh;
    }
};

/// Six faces, each (normal, u, v) with u × v = normal, so u-then-v runs counter-clockwise from outside.
struct Face {
    glm::vec3 n, u, v;
};
// The four walls all have v pointing up, which keeps their textures upright.
constexpr Face kBoxFaces[6] = {
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
};

/// A box whose face texture squares span `uvSpan(face extents)`; texture rows start at the top (v = 0).
template <typename UvSpan>
Mesh boxWith(const std::string& name, const glm::vec3& size, UvSpan uvSpan) {
    Builder b;
    const glm::vec3 half = size * 0.5f;
    for (const Face& f : kBoxFaces) {
        // The normal has a single non-zero component, so the dot product picks the half extent
        // along it. For size 2x1x4 the +x face has its centre at x = 1, hu = 2 and hv = 0.5.
        const glm::vec3 centre = f.n * glm::dot(glm::abs(f.n), half);
        const float hu = glm::dot(glm::abs(f.u), half);
        const float hv = glm::dot(glm::abs(f.v), half);
        const glm::vec2 span = uvSpan(f, glm::vec2(hu * 2.0f, hv * 2.0f));
        const auto corner = [&](float su, float sv) {
            // Maps su from -1..1 to 0..span.x, and sv the other way round, so the upper edge gets
            // v = 0 and the lower edge span.y.
            return b.vertex(centre + f.u * (su * hu) + f.v * (sv * hv), f.n,
                            glm::vec2((su + 1.0f) * 0.5f * span.x, (1.0f - sv) * 0.5f * span.y));
        };
        // Each face gets four corners of its own, because neighbouring faces need different
        // normals at the same point.
        const auto a = corner(-1, -1), c1 = corner(1, -1), c2 = corner(1, 1), d = corner(-1, 1);
        b.quad(a, c1, c2, d);
    }
    return b.finish(name);
}

/// Rings around the y axis from a top pole to a bottom pole. Each ring is (polar angle, y offset):
/// the point at angle a is (rx sinθ cos a, yOffset + ry cosθ, −rz sinθ sin a).
Mesh lathe(const std::string& name, const glm::vec3& radii, const std::vector<glm::vec2>& rings, float topY,
           float bottomY, int segments) {
    // Needs at least one ring, since the pole triangles use the first and last; sphere and capsule
    // clamp their counts to ensure it.
    Builder b;
    const auto point = [&](float theta, float yOffset, float a) {
        const glm::vec3 unit(std::sin(theta) * std::cos(a), std::cos(theta), -std::sin(theta) * std::sin(a));
        const glm::vec3 p(radii.x * unit.x, yOffset + radii.y * unit.y, radii.z * unit.z);
        // On an ellipsoid the normal is the unit direction divided by the radii, not the direction
        // itself. The two agree only in direction when the radii are equal.
        const glm::vec3 n = glm::normalize(unit / radii);
        return std::pair{p, n};
    };
    // The poles are the rows at v = 0 and v = 1, with the rings evenly between them: 11 rings give
    // v from 1/12 to 11/12.
    const float rowCount = static_cast<float>(rings.size() + 1);
    std::vector<std::uint32_t> ringStart;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        ringStart.push_back(static_cast<std::uint32_t>(b.positions.size()));
        // One vertex more than there are segments, so the seam has both u = 0 and u = 1. The
        // modulo gives both the angle 0, so their positions match exactly and leave no crack.
        for (int j = 0; j <= segments; ++j) {
            const float a = 2.0f * kPi * static_cast<float>(j % segments) / static_cast<float>(segments);
            const auto [p, n] = point(rings[r].x, rings[r].y, a);
            b.vertex(p, n, glm::vec2(static_cast<float>(j) / static_cast<float>(segments),
                                     static_cast<float>(r + 1) / rowCount));
        }
    }
    for (int j = 0; j < segments; ++j) {
        const float u = (static_cast<float>(j) + 0.5f) / static_cast<float>(segments);
        // Each segment has its own pole vertex, with u at the segment's middle, so the texture is
        // not pulled toward one shared u at the tip.
        const auto top = b.vertex({0, topY, 0}, {0, 1, 0}, {u, 0});
        b.triangle(ringStart.front() + j, ringStart.front() + j + 1, top);
        const auto bottom = b.vertex({0, bottomY, 0}, {0, -1, 0}, {u, 1});
        b.triangle(bottom, ringStart.back() + j + 1, ringStart.back() + j);
    }
    for (std::size_t r = 0; r + 1 < rings.size(); ++r)
        for (int j = 0; j < segments; ++j) {
            const std::uint32_t t0 = ringStart[r] + j, t1 = t0 + 1;
            const std::uint32_t b0 = ringStart[r + 1] + j, b1 = b0 + 1;
            // Lower ring first, then upper: angles grow toward -z from +x, which runs left to
            // right seen from outside.
            b.quad(b0, b1, t1, t0);
        }
    return b.finish(name);
}

/// "2x1x4" into {2, 1, 4}; a single number stands for every extent. Empty for anything else.
std::optional<std::vector<float>> parseSizes(const std::string& text, std::size_t count) {
    // `count` is how many extents the shape needs. With a count of 3, "2" gives {2, 2, 2}, while
    // "2x1" is refused.
    std::vector<float> out;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        float v = 0.0f;
        auto [next, ec] = std::from_chars(p, end, v);
        // from_chars can read "inf" and "nan", and nan would pass the v <= 0 test, so finiteness
        // is checked too. Zero and negative extents are refused because the builders divide by
        // them.
        if (ec != std::errc() || !std::isfinite(v) || v <= 0.0f) return std::nullopt;
        out.push_back(v);
        p = next;
        if (p < end) {
            if (*p != 'x') return std::nullopt;
            ++p;
            // Refuses a trailing separator, as in "2x1x", which would otherwise end the loop as if
            // complete.
            if (p == end) return std::nullopt;
        }
    }
    if (out.size() == 1) out.assign(count, out[0]);
    // Also catches empty text, so "box " with nothing after the space is malformed rather than a
    // default box.
    if (out.size() != count) return std::nullopt;
    return out;
}

// An empty result means an unknown shape or bad sizes. A new shape needs a default size, a builder
// call below and an entry in names().
std::optional<Mesh> build(const std::string& name) {
    const auto space = name.find(' ');
    const std::string shape = name.substr(0, space);
    const std::string sizeText = space == std::string::npos ? std::string{} : name.substr(space + 1);
    const bool flat = shape == "plane" || shape == "road";
    glm::vec3 size;
    if (shape == "box" || shape == "cylinder" || shape == "sphere") size = glm::vec3(1.0f);
    else if (shape == "wheel") size = {0.25f, 0.66f, 0.66f};
    else if (shape == "capsule") size = {0.5f, 2.0f, 0.5f};
    else if (shape == "building") size = {20.0f, 30.0f, 20.0f};
    else if (shape == "plane") size = {1.0f, 0.0f, 1.0f};
    else if (shape == "road") size = {8.0f, 0.0f, 100.0f};
    else return std::nullopt;
    if (space != std::string::npos) {
        // Flat shapes take x and z alone: "road 8x100" becomes {8, 0, 100}, and "plane 3" is 3 by
        // 3.
        const auto sizes = parseSizes(sizeText, flat ? 2 : 3);
        if (!sizes) return std::nullopt;
        size = flat ? glm::vec3((*sizes)[0], 0.0f, (*sizes)[1]) : glm::vec3((*sizes)[0], (*sizes)[1], (*sizes)[2]);
    }
    if (shape == "box") return ProceduralMeshes::box(size);
    if (shape == "cylinder") return ProceduralMeshes::cylinder(size);
    if (shape == "wheel") return ProceduralMeshes::wheel(size);
    if (shape == "sphere") return ProceduralMeshes::sphere(size);
    if (shape == "capsule") return ProceduralMeshes::capsule(size);
    if (shape == "building") return ProceduralMeshes::building(size);
    if (shape == "plane") return ProceduralMeshes::plane({size.x, size.z});
    // Unknown shapes have already returned above, so what remains here is a road.
    return ProceduralMeshes::road({size.x, size.z});
}

std::string sizeName(const glm::vec3& s) {
    auto num = [](float v) {
        char buf[32];
        // Writes the shortest digits that read back as the same float, so 2.0 prints as "2" and
        // the sizes can be parsed again by parseSizes.
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
        return std::string(buf, end);
    };
    return num(s.x) + "x" + num(s.y) + "x" + num(s.z);
}

NamedAssets<Mesh>& meshes() {
    static NamedAssets<Mesh> assets([](const std::string& name) -> std::shared_ptr<Mesh> {
        auto mesh = build(name);
        if (!mesh) return nullptr;
        // A builder names its mesh with the full sizes, "box 1x1x1" for a plain "box"; this puts
        // back the name that was asked for.
        mesh->setName(name);
        return std::make_shared<Mesh>(std::move(*mesh));
    });
    return assets;
}

}  // namespace

const std::vector<std::string>& ProceduralMeshes::names() {
    // Bare shapes without sizes, each of which build() accepts as it stands.
    static const std::vector<std::string> list{"box", "cylinder", "wheel", "sphere", "capsule", "plane", "road", "building"};
    return list;
}

std::shared_ptr<Mesh> ProceduralMeshes::make(const std::string& name) { return meshes().get(name); }

void ProceduralMeshes::install() { meshes().provideAs(Mesh::kAssetKind); }

void ProceduralMeshes::clearCache() { meshes().clear(); }

Mesh ProceduralMeshes::box(const glm::vec3& size) {
    // A span of 1 both ways stretches one texture square over each face, whatever its proportions.
    return boxWith("box " + sizeName(size), size, [](const Face&, glm::vec2) { return glm::vec2(1.0f); });
}

Mesh ProceduralMeshes::building(const glm::vec3& size) {
    return boxWith("building " + sizeName(size), size, [](const Face& f, glm::vec2 extent) {
        // Roof and floor take the texture's corner texel, which is plain wall.
        if (f.n.y != 0.0f) return glm::vec2(0.0f);
        // A 20 m wide, 30 m high wall gets 1.25 repeats across and about 2.14 up. Since v = 0 is
        // at the top, the part row falls at the ground.
        return glm::vec2(extent.x / kWindowTileWidth, extent.y / kWindowTileHeight);
    });
}

Mesh ProceduralMeshes::cylinder(const glm::vec3& size, int segments) {
    // Fewer than three segments would enclose no volume.
    segments = std::max(segments, 3);
    Builder b;
    const float rx = size.x * 0.5f, rz = size.z * 0.5f, h = size.y * 0.5f;
    const auto ring = [&](int j) {
        const float a = 2.0f * kPi * static_cast<float>(j % segments) / static_cast<float>(segments);
        return glm::vec2(std::cos(a), -std::sin(a));
    };
    for (int j = 0; j <= segments; ++j) {
        const glm::vec2 c = ring(j);
        // Dividing by the radii gives the true normal of an elliptic wall; on a round one it
        // points straight out.
        const glm::vec3 n = glm::normalize(glm::vec3(c.x / rx, 0.0f, c.y / rz));
        const float u = static_cast<float>(j) / static_cast<float>(segments);
        // Vertices go in pairs, bottom then top, so column j owns indices 2j and 2j + 1. The wall
        // quads below rely on this order.
        b.vertex({rx * c.x, -h, rz * c.y}, n, {u, 1.0f});
        b.vertex({rx * c.x, h, rz * c.y}, n, {u, 0.0f});
    }
    for (int j = 0; j < segments; ++j) {
        const std::uint32_t b0 = 2 * j, t0 = 2 * j + 1, b1 = 2 * j + 2, t1 = 2 * j + 3;
        b.quad(b0, b1, t1, t0);
    }
    for (const float side : {1.0f, -1.0f}) {
        const glm::vec3 n(0.0f, side, 0.0f);
        // The caps have vertices apart from the wall's, so the rim stays a hard edge with flat
        // normals on top.
        const auto centre = b.vertex({0.0f, side * h, 0.0f}, n, {0.5f, 0.5f});
        const std::uint32_t first = static_cast<std::uint32_t>(b.positions.size());
        for (int j = 0; j < segments; ++j) {
            const glm::vec2 c = ring(j);
            b.vertex({rx * c.x, side * h, rz * c.y}, n, {0.5f + 0.5f * c.x, 0.5f - 0.5f * c.y});
        }
        for (int j = 0; j < segments; ++j) {
            // The modulo joins the last segment to the first; a cap needs no seam vertex because
            // its texture is laid flat across it.
            const std::uint32_t p0 = first + j, p1 = first + (j + 1) % segments;
            // The bottom cap is seen from below, where the same order runs clockwise, so its
            // corners are swapped.
            if (side > 0) b.triangle(centre, p0, p1);
            else b.triangle(centre, p1, p0);
        }
    }
    return b.finish("cylinder " + sizeName(size));
}

Mesh ProceduralMeshes::wheel(const glm::vec3& size, int segments) {
    // The cylinder turned a quarter about z: its axis from y onto x.
    Mesh upright = cylinder({size.y, size.x, size.z}, segments);
    // A true rotation, not a mirroring, so the triangles keep their winding and are reused as they
    // are. The point (0, 0.125, 0) on the upright axis lands at (0.125, 0, 0).
    auto turn = [](const glm::vec3& v) { return glm::vec3(v.y, -v.x, v.z); };
    std::vector<glm::vec3> positions = upright.vertices(), normals = upright.normals();
    for (glm::vec3& p : positions) p = turn(p);
    for (glm::vec3& n : normals) n = turn(n);
    Mesh out("wheel " + sizeName(size));
    out.setVertices(std::move(positions));
    out.setNormals(std::move(normals));
    out.setUvs(upright.uvs());
    out.setTriangles(upright.triangles());
    return out;
}

Mesh ProceduralMeshes::sphere(const glm::vec3& size, int segments, int rings) {
    segments = std::max(segments, 3);
    // Two bands are the least that leave a ring between the poles, namely the equator.
    rings = std::max(rings, 2);
    std::vector<glm::vec2> list;
    // `rings` counts bands from pole to pole: 12 bands make 11 rings, 15 degrees apart. The poles
    // are left out because lathe() adds them.
    for (int r = 1; r < rings; ++r) list.push_back({kPi * static_cast<float>(r) / static_cast<float>(rings), 0.0f});
    const glm::vec3 radii = size * 0.5f;
    return lathe("sphere " + sizeName(size), radii, list, radii.y, -radii.y, segments);
}

Mesh ProceduralMeshes::capsule(const glm::vec3& size, int segments, int capRings) {
    segments = std::max(segments, 3);
    capRings = std::max(capRings, 1);
    const float r = std::min(size.x, size.z) * 0.5f;
    // For 0.5x2x0.5 the radius is 0.25 and this is 0.75, so the top lies at y = 1. When the height
    // is less than the cap diameter this is 0, and the capsule stands as tall as that diameter.
    const float straight = std::max(size.y * 0.5f - r, 0.0f);  // half the cylinder between the caps
    std::vector<glm::vec2> list;
    for (int k = 1; k <= capRings; ++k)
        list.push_back({0.5f * kPi * static_cast<float>(k) / static_cast<float>(capRings), straight});
    // Starts at 90 degrees again, repeating the equator at the lower offset; the band between the
    // two equators is the straight wall.
    for (int k = 0; k < capRings; ++k)
        list.push_back({0.5f * kPi * (1.0f + static_cast<float>(k) / static_cast<float>(capRings)), -straight});
    const glm::vec3 radii(size.x * 0.5f, r, size.z * 0.5f);
    return lathe("capsule " + sizeName(size), radii, list, straight + r, -straight - r, segments);
}

Mesh ProceduralMeshes::plane(const glm::vec2& size) {
    Builder b;
    // The vec2's y is the extent along z.
    const float hx = size.x * 0.5f, hz = size.y * 0.5f;
    const glm::vec3 up(0, 1, 0);
    const auto a = b.vertex({-hx, 0, hz}, up, {0, 1}), c1 = b.vertex({hx, 0, hz}, up, {1, 1});
    const auto c2 = b.vertex({hx, 0, -hz}, up, {1, 0}), d = b.vertex({-hx, 0, -hz}, up, {0, 0});
    b.quad(a, c1, c2, d);
    return b.finish("plane");
}

Mesh ProceduralMeshes::road(const glm::vec2& size) {
    Builder b;
    const float hx = size.x * 0.5f;
    const glm::vec3 up(0, 1, 0);
    // Pieces a few widths long, each starting again at v = 0, keep texture coordinates small on
    // long strips, where large ones would lose precision.
    const float repeats = size.y / size.x;
    // At most four repeats a piece: an 8 by 100 road has 12.5 repeats, hence 4 pieces of 25 m with
    // 3.125 repeats each. A short road still gets one piece.
    const int pieces = std::max(1, static_cast<int>(std::ceil(repeats / 4.0f)));
    const float pieceLength = size.y / static_cast<float>(pieces);
    const float pieceRepeats = repeats / static_cast<float>(pieces);
    for (int i = 0; i < pieces; ++i) {
        // Pieces run from +z toward -z, each with its own four vertices because v starts afresh.
        const float z0 = size.y * 0.5f - pieceLength * static_cast<float>(i);
        const float z1 = z0 - pieceLength;
        const auto a = b.vertex({-hx, 0, z0}, up, {0, pieceRepeats});
        const auto c1 = b.vertex({hx, 0, z0}, up, {1, pieceRepeats});
        const auto c2 = b.vertex({hx, 0, z1}, up, {1, 0});
        const auto d = b.vertex({-hx, 0, z1}, up, {0, 0});
        b.quad(a, c1, c2, d);
    }
    return b.finish("road");
}

}  // namespace rideout
