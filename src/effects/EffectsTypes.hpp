#pragma once
// Registers the skid marks with the reflection registry.
namespace rideout {

class TypeRegistry;

void registerEffectsTypes(TypeRegistry& types);

}  // namespace rideout
