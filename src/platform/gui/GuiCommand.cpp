#include "platform/gui/GuiCommand.hpp"

#include <cmath>

namespace rideout {

bool GuiCommand::hits(const glm::vec2& screenPixels) const {
    // Taken back through the rotation, so a turned button is hit where it is drawn.
    if (std::abs(glm::determinant(matrix)) < 1e-12f) return false;
    const glm::vec2 p = glm::vec2(glm::inverse(matrix) * glm::vec3(screenPixels, 1.0f));
    return rect.contains(p) && clip.contains(p);
}

bool GuiCommand::covers(const Rect& area) const {
    const auto spans = [&](const Rect& r) {
        return r.x <= area.x && r.y <= area.y && r.x + r.width >= area.x + area.width &&
               r.y + r.height >= area.y + area.height;
    };
    return matrix == glm::mat3(1.0f) && spans(rect) && spans(clip);
}

bool GuiCommand::catchesPointer() const {
    if (kind == Kind::Button) return true;
    return texture && colour.a > 0.0f;
}

}  // namespace rideout
