/*
 * Registers Text and turns its alignment into placement fractions.
 */
#include "platform/ui/Text.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

void registerTextTypes(TypeRegistry& types) {
    // The order runs row by row, three to a row, and alignmentFractions depends on it.
    types.enumeration<TextAlign>({{"TopLeft", 0}, {"Top", 1}, {"TopRight", 2}, {"Left", 3}, {"Centre", 4},
                                  {"Right", 5}, {"BottomLeft", 6}, {"Bottom", 7}, {"BottomRight", 8}});
    types.component<Text>("Text", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(text, fontSize, colour, alignment, bold));
    });
}

glm::vec2 Text::alignmentFractions() const {
    // Right is 5: column 5 % 3 = 2 gives 1.0, row 5 / 3 = 1 gives 0.5.
    const int i = static_cast<int>(alignment);
    return {static_cast<float>(i % 3) * 0.5f, static_cast<float>(i / 3) * 0.5f};
}

}  // namespace rideout
