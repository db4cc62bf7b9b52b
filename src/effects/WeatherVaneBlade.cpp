/*
 * Turns the object by a cached quaternion on every update.
 */
#include "effects/WeatherVaneBlade.hpp"

#include <glm/glm.hpp>

#include "platform/core/Reflection.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/core/Transform.hpp"
#include "platform/math/Euler.hpp"
#include "platform/math/SameBits.hpp"

namespace rideout {

void registerWeatherVaneBladeTypes(TypeRegistry& types) {
    types.component<WeatherVaneBlade>("WeatherVaneBlade", [](auto& t) { t.fields(RIDEOUT_FIELDS(speed)); });
}

// The initial turnSpeed_ of 0 matches the identity in turn_, so a speed of 0 needs no conversion.
void WeatherVaneBlade::update() {
    // As Transform::rotateLocal by (0, 0, speed), with the turn kept from frame to frame.
    if (!math::sameBits(speed, turnSpeed_)) {
        turn_ = math::fromEuler(glm::vec3(0.0f, 0.0f, speed));
        turnSpeed_ = speed;
    }
    Transform& t = transform();
    // Multiplied on the right, the turn is about the blade's own z axis, not the parent's.
    t.setLocalRotation(t.localRotation() * turn_);
}

}  // namespace rideout
