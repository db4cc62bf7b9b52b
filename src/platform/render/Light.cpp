/*
 * Describes the light component and its kinds to the type registry.
 */
#include "platform/render/Light.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

void registerLightTypes(TypeRegistry& types) {
    // The numbers must match the order of the enumerators in Light::Kind.
    types.enumeration<Light::Kind>({{"Directional", 0}, {"Point", 1}, {"Spot", 2}});
    types.component<Light>("Light", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(kind, intensity, colour, range, spotAngle));
    });
}

}  // namespace rideout
