#pragma once
// Gives the mesh on its object a colour of its own (and a glow), so a motorcycle's parts can share
// the plain materials and still look like that motorcycle: a tank red, a frame black, a lamp lit.
#include <glm/glm.hpp>

#include "platform/core/Component.hpp"

namespace rideout {

class BikePaint : public Component {
public:
    glm::vec4 colour{1.0f};       ///< RGBA 0..1 the renderer's material is tinted with
    glm::vec3 emission{0.0f};     ///< RGB 0..1 glow added after lighting
    bool lit = true;              ///< false: shown flat in its colour, no shading

    void awake() override;
};

}  // namespace rideout
