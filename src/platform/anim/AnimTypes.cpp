#include "platform/anim/AnimTypes.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

// Each file of the folder registers its own types.
void registerRigClipTypes(TypeRegistry& types);
void registerRigTypes(TypeRegistry& types);

void registerAnimTypes(TypeRegistry& types) {
    registerRigClipTypes(types);
    registerRigTypes(types);
}

}  // namespace rideout
