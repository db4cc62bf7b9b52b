#pragma once
// One thing drawn by an immediate-mode GUI pass, in screen pixels (y down). The desktop draws
// `rect` through `matrix` (rotation about a pivot, already in screen pixels) clipped to `clip`.
// Buttons and pictures catch the pointer where they are drawn; texts let it through.
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "platform/render/Texture.hpp"
#include "platform/ui/Rect.hpp"

namespace rideout {

struct GuiCommand {
    enum class Kind { Label, Texture, Button };

    Kind kind = Kind::Label;
    Rect rect;                          ///< screen pixels, top-left origin, group offsets applied
    glm::mat3 matrix{1.0f};             ///< screen pixels to screen pixels, applied to the rect's points
    Rect clip;                          ///< screen pixels; the innermost group's rectangle
    glm::vec4 colour{1.0f};             ///< RGBA 0..1 in force when drawn
    std::string text;                   ///< label or button caption (empty for a texture)
    std::shared_ptr<Texture> texture;   ///< image label or drawn texture
    int fontSize = 14;                  ///< pixels, from the skin in force
    bool pressed = false;               ///< a button that reported a press in this pass
    int button = -1;                    ///< a button's place among the pass's buttons, as they were made

    /// Whether a screen point falls on it as drawn: inside its rectangle through the rotation and
    /// inside its clip.
    bool hits(const glm::vec2& screenPixels) const;
    /// Whether it is drawn over all of `area` (screen pixels): unturned, unclipped there.
    bool covers(const Rect& area) const;
    /// Whether it keeps a press from what lies beneath: a button, or a picture that shows.
    bool catchesPointer() const;
};

}  // namespace rideout
