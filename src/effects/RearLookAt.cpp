#include "effects/RearLookAt.hpp"

#include "platform/core/Reflection.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/core/Transform.hpp"
#include "platform/math/Euler.hpp"

namespace rideout {

void registerRearLookAtTypes(TypeRegistry& types) {
    types.component<RearLookAt>("RearLookAt", [](auto& t) { t.fields(RIDEOUT_FIELDS(target, position)); });
}

void RearLookAt::update() {
    const Transform* other = target.get();
    if (!other) return;
    const glm::vec3 direction = transform().localPosition() - other->localPosition() + position;
    // Where the two coincide there is no direction to look along: keep the last rotation.
    if (glm::dot(direction, direction) < 1e-12f) return;
    transform().setLocalRotation(math::lookRotation(direction, glm::vec3(0.0f, 1.0f, 0.0f)));
}

}  // namespace rideout
