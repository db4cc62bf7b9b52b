#include "aibike/AIBikeTypes.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

// Each file of the folder registers its own types.
void registerAIBikeAnimationTypes(TypeRegistry& types);
void registerBikeControllerTypes(TypeRegistry& types);

void registerAIBikeTypes(TypeRegistry& types) {
    registerBikeControllerTypes(types);
    registerAIBikeAnimationTypes(types);
}

}  // namespace rideout
