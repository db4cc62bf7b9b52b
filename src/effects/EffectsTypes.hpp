#pragma once
// Registers the skid marks and the small animated props with the reflection registry.
namespace rideout {

class TypeRegistry;

void registerEffectsTypes(TypeRegistry& types);

}  // namespace rideout
