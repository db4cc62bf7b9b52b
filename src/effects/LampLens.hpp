#pragma once
// The lens of a lamp: the mesh on its object glows `glow` while the `Light` on the same object is
// switched on and shines, and goes dark with it. Point lights only glow and light surfaces at the
// higher quality levels; the lens shows a lamp's state at every level.
#include <glm/glm.hpp>

#include "platform/core/Component.hpp"

namespace rideout {

class LampLens : public Component {
public:
    glm::vec3 glow{1.0f};  ///< RGB 0..1 added to the lens while its lamp is on

    void update() override;

private:
    int shown_ = -1;  ///< what the lens last showed: -1 not yet, 0 dark, 1 lit
};

}  // namespace rideout
