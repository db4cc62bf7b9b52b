#pragma once
// Dresses the rider built from the shared skeleton: a capsule of the suit's colour on every body
// the ragdoll has, a helmet with a visor on the head and boots on the feet. The pieces ride on the
// bones, so they follow the seated pose, the lean and the fall alike.
#include <glm/glm.hpp>

#include "platform/core/Component.hpp"

namespace rideout {

class RiderLook : public Component {
public:
    glm::vec4 suit{0.12f, 0.12f, 0.14f, 1.0f};    ///< RGBA 0..1 of the suit
    glm::vec4 helmet{0.9f, 0.9f, 0.9f, 1.0f};     ///< RGBA 0..1 of the helmet
    glm::vec4 boots{0.08f, 0.08f, 0.08f, 1.0f};   ///< RGBA 0..1 of the boots and the visor

    /// After every awake: the skeleton exists by then, whichever component built it.
    void start() override;

private:
    bool dressed_ = false;
};

}  // namespace rideout
