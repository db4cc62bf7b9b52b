#include "platform/ui/Text.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

RIDEOUT_ENUM(TextAlign, {{"TopLeft", 0}, {"Top", 1}, {"TopRight", 2}, {"Left", 3}, {"Centre", 4}, {"Right", 5},
                         {"BottomLeft", 6}, {"Bottom", 7}, {"BottomRight", 8}})

RIDEOUT_COMPONENT(Text, {
    t.field("text", &Text::text);
    t.field("fontSize", &Text::fontSize);
    t.field("colour", &Text::colour);
    t.field("alignment", &Text::alignment);
    t.field("bold", &Text::bold);
})

glm::vec2 Text::alignmentFractions() const {
    const int i = static_cast<int>(alignment);
    return {static_cast<float>(i % 3) * 0.5f, static_cast<float>(i / 3) * 0.5f};
}

}  // namespace rideout
