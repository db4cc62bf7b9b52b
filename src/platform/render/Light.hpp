#pragma once
// A light at its object: the sun (directional, along the object's forward), a point light, or a
// spot along the forward axis.
#include <glm/glm.hpp>

#include "platform/core/Component.hpp"

namespace rideout {

class Light : public Component {
public:
    enum class Kind { Directional, Point, Spot };

    Kind kind = Kind::Point;       ///< how it spreads
    float intensity = 1.0f;        ///< multiplier of the colour; 0 is off
    glm::vec4 colour{1.0f};        ///< RGBA 0..1 (alpha unused)
    float range = 10.0f;           ///< metres a point or spot light reaches
    float spotAngle = 30.0f;       ///< degrees, full cone of a spot
};

}  // namespace rideout
