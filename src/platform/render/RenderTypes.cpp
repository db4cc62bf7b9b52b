#include "platform/render/RenderTypes.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

// Each file of the folder registers its own types.
void registerLightTypes(TypeRegistry& types);
void registerMeshRendererTypes(TypeRegistry& types);
void registerRenderCameraTypes(TypeRegistry& types);

void registerRenderTypes(TypeRegistry& types) {
    registerLightTypes(types);
    registerMeshRendererTypes(types);
    registerRenderCameraTypes(types);
}

}  // namespace rideout
