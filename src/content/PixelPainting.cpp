/*
 * Runs a colour function over a pixel grid into RGBA bytes, and measures how far points lie from
 * shapes. The texture receives a closure that owns its size and painter, so the caller's copies
 * may be gone by the time it paints.
 */
#include "content/PixelPainting.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace rideout::painting {

std::shared_ptr<Texture> paintOnFirstRead(const std::string& name, int width, int height, Painter painter) {
    return std::make_shared<Texture>(name, width, height, [width, height, painter = std::move(painter)] {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const glm::vec4 c = glm::clamp(painter(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), 0.0f, 1.0f);
                std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
                // The clamp above keeps the product within a byte: 0.5 becomes 127.5 and rounds to
                // 128.
                for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(std::lround(c[k] * 255.0f));
            }
        return pixels;
    });
}

float segmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    const glm::vec2 ab = b - a;
    // The floor avoids 0/0 when a equals b; t is then 0 and the distance runs to a.
    const float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-9f), 0.0f, 1.0f);
    return glm::length(p - (a + ab * t));
}

float polygonDistance(glm::vec2 p, const std::vector<glm::vec2>& poly) {
    float d = 1e9f;
    bool inside = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        d = std::min(d, segmentDistance(p, poly[j], poly[i]));
        // Only edges straddling p's height pass, so the division below never meets a zero height.
        if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
            p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
            inside = !inside;
    }
    return inside ? -d : d;
}

}  // namespace rideout::painting
