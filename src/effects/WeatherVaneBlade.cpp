#include "effects/WeatherVaneBlade.hpp"

#include <glm/glm.hpp>

#include "platform/core/Reflection.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/core/Transform.hpp"

namespace rideout {

void registerWeatherVaneBladeTypes(TypeRegistry& types) {
    types.component<WeatherVaneBlade>("WeatherVaneBlade", [](auto& t) { t.fields(RIDEOUT_FIELDS(speed)); });
}

void WeatherVaneBlade::update() { transform().rotateLocal(glm::vec3(0.0f, 0.0f, speed)); }

}  // namespace rideout
