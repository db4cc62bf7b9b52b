#include "effects/EffectsTypes.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

// Each file of the folder registers its own types.
void registerSkidmarksTypes(TypeRegistry& types);
void registerWheelSkidmarksTypes(TypeRegistry& types);

void registerEffectsTypes(TypeRegistry& types) {
    registerSkidmarksTypes(types);
    registerWheelSkidmarksTypes(types);
}

}  // namespace rideout
