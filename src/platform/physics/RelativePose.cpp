#include "platform/physics/RelativePose.hpp"

#include "platform/core/Transform.hpp"

namespace rideout {

RelativePose RelativePose::of(const Transform& t, const Transform* ancestor) {
    RelativePose pose;
    for (const Transform* x = &t; x && x != ancestor; x = x->parent()) {
        // parent ∘ pose
        pose.position = x->localPosition() + x->localRotation() * (x->localScale() * pose.position);
        pose.rotation = x->localRotation() * pose.rotation;
        pose.scale = x->localScale() * pose.scale;
    }
    return pose;
}

}  // namespace rideout
