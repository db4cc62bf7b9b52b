#include "menu/MenuTypes.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

// Each file of the folder registers its own types.
void registerMenuBootTypes(TypeRegistry& types);

void registerMenuTypes(TypeRegistry& types) {
    registerMenuBootTypes(types);
}

}  // namespace rideout
