/*
 * Gathers the folder's type registrations behind one function, so a single call makes them known
 * to the registry.
 */
#include "camera/CameraTypes.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

// Each file of the folder registers its own types.
void registerBikeAnimationTypes(TypeRegistry& types);
void registerBikeCameraTypes(TypeRegistry& types);
void registerBikeGUITypes(TypeRegistry& types);
void registerBikeSwitchTypes(TypeRegistry& types);
void registerDashboardRefreshTypes(TypeRegistry& types);
void registerRiderRagdollTypes(TypeRegistry& types);

// A new component needs both a declaration above and a call here; the declaration alone registers
// nothing.
void registerCameraTypes(TypeRegistry& types) {
    registerBikeAnimationTypes(types);
    registerBikeCameraTypes(types);
    registerBikeGUITypes(types);
    registerBikeSwitchTypes(types);
    registerDashboardRefreshTypes(types);
    registerRiderRagdollTypes(types);
}

}  // namespace rideout
