#pragma once
// A line (or lines, split at '\n') of DejaVu Sans in the widget's rectangle.
#include <glm/glm.hpp>
#include <string>

#include "platform/core/Component.hpp"

namespace rideout {

enum class TextAlign { TopLeft, Top, TopRight, Left, Centre, Right, BottomLeft, Bottom, BottomRight };

class Text : public Component {
public:
    std::string text;                ///< what is shown
    int fontSize = 14;               ///< canvas units from baseline to baseline
    glm::vec4 colour{1.0f};          ///< RGBA 0..1
    TextAlign alignment = TextAlign::TopLeft;  ///< where in the rectangle the text sits
    bool bold = false;               ///< drawn with the bold face

    /// Horizontal (0 left, 0.5 centre, 1 right) and vertical (0 top, 1 bottom) placement.
    glm::vec2 alignmentFractions() const;
};

}  // namespace rideout
