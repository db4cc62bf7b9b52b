#pragma once
// What the pictures painted in code share: a texture painted texel by texel the first time
// something reads its pixels (a headless ride never does), and the distances their shapes are
// drawn from.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/Texture.hpp"

namespace rideout::painting {

/// Colour of a texel from its centre in pixels (x right, y down).
using Painter = std::function<glm::vec4(float x, float y)>;

/// A `width` × `height` picture named `name`, painted by `painter` (colours clamped to 0..1) when
/// its pixels are first read.
std::shared_ptr<Texture> paintOnFirstRead(const std::string& name, int width, int height, Painter painter);

/// Distance from `p` to the segment from `a` to `b`.
float segmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b);
/// Signed distance from `p` to a polygon's outline, negative inside (even-odd rule, so a concave
/// outline is fine).
float polygonDistance(glm::vec2 p, const std::vector<glm::vec2>& poly);

}  // namespace rideout::painting
