#pragma once
// Registers the sound components with the reflection registry.
namespace rideout {

class TypeRegistry;

void registerAudioTypes(TypeRegistry& types);

}  // namespace rideout
