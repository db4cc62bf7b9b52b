#pragma once
// Registers the rig components with the reflection registry.
namespace rideout {

class TypeRegistry;

void registerAnimTypes(TypeRegistry& types);

}  // namespace rideout
