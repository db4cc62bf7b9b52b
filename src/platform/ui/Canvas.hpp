#pragma once
// The root of a tree of widgets. Layout happens in a reference resolution (1920 × 1080) that is
// scaled to the screen: the scale blends matching the width and matching the height (`matchHeight`
// 0 = width, 1 = height) in log space, so a wider screen shows more canvas at the sides. Canvas
// units have their origin at the lower-left corner with y up; screen pixels at the top-left, y down.
#include <glm/glm.hpp>

#include "platform/core/Component.hpp"

namespace rideout {

class Canvas : public Component {
public:
    glm::vec2 referenceSize{1920.0f, 1080.0f};  ///< canvas units the layout is authored in
    float matchHeight = 0.5f;                   ///< 0..1: 0 keeps the width, 1 the height
    int sortOrder = 0;                          ///< canvases draw and hit-test in this order, higher on top

    /// Screen pixels per canvas unit.
    float scaleFactor() const;
    /// The whole screen in canvas units.
    glm::vec2 size() const;
    glm::vec2 screenToCanvas(const glm::vec2& screenPixels) const;
    glm::vec2 canvasToScreen(const glm::vec2& canvasPoint) const;
};

}  // namespace rideout
