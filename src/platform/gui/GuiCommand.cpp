#include "platform/gui/GuiCommand.hpp"

#include <cmath>

namespace rideout {

bool GuiCommand::hits(const glm::vec2& screenPixels) const {
    // Taken back through the rotation, so a turned button is hit where it is drawn.
    if (std::abs(glm::determinant(matrix)) < 1e-12f) return false;
    const glm::vec2 p = glm::vec2(glm::inverse(matrix) * glm::vec3(screenPixels, 1.0f));
    return rect.contains(p) && clip.contains(p);
}

bool GuiCommand::catchesPointer() const {
    if (kind == Kind::Button) return true;
    return texture && colour.a > 0.0f;
}

}  // namespace rideout
