#include "camera/CameraTypes.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

// Each file of the folder registers its own types.
void registerBikeAnimationTypes(TypeRegistry& types);
void registerBikeCameraTypes(TypeRegistry& types);
void registerBikeSwitchTypes(TypeRegistry& types);
void registerRiderRagdollTypes(TypeRegistry& types);

void registerCameraTypes(TypeRegistry& types) {
    registerBikeAnimationTypes(types);
    registerBikeCameraTypes(types);
    registerBikeSwitchTypes(types);
    registerRiderRagdollTypes(types);
}

}  // namespace rideout
