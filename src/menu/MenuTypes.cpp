#include "menu/MenuTypes.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

// Each file of the folder registers its own types.
void registerMenuManagerTypes(TypeRegistry& types);
void registerColorChangerTypes(TypeRegistry& types);

void registerMenuTypes(TypeRegistry& types) {
    registerMenuManagerTypes(types);
    registerColorChangerTypes(types);
}

}  // namespace rideout
