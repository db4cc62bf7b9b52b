#include "platform/audio/AudioTypes.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

// Each file of the folder registers its own types.
void registerAudioSourceTypes(TypeRegistry& types);

void registerAudioTypes(TypeRegistry& types) {
    registerAudioSourceTypes(types);
}

}  // namespace rideout
