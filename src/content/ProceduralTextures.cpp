/*
 * Makes the game's textures from formulas, each found by name. A request passes through a
 * NamedAssets store to build(), which picks a painter here or hands the name on to the dashboard
 * and then the menu pictures. The painters made here are kept inside the texture and run later,
 * once per texel, so they must own what they capture. Their randomness comes from a hash of texel
 * coordinates, which makes a picture independent of the order it is painted in.
 */
#include "content/ProceduralTextures.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "content/DashboardPictures.hpp"
#include "content/MenuPictures.hpp"
#include "content/PixelPainting.hpp"
#include "platform/core/NamedAssets.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {
namespace {

/// Value in 0..1 from integer coordinates and a seed; the same everywhere and on every run.
float hash(int x, int y, std::uint32_t seed) {
    // Unsigned arithmetic wraps on overflow by definition, which the mixing depends on; signed
    // ints would not be allowed to.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(y) * 0xd8163841u ^
                      seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // Keeps 24 bits, as many as a float holds exactly, so both 0 and 1 can occur.
    return static_cast<float>(h & 0xffffffu) / static_cast<float>(0xffffff);
}

using Painter = std::function<glm::vec4(int x, int y)>;

// Painted when something first reads the pixels: a headless run, and the boot's check of every
// scene, never does.
std::shared_ptr<Texture> paint(const std::string& name, int width, int height, Painter painter) {
    return painting::paintOnFirstRead(name, width, height, [painter = std::move(painter)](float x, float y) {
        // Texel centres arrive as 3.5 and the like; truncation gives back the index 3.
        return painter(static_cast<int>(x), static_cast<int>(y));
    });
}

std::shared_ptr<Texture> lamp(const std::string& name, const glm::vec3& colour) {
    constexpr int kSize = 64;
    return paint(name, kSize, kSize, [colour](int x, int y) {
        // Maps texel centres to -1..1, so r is 0 in the middle, about 1 at the middle of an edge
        // and about 1.4 in the corners.
        const float dx = (static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f;
        const float dy = (static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f;
        const float r = std::sqrt(dx * dx + dy * dy);
        const float core = std::clamp(1.0f - r / 0.55f, 0.0f, 1.0f);
        // A hot, nearly white core inside the coloured lens, the rim of its housing dark.
        const glm::vec3 lens = colour * (0.55f + 0.45f * std::clamp(1.0f - r, 0.0f, 1.0f));
        const glm::vec3 lit = glm::mix(lens, glm::vec3(1.0f), core * core * 0.6f);
        const glm::vec3 rim(0.06f);
        // Fades from lens to rim between r = 0.87 and 0.92, under two texels, which smooths the
        // circle's edge.
        const float inside = std::clamp((0.92f - r) * 20.0f, 0.0f, 1.0f);
        return glm::vec4(glm::mix(rim, lit, inside), 1.0f);
    });
}

glm::vec3 asphalt(int x, int y) {
    // Fine grain for each texel plus a fainter value shared by 4 by 4 blocks, which gives patches.
    // Different seeds keep the two unrelated.
    const float grain = hash(x, y, 7) * 0.06f + hash(x / 4, y / 4, 8) * 0.04f;
    return glm::vec3(0.20f + grain, 0.20f + grain, 0.22f + grain);
}

std::shared_ptr<Texture> road() {
    constexpr int kSize = 256;
    return paint("road", kSize, kSize, [](int x, int y) {
        glm::vec3 c = asphalt(x, y);
        // Mirrored lines over texels 10 to 15 and 240 to 245. On an 8 m road a texel is about 3
        // cm, so they are some 19 cm wide.
        const bool edge = (x >= 10 && x < 16) || (x >= kSize - 16 && x < kSize - 10);
        // The picture repeats every 8 m on such a road, so 64 of each 128 texels make 2 m dashes
        // with 2 m gaps.
        const bool centre = x >= kSize / 2 - 3 && x < kSize / 2 + 3 && (y % 128) < 64;
        if (edge) c = glm::vec3(0.92f);
        if (centre) c = glm::vec3(0.95f, 0.85f, 0.35f);
        return glm::vec4(c, 1.0f);
    });
}

std::shared_ptr<Texture> windows() {
    constexpr int kSize = 256;
    constexpr int kCell = kSize / 4;
    return paint("windows", kSize, kSize, [](int x, int y) {
        const glm::vec3 wall(0.55f, 0.52f, 0.48f);
        const int cx = x / kCell, cy = y / kCell;
        const int lx = x % kCell, ly = y % kCell;
        // Glass covers texels 14 to 49 across and 12 to 45 down in each 64-texel cell. Texel (0,
        // 0) is thus wall, which the roof of a building mesh relies on.
        const bool glass = lx >= 14 && lx < kCell - 14 && ly >= 12 && ly < kCell - 18;
        if (!glass) {
            const float grain = hash(x, y, 3) * 0.05f;
            return glm::vec4(wall + grain, 1.0f);
        }
        // Hashes the cell, not the texel, so a whole window is lit or dark together.
        const bool lit = hash(cx, cy, 11) > 0.6f;
        const bool frame = lx == kCell / 2 || ly == kCell / 2 - 3;
        if (frame) return glm::vec4(0.25f, 0.24f, 0.22f, 1.0f);
        if (lit) return glm::vec4(0.95f, 0.82f, 0.50f, 1.0f);
        const float sheen = static_cast<float>(ly) / kCell * 0.15f;
        return glm::vec4(0.16f + sheen, 0.22f + sheen, 0.32f + sheen, 1.0f);
    });
}

// White shapes whose alpha is the coverage of a pixel, for widgets to tint: edges a pixel soft so
// they stay smooth when the canvas scales them. Transparent texels stay white, so filtering at the
// edge blends toward the tint instead of toward black.
std::shared_ptr<Texture> uiShape(const std::string& name, const std::function<float(float x, float y)>& inside) {
    constexpr int kSize = 128;
    // Captures a copy of `inside`: the parameter is a reference, and the painter runs after this
    // function has returned.
    return paint(name, kSize, kSize, [inside](int x, int y) {
        // Signed distance in texels (positive inside) from unit coordinates, y up.
        const float u = (static_cast<float>(x) + 0.5f) / kSize, v = 1.0f - (static_cast<float>(y) + 0.5f) / kSize;
        // A texel centre right on the edge gets alpha 0.5, and half a texel either way reaches 1
        // or 0.
        return glm::vec4(1.0f, 1.0f, 1.0f, std::clamp(inside(u, v) * kSize + 0.5f, 0.0f, 1.0f));
    });
}

// Radius 0.49 rather than 0.5 leaves a little over a texel for the soft edge inside the picture.
float discDistance(float u, float v) { return 0.49f - std::hypot(u - 0.5f, v - 0.5f); }

float ringDistance(float u, float v) {
    const float r = std::hypot(u - 0.5f, v - 0.5f);
    // The smaller of the two distances keeps what lies within both limits, a band about 7.7 texels
    // wide.
    return std::min(0.49f - r, r - 0.43f);
}

// A triangle pointing right (+u): the steer arrows turn it, the throttle points it up.
float arrowDistance(float u, float v) {
    const glm::vec2 p(u, v);
    // Listed counter-clockwise with y up; the other order would turn the sign round and fill the
    // outside.
    const glm::vec2 corners[3] = {{0.22f, 0.12f}, {0.86f, 0.5f}, {0.22f, 0.88f}};
    float d = 1.0f;
    for (int i = 0; i < 3; ++i) {
        const glm::vec2 a = corners[i], b = corners[(i + 1) % 3];
        const glm::vec2 edge = glm::normalize(b - a);
        d = std::min(d, edge.x * (p.y - a.y) - edge.y * (p.x - a.x));  // inside lies left of each edge
    }
    return d;
}

// Names must differ between the three sources, as the first match wins and hides the later ones.
// The last call's result is returned as it comes.
std::shared_ptr<Texture> build(const std::string& name) {
    if (name == "lamp_red") return lamp(name, {1.0f, 0.12f, 0.08f});
    if (name == "lamp_green") return lamp(name, {0.15f, 1.0f, 0.35f});
    if (name == "lamp_amber") return lamp(name, {1.0f, 0.65f, 0.1f});
    if (name == "road") return road();
    if (name == "windows") return windows();
    if (name == "asphalt")
        return paint(name, 128, 128, [](int x, int y) { return glm::vec4(asphalt(x, y), 1.0f); });
    if (name == "grass")
        return paint(name, 128, 128, [](int x, int y) {
            const float n = hash(x, y, 21) * 0.12f + hash(x / 8, y / 8, 22) * 0.08f;
            return glm::vec4(0.22f + n * 0.5f, 0.42f + n, 0.16f + n * 0.3f, 1.0f);
        });
    if (name == "dirt")
        return paint(name, 128, 128, [](int x, int y) {
            // Packed earth with pebbles in it.
            const float n = hash(x, y, 41) * 0.10f + hash(x / 6, y / 6, 42) * 0.10f;
            // One hash for each 3 by 3 block, so pebbles are small squares, and the high threshold
            // keeps them sparse.
            const bool pebble = hash(x / 3, y / 3, 43) > 0.93f;
            const glm::vec3 earth(0.40f + n, 0.30f + n * 0.8f, 0.20f + n * 0.5f);
            return glm::vec4(pebble ? glm::vec3(0.58f + n, 0.55f + n, 0.50f + n) : earth, 1.0f);
        });
    if (name == "sand")
        return paint(name, 128, 128, [](int x, int y) {
            const float n = hash(x, y, 51) * 0.08f + hash(x / 10, y / 10, 52) * 0.05f;
            return glm::vec4(0.80f + n, 0.70f + n, 0.48f + n * 0.6f, 1.0f);
        });
    if (name == "concrete")
        return paint(name, 128, 128, [](int x, int y) {
            // Darkens every 64th row and column, which draws joints between slabs, two by two in
            // the picture.
            const float n = hash(x, y, 31) * 0.08f + ((x % 64 == 0 || y % 64 == 0) ? -0.15f : 0.0f);
            return glm::vec4(glm::vec3(0.62f + n), 1.0f);
        });
    if (name == "white") return paint(name, 1, 1, [](int, int) { return glm::vec4(1.0f); });
    if (name == "checker")
        return paint(name, 64, 64, [](int x, int y) {
            return ((x / 8 + y / 8) % 2) ? glm::vec4(0.9f, 0.9f, 0.9f, 1.0f) : glm::vec4(0.2f, 0.2f, 0.25f, 1.0f);
        });
    if (name == "ui_disc") return uiShape(name, discDistance);
    if (name == "ui_ring") return uiShape(name, ringDistance);
    if (name == "ui_arrow") return uiShape(name, arrowDistance);
    if (auto picture = DashboardPictures::paint(name)) return picture;
    return MenuPictures::paint(name);
}

NamedAssets<Texture>& textures() {
    static NamedAssets<Texture> assets(build);
    return assets;
}

}  // namespace

const std::vector<std::string>& ProceduralTextures::names() {
    // Joins the local names with those of both picture sets, once. The local ones are written out
    // by hand and must match the names build() tests.
    static const std::vector<std::string> list = [] {
        std::vector<std::string> l{"lamp_red", "lamp_green", "lamp_amber", "road",    "asphalt", "windows", "grass",
                                   "dirt",     "sand",       "concrete",   "white",      "checker",    "ui_disc", "ui_ring", "ui_arrow"};
        l.insert(l.end(), DashboardPictures::names().begin(), DashboardPictures::names().end());
        l.insert(l.end(), MenuPictures::names().begin(), MenuPictures::names().end());
        return l;
    }();
    return list;
}

std::shared_ptr<Texture> ProceduralTextures::make(const std::string& name) { return textures().get(name); }

void ProceduralTextures::install() { textures().provideAs(Texture::kAssetKind); }

// A later make() runs build() again, giving a new texture that is unpainted until read.
void ProceduralTextures::clearCache() { textures().clear(); }

}  // namespace rideout
