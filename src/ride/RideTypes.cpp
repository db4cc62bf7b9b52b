/*
 * Gathers the per-file registration functions behind a single call.
 */
#include "ride/RideTypes.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

// Each file of the folder registers its own types.
void registerAutopilotTypes(TypeRegistry& types);
void registerGameManagerTypes(TypeRegistry& types);
void registerKnockablePropTypes(TypeRegistry& types);
void registerPoliceLightButtonTypes(TypeRegistry& types);
void registerWaterTriggerTypes(TypeRegistry& types);

// A new type needs a declaration above and a call here; a declaration that differs from its
// definition's parameters fails only at link time.
void registerRideTypes(TypeRegistry& types) {
    registerAutopilotTypes(types);
    registerGameManagerTypes(types);
    registerKnockablePropTypes(types);
    registerPoliceLightButtonTypes(types);
    registerWaterTriggerTypes(types);
}

}  // namespace rideout
