/*
 * Gathers the registration of the effect components into one call. Each function is declared here
 * by hand and defined beside its component, so a new component needs both a declaration and a call
 * in registerEffectsTypes().
 */
#include "effects/EffectsTypes.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

// Each file of the folder registers its own types.
void registerLampLensTypes(TypeRegistry& types);
void registerPoliceLightsTypes(TypeRegistry& types);
void registerRearLookAtTypes(TypeRegistry& types);
void registerSkidmarksTypes(TypeRegistry& types);
void registerWeatherVaneBladeTypes(TypeRegistry& types);
void registerWheelSkidmarksTypes(TypeRegistry& types);

void registerEffectsTypes(TypeRegistry& types) {
    registerLampLensTypes(types);
    registerPoliceLightsTypes(types);
    registerRearLookAtTypes(types);
    registerSkidmarksTypes(types);
    registerWeatherVaneBladeTypes(types);
    registerWheelSkidmarksTypes(types);
}

}  // namespace rideout
