#pragma once
// Registers the bike's camera, animation and ragdoll with the reflection registry.
namespace rideout {

class TypeRegistry;

void registerCameraTypes(TypeRegistry& types);

}  // namespace rideout
