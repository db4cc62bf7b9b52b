#pragma once
// Registers the camera, light and mesh components with the reflection registry.
namespace rideout {

class TypeRegistry;

void registerRenderTypes(TypeRegistry& types);

}  // namespace rideout
