#pragma once
// A part that keeps pointing along an offset from a sibling part: a mudguard or chain guard that
// follows the swing arm. Both objects share a parent, so their local positions are in one space.
#include <glm/glm.hpp>

#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"

namespace rideout {

class RearLookAt : public Component {
public:
    Ref<Transform> target;  ///< the sibling part looked away from
    glm::vec3 position{0.0f};  ///< offset added to the direction, in the parent's space

    void update() override;
};

}  // namespace rideout
