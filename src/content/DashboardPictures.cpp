/*
 * Paints the tachometer dial, its needle, the boost bar's frame and its fill, texel by texel. Each
 * painter hands paintOnFirstRead a function from a position in picture pixels, y down, to a colour
 * with alpha. Shapes are signed distances in pixels, which cover turns into an edge one pixel
 * wide. The dial, needle and frame start from a base colour and lay shapes on with over, back to
 * front, so the order of those calls decides what hides what. DashboardPictures::paint picks the
 * painter by name.
 */
#include "content/DashboardPictures.hpp"

#include <algorithm>
#include <cmath>

#include "content/PixelPainting.hpp"

namespace rideout {
namespace {

using painting::paintOnFirstRead;
using painting::polygonDistance;
using painting::segmentDistance;

/// Share of a pixel covered by a shape, from the signed distance in pixels (positive inside).
float cover(float distance) { return std::clamp(distance + 0.5f, 0.0f, 1.0f); }

// Signed distance to a rectangle with rounded corners (positive inside).
float roundedBox(glm::vec2 p, glm::vec2 min, glm::vec2 max, float radius) {
    // The half size gives up the radius, which line by line is added back as the rounding. The
    // boost plate, 148 by 50 with radius 10, has centre (74, 25) and half (64, 15).
    const glm::vec2 centre = (min + max) * 0.5f, half = (max - min) * 0.5f - glm::vec2(radius);
    const glm::vec2 q = glm::abs(p - centre) - half;
    // The first term counts outside the shrunken box, the second inside it. On the boost plate the
    // point (74, 2) has q = (-64, 8), so 8 + 0 - 10 = -2, returned as 2 pixels inside.
    const float outside = glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
    return -outside;
}

/// Lays `colour` over `base` by `coverage`, keeping the more opaque of the two alphas.
glm::vec4 over(const glm::vec4& base, const glm::vec3& colour, float coverage) {
    // The colours are mixed without regard to the base's alpha, so even a fully clear base tints a
    // soft edge and needs a fitting colour of its own.
    return {glm::mix(glm::vec3(base), colour, coverage), std::max(base.a, coverage)};
}

// A seven-segment figure 0..9 centred on `centre`, `height` tall, strokes `stroke` wide: the signed
// distance to its lit segments.
float figureDistance(glm::vec2 p, int figure, glm::vec2 centre, float height, float stroke) {
    // Segments a (top), b (upper right), c (lower right), d (bottom), e (lower left), f (upper left), g.
    static const int kLit[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};
    const float w = height * 0.28f, h = height * 0.5f;
    // Picture y runs down, so the top corners take minus h and the bottom ones plus h.
    const glm::vec2 tl = centre + glm::vec2(-w, -h), tr = centre + glm::vec2(w, -h);
    const glm::vec2 ml = centre + glm::vec2(-w, 0.0f), mr = centre + glm::vec2(w, 0.0f);
    const glm::vec2 bl = centre + glm::vec2(-w, h), br = centre + glm::vec2(w, h);
    const std::pair<glm::vec2, glm::vec2> segments[7] = {{tl, tr}, {tr, mr}, {mr, br}, {bl, br},
                                                         {ml, bl}, {tl, ml}, {ml, mr}};
    float d = 1e9f;
    for (int s = 0; s < 7; ++s)
        if (kLit[figure] & (1 << s)) d = std::min(d, segmentDistance(p, segments[s].first, segments[s].second));
    // d is measured to the nearest lit centre line, so strokes reach half their width beyond the
    // figure's nominal height and width.
    return stroke * 0.5f - d;
}

constexpr float kPi = 3.14159265f;

/// Degrees anticlockwise from straight up at which the dial shows `rpm`.
float dialAngle(float rpm) { return 175.0f - rpm / 20.0f; }

std::shared_ptr<Texture> dial() {
    constexpr int kSize = 256;
    return paintOnFirstRead("ui_tacho_dial", kSize, kSize, [](float x, float y) {
        const glm::vec2 centre(kSize / 2.0f);
        const glm::vec2 p(x, y);
        const glm::vec2 d = p - centre;
        const float r = glm::length(d);
        const float outer = kSize * 0.49f;
        const glm::vec3 rim(0.78f, 0.80f, 0.85f);
        // Outside the disc the texels keep the rim's colour, so filtering blends the edge toward it.
        const float face = r / outer;
        glm::vec4 c(glm::mix(glm::vec3(0.10f, 0.11f, 0.14f), glm::vec3(0.03f, 0.035f, 0.05f), face), 0.86f * cover(outer - r));
        // Past the disc's edge face exceeds 1 and the mix above overshoots its second colour; only
        // the colour is replaced here, the alpha stays.
        if (r > outer - 1.0f) c = glm::vec4(rim, c.a);
        // The rim covers radii from about 118.3 to 125.4 pixels. Since over keeps the larger
        // alpha, it comes out opaque although the face stops at 0.86.
        c = over(c, rim, cover(std::min(outer - r, r - kSize * 0.462f)));

        // Screen y is down: straight up is −y, anticlockwise turns toward −x.
        const float angle = std::atan2(-d.x, -d.y) * 180.0f / kPi;
        const float rpm = (175.0f - angle) * 20.0f;  // beyond 0..5300 lies the unmarked quarter
        const float arcIn = kSize * 0.405f, arcOut = kSize * 0.445f;
        // The window is 100 rpm, or 5 degrees, wider at both ends than the band of 4500 to 5300,
        // which leaves room for the soft ends.
        if (rpm >= 4400.0f && rpm <= 5400.0f) {
            // 20 rpm make one degree, and radians times r give pixels along the arc. At r = 110 a
            // texel at 4520 rpm lies 1 degree, about 1.9 pixels, inside the band.
            const float along = std::min(rpm - 4500.0f, 5300.0f - rpm) / 20.0f * kPi / 180.0f * r;
            c = over(c, {0.92f, 0.12f, 0.08f}, cover(std::min({along, r - arcIn, arcOut - r})));
        }
        if (rpm > -500.0f && rpm < 5500.0f) {
            // Only the nearest tick is tested for a texel. The clamp makes 5000 the last one: 5400
            // rpm rounds to 11 and is held at 10.
            const int k = std::clamp(static_cast<int>(std::lround(rpm / 500.0f)), 0, 10);
            const bool major = k % 2 == 0;
            float off = angle - dialAngle(k * 500.0f);
            // Brings the difference into -180..180 whichever way round it was taken: 3 becomes
            // 543, then 183, then 3 again.
            off = std::fmod(off + 540.0f, 360.0f) - 180.0f;
            const float across = std::abs(off) * kPi / 180.0f * r;
            const float inner = kSize * (major ? 0.36f : 0.39f);
            const float half = major ? 2.8f : 1.5f;
            c = over(c, glm::vec3(0.95f), cover(std::min({half - across, r - inner, arcOut - r})));
        }
        for (int k = 0; k <= 5; ++k) {
            const float a = dialAngle(k * 1000.0f) * kPi / 180.0f;
            // For k = 0 the angle is 175 degrees, which puts the figure about 6.7 pixels left of
            // the centre and 76.5 below it.
            const glm::vec2 at = centre + glm::vec2(-std::sin(a), -std::cos(a)) * (kSize * 0.30f);
            c = over(c, glm::vec3(0.95f), cover(figureDistance(p, k, at, kSize * 0.085f, 3.2f)));
        }
        return c;
    });
}

std::shared_ptr<Texture> needle() {
    constexpr int kSize = 256;
    return paintOnFirstRead("ui_tacho_needle", kSize, kSize, [](float x, float y) {
        const float m = kSize / 2.0f;
        const glm::vec2 p(x, y);
        // The tip lies about 107.5 pixels above the centre, within the ring of ticks, and the tail
        // ends about 20.5 below it, just past the hub's radius of 15.4.
        const std::vector<glm::vec2> blade = {{m - 5.0f, m},         {m - 1.0f, kSize * 0.08f}, {m + 1.0f, kSize * 0.08f},
                                              {m + 5.0f, m},         {m + 3.0f, kSize * 0.58f}, {m - 3.0f, kSize * 0.58f}};
        const glm::vec3 red(1.0f, 0.32f, 0.08f);
        glm::vec4 c(red, cover(-polygonDistance(p, blade)));
        const float r = glm::length(p - glm::vec2(m));
        const float hub = kSize * 0.06f;
        c = over(c, glm::vec3(0.72f, 0.74f, 0.78f), cover(hub - r));
        // Laid over the lighter disc, this leaves a ring 3 pixels wide.
        c = over(c, glm::vec3(0.12f, 0.13f, 0.15f), cover(hub - 3.0f - r));
        return c;
    });
}

std::shared_ptr<Texture> boostFrame() {
    return paintOnFirstRead("ui_boost_frame", 148, 50, [](float x, float y) {
        const glm::vec2 p(x, y);
        const glm::vec3 edge(0.70f, 0.74f, 0.80f);
        const float plate = roundedBox(p, {0.0f, 0.0f}, {148.0f, 50.0f}, 10.0f);
        glm::vec4 c(edge, cover(plate));
        // Pulling the distance in by 2 leaves a light border 2 pixels wide around the dark plate.
        c = over(c, {0.06f, 0.08f, 0.11f}, cover(plate - 2.0f));
        const float slot = roundedBox(p, {36.0f, 21.0f}, {136.0f, 46.0f}, 3.0f);
        // Pushing the distance out by 1 leaves a grey lip around the slot once the dark inside is
        // laid on next.
        c = over(c, glm::vec3(0.5f), cover(slot + 1.0f));
        c = over(c, {0.01f, 0.02f, 0.03f}, cover(slot));
        const std::vector<glm::vec2> bolt = {{24.0f, 6.0f}, {10.0f, 27.0f}, {18.0f, 27.0f},
                                             {14.0f, 44.0f}, {29.0f, 20.0f}, {20.0f, 20.0f}};
        return over(c, {0.35f, 0.78f, 1.0f}, cover(-polygonDistance(p, bolt)));
    });
}

std::shared_ptr<Texture> boostFill() {
    return paintOnFirstRead("ui_boost_fill", 64, 32, [](float, float y) {
        const float t = y / 32.0f;  // 0 at the top
        // The square root brings the darker blue in early: at y = 8, a quarter down, the mix is
        // already half way. x plays no part, so stretching the fill sideways does not change its
        // look.
        glm::vec3 c = glm::mix(glm::vec3(0.62f, 0.92f, 1.0f), glm::vec3(0.08f, 0.38f, 0.95f), std::sqrt(t));
        if (y < 2.0f || y > 30.0f) c *= 0.7f;
        return glm::vec4(c, 1.0f);
    });
}

}  // namespace

const std::vector<std::string>& DashboardPictures::names() {
    static const std::vector<std::string> list{"ui_tacho_dial", "ui_tacho_needle", "ui_boost_frame", "ui_boost_fill"};
    return list;
}

// The names are spelled out here, in names() and in the painters, so a new or renamed picture has
// to be entered in each place.
std::shared_ptr<Texture> DashboardPictures::paint(const std::string& name) {
    if (name == "ui_tacho_dial") return dial();
    if (name == "ui_tacho_needle") return needle();
    if (name == "ui_boost_frame") return boostFrame();
    if (name == "ui_boost_fill") return boostFill();
    return nullptr;
}

}  // namespace rideout
