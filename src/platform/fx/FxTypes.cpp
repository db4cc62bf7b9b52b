#include "platform/fx/FxTypes.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

// Each file of the folder registers its own types.
void registerParticleSystemTypes(TypeRegistry& types);

void registerFxTypes(TypeRegistry& types) {
    registerParticleSystemTypes(types);
}

}  // namespace rideout
