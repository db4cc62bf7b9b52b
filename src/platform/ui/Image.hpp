#pragma once
// A texture (or a plain colour when none) stretched over the widget's rectangle.
#include <glm/glm.hpp>
#include <memory>

#include "platform/core/Component.hpp"
#include "platform/render/Texture.hpp"
#include "platform/ui/Rect.hpp"

namespace rideout {

class Image : public Component {
public:
    std::shared_ptr<Texture> texture;        ///< none: a filled rectangle of the colour
    glm::vec4 colour{1.0f};                  ///< RGBA 0..1, multiplies the texture
    Rect uv{0.0f, 0.0f, 1.0f, 1.0f};         ///< part of the texture shown, 0..1 (origin top-left)
};

}  // namespace rideout
