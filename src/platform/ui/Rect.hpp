#pragma once
// A rectangle by its lower-left corner and size. Widgets use it in canvas units (y up); the
// immediate-mode GUI in screen pixels (y down, x and y its top-left corner).
#include <glm/glm.hpp>

namespace rideout {

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    glm::vec2 position() const { return {x, y}; }
    glm::vec2 size() const { return {width, height}; }
    glm::vec2 centre() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool contains(const glm::vec2& p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    bool operator==(const Rect&) const = default;
};

}  // namespace rideout
