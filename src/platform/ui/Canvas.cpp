/*
 * Converts between screen pixels and canvas units. The conversions share scaleFactor(), the pixels
 * in one canvas unit, worked out from the current screen at each call, so a resized window needs
 * no update here. Points also have y flipped about the screen's height.
 */
#include "platform/ui/Canvas.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {

void registerCanvasTypes(TypeRegistry& types) {
    types.component<Canvas>("Canvas", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(referenceSize, matchHeight, sortOrder));
    });
}

float Canvas::scaleFactor() const {
    const Screen& s = engine().screen();
    // A missing size would mean a division by zero or the logarithm of zero, so the scale falls
    // back to 1.
    if (referenceSize.x <= 0.0f || referenceSize.y <= 0.0f || s.width <= 0 || s.height <= 0) return 1.0f;
    const float m = std::clamp(matchHeight, 0.0f, 1.0f);
    const float byWidth = std::log2(static_cast<float>(s.width) / referenceSize.x);
    const float byHeight = std::log2(static_cast<float>(s.height) / referenceSize.y);
    // Blending logarithms treats doubling and halving alike. A screen twice the reference width
    // and equal in height gives 1 and 0; at matchHeight 0.5 the scale is 2^0.5, about 1.41.
    return std::exp2(byWidth + (byHeight - byWidth) * m);
}

glm::vec2 Canvas::size() const {
    const Screen& s = engine().screen();
    return glm::vec2(static_cast<float>(s.width), static_cast<float>(s.height)) / scaleFactor();
}

glm::vec2 Canvas::screenToCanvas(const glm::vec2& p) const {
    const float k = scaleFactor();
    return {p.x / k, (static_cast<float>(engine().screen().height) - p.y) / k};
}

glm::vec2 Canvas::canvasToScreen(const glm::vec2& p) const {
    const float k = scaleFactor();
    return {p.x * k, static_cast<float>(engine().screen().height) - p.y * k};
}

}  // namespace rideout
