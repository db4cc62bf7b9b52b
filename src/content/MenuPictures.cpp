#include "content/MenuPictures.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "content/PixelPainting.hpp"

namespace rideout {
namespace {

using painting::polygonDistance;
using painting::segmentDistance;

/// Colour of a texel from its centre in unit coordinates (u right, v up).
using Painter = std::function<glm::vec4(float u, float v)>;

std::shared_ptr<Texture> paintPixels(const std::string& name, int width, int height, Painter painter) {
    return painting::paintOnFirstRead(name, width, height, [width, height, painter = std::move(painter)](float x, float y) {
        return painter(x / static_cast<float>(width), 1.0f - y / static_cast<float>(height));
    });
}

// One motorcycle in picture units (x 0..16 left to right, front to the right; y 0..9 up).
struct BikeShape {
    float wheel;                       ///< wheel radius
    float wheelbase;                   ///< wheel centre to wheel centre
    std::vector<glm::vec2> body;       ///< tank, seat, tail and fairing as one outline
    std::vector<std::pair<glm::vec2, glm::vec2>> tubes;  ///< fork, swing arm, exhaust, bars
    float tube;                        ///< half thickness of the tubes
};

BikeShape bikeShape(int which) {
    const float r = which == 2 ? 2.15f : 2.3f;
    const float rear = 3.0f, front = which == 2 ? 13.4f : 12.6f;
    BikeShape s{r, front - rear, {}, {}, 0.28f};
    const glm::vec2 rc(rear, r + 0.3f), fc(front, r + 0.3f);
    switch (which) {
        case 0:  // commuter: upright, a small tank, a long flat seat
            s.body = {{2.2f, 5.0f}, {4.0f, 5.4f}, {7.4f, 5.5f}, {8.2f, 6.4f}, {10.0f, 6.5f}, {10.6f, 5.2f},
                      {9.4f, 3.6f}, {6.4f, 3.0f}, {4.6f, 4.2f}};
            s.tubes = {{fc, {10.8f, 7.3f}}, {{10.4f, 7.6f}, {11.6f, 7.9f}}, {rc, {6.6f, 3.6f}}, {{4.0f, 2.7f}, {7.6f, 2.9f}}};
            break;
        case 1:  // naked roadster: a big tank, a short tail, bars up high
            s.body = {{1.8f, 5.9f}, {4.6f, 5.6f}, {6.2f, 5.9f}, {7.2f, 7.1f}, {9.8f, 7.2f}, {10.7f, 6.0f},
                      {9.8f, 3.4f}, {7.0f, 2.8f}, {5.0f, 4.4f}};
            s.tubes = {{fc, {10.9f, 7.8f}}, {{10.2f, 8.3f}, {11.7f, 8.1f}}, {rc, {6.8f, 3.5f}}, {{3.4f, 3.4f}, {6.4f, 3.0f}}};
            break;
        case 3:  // sports bike: the fairing down to the wheels, a high tail, clip-ons
            s.body = {{1.6f, 6.4f}, {4.4f, 5.7f}, {6.6f, 5.9f}, {7.8f, 6.9f}, {10.2f, 7.0f}, {12.2f, 6.2f},
                      {12.6f, 5.0f}, {11.4f, 3.2f}, {8.2f, 2.5f}, {5.4f, 3.6f}};
            s.tubes = {{fc, {11.0f, 6.8f}}, {rc, {6.8f, 3.4f}}, {{3.0f, 4.6f}, {5.8f, 3.7f}}};
            break;
        default:  // cruiser: low and long, the seat deep behind a teardrop tank, a raked fork
            s.body = {{1.6f, 4.6f}, {3.2f, 4.8f}, {5.2f, 4.0f}, {6.6f, 4.3f}, {7.4f, 5.6f}, {9.8f, 5.8f},
                      {10.6f, 4.6f}, {9.2f, 2.8f}, {6.0f, 2.5f}, {4.4f, 3.2f}};
            s.tubes = {{fc, {10.6f, 7.4f}}, {{9.6f, 8.2f}, {10.8f, 7.6f}}, {rc, {5.8f, 3.0f}}, {{2.6f, 2.4f}, {7.2f, 2.5f}}};
            break;
    }
    return s;
}

// 0 outside, 1 inside, a texel of smooth edge; `unitsPerTexel` turns distances into texels.
float cover(float signedDistance, float unitsPerTexel) {
    return std::clamp(0.5f - signedDistance / unitsPerTexel, 0.0f, 1.0f);
}

std::shared_ptr<Texture> bike(const std::string& name, int which) {
    const BikeShape s = bikeShape(which);
    constexpr int kW = 256, kH = 144;
    const float unitsPerTexel = 16.0f / kW;
    const float rear = 3.0f, front = rear + s.wheelbase;
    return paintPixels(name, kW, kH, [=](float u, float v) {
        const glm::vec2 p(u * 16.0f, v * 9.0f);
        float d = polygonDistance(p, s.body);
        for (const auto& [a, b] : s.tubes) d = std::min(d, segmentDistance(p, a, b) - s.tube);
        for (float cx : {rear, front}) {
            const float r = glm::length(p - glm::vec2(cx, s.wheel + 0.3f));
            d = std::min(d, std::max(r - s.wheel, s.wheel * 0.62f - r));    // tyre
            d = std::min(d, r - s.wheel * 0.22f);                            // hub
            const glm::vec2 q = p - glm::vec2(cx, s.wheel + 0.3f);
            for (int k = 0; k < 3; ++k) {                                     // spokes
                const float a = static_cast<float>(k) * 1.0472f;
                const glm::vec2 dir(std::cos(a), std::sin(a));
                d = std::min(d, std::max(std::fabs(q.x * dir.y - q.y * dir.x) - 0.09f, r - s.wheel * 0.64f));
            }
        }
        // A soft shadow under the wheels grounds the picture.
        const float shadow = std::exp(-std::pow((p.y - 0.22f) / 0.16f, 2.0f)) *
                             std::clamp(1.0f - std::fabs(p.x - (rear + front) * 0.5f) / 7.5f, 0.0f, 1.0f) * 0.35f;
        const float a = cover(d, unitsPerTexel);
        return glm::vec4(glm::vec3(a), std::max(a, shadow));
    });
}

std::shared_ptr<Texture> map(const std::string& name, int which) {
    constexpr int kW = 256, kH = 160;
    const int avenues = which == 0 ? 5 : 3, streets = which == 0 ? 4 : 3;
    const glm::vec3 road(0.30f, 0.31f, 0.34f), block = which == 0 ? glm::vec3(0.62f, 0.56f, 0.48f) : glm::vec3(0.66f, 0.6f, 0.46f);
    const glm::vec3 roof = which == 0 ? glm::vec3(0.78f, 0.44f, 0.32f) : glm::vec3(0.72f, 0.36f, 0.26f);
    const glm::vec3 ground = which == 0 ? glm::vec3(0.24f, 0.44f, 0.62f) : glm::vec3(0.36f, 0.55f, 0.28f);
    return paintPixels(name, kW, kH, [=](float u, float v) {
        // The grid fills the middle; the harbour city has water along its south edge, the town fields.
        const float gx0 = 0.12f, gx1 = 0.88f, gy0 = which == 0 ? 0.26f : 0.16f, gy1 = 0.86f;
        glm::vec3 c = ground;
        if (which == 0 && v > 0.2f) c = glm::vec3(0.36f, 0.5f, 0.34f);
        if (which == 1) c *= 0.9f + 0.1f * std::sin(u * 70.0f) * std::sin(v * 50.0f);
        if (u >= gx0 - 0.04f && u <= gx1 + 0.04f && v >= gy0 - 0.04f && v <= gy1 + 0.04f) c = block;
        const float cellX = (gx1 - gx0) / static_cast<float>(avenues - 1), cellY = (gy1 - gy0) / static_cast<float>(streets - 1);
        const float fx = (u - gx0) / cellX, fy = (v - gy0) / cellY;
        const bool inGrid = u >= gx0 - 0.04f && u <= gx1 + 0.04f && v >= gy0 - 0.04f && v <= gy1 + 0.04f;
        if (inGrid) {
            const float lx = fx - std::round(fx), ly = fy - std::round(fy);
            const float halfRoad = 0.09f;
            const bool onAvenue = std::fabs(lx) * cellX < halfRoad * cellX && fy > -0.3f && fy < streets - 0.7f;
            const bool onStreet = std::fabs(ly) * cellY < halfRoad * cellX && fx > -0.3f && fx < avenues - 0.7f;
            if (!onAvenue && !onStreet) {
                // Buildings: a roof inset in each block, shade varying block by block.
                const float shade = 0.85f + 0.15f * std::fabs(std::sin(std::floor(fx) * 12.9f + std::floor(fy) * 78.2f));
                if (std::fabs(lx) > 0.2f && std::fabs(ly) > 0.2f) c = roof * shade;
            } else {
                c = road;
                if ((onAvenue && std::fabs(lx) * cellX < 0.004f) || (onStreet && std::fabs(ly) * cellY < 0.004f))
                    c = glm::vec3(0.85f, 0.8f, 0.5f);
            }
        }
        return glm::vec4(c, 1.0f);
    });
}

std::shared_ptr<Texture> backdrop(const std::string& name) {
    constexpr int kW = 512, kH = 288;
    return paintPixels(name, kW, kH, [](float u, float v) {
        // Dusk: deep blue above, a warm band at the horizon.
        const glm::vec3 top(0.05f, 0.07f, 0.14f), mid(0.2f, 0.12f, 0.2f), low(0.85f, 0.42f, 0.16f);
        glm::vec3 c = v > 0.45f ? glm::mix(mid, top, (v - 0.45f) / 0.55f) : glm::mix(low, mid, std::clamp((v - 0.18f) / 0.27f, 0.0f, 1.0f));
        // A skyline of towers in three depths, the nearest darkest.
        for (int layer = 0; layer < 3; ++layer) {
            const float width = 0.035f + 0.015f * static_cast<float>(layer);
            const float cell = std::floor(u / width);
            const float h = 0.1f + 0.04f * static_cast<float>(2 - layer) +
                            0.09f * std::fabs(std::sin(cell * (3.1f + static_cast<float>(layer)) + static_cast<float>(layer) * 1.7f));
            if (v < h) {
                c = glm::mix(glm::vec3(0.1f, 0.07f, 0.12f), glm::vec3(0.02f, 0.02f, 0.04f), static_cast<float>(layer) / 2.0f);
                // Lit windows on the nearer towers.
                const float wx = std::fmod(u, width / 3.0f) / (width / 3.0f), wy = std::fmod(v, 0.018f) / 0.018f;
                const float lit = std::sin(cell * 91.7f + std::floor(u / (width / 3.0f)) * 13.1f + std::floor(v / 0.018f) * 37.3f);
                if (layer > 0 && wx > 0.3f && wx < 0.7f && wy > 0.45f && lit > 0.8f) c = glm::vec3(0.9f, 0.7f, 0.35f) * 0.55f;
            }
        }
        return glm::vec4(c, 1.0f);
    });
}

}  // namespace

const std::vector<std::string>& MenuPictures::names() {
    static const std::vector<std::string> list{"ui_bike0", "ui_bike1", "ui_bike2", "ui_bike3",
                                               "ui_map0",  "ui_map1",  "ui_backdrop"};
    return list;
}

std::shared_ptr<Texture> MenuPictures::paint(const std::string& name) {
    for (int i = 0; i < 4; ++i)
        if (name == "ui_bike" + std::to_string(i)) return bike(name, i);
    if (name == "ui_map0") return map(name, 0);
    if (name == "ui_map1") return map(name, 1);
    if (name == "ui_backdrop") return backdrop(name);
    return nullptr;
}

}  // namespace rideout
