/*
 * Gathers the folder's registration functions into one call on a single registry.
 */
#include "bike/BikeTypes.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

// Each file of the folder registers its own types.
void registerBikeControlTypes(TypeRegistry& types);
// These must match the definitions in the other source files; a differing signature declares
// another function and fails only at link time.
void registerBikePaintTypes(TypeRegistry& types);
void registerBikeSpawnerTypes(TypeRegistry& types);
void registerCanvasControllerTypes(TypeRegistry& types);
void registerRiderLookTypes(TypeRegistry& types);

void registerBikeTypes(TypeRegistry& types) {
    registerBikeControlTypes(types);
    registerBikePaintTypes(types);
    registerBikeSpawnerTypes(types);
    registerCanvasControllerTypes(types);
    registerRiderLookTypes(types);
}

}  // namespace rideout
