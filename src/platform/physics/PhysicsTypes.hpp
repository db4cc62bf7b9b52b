#pragma once
// Registers the bodies, colliders and joints with the reflection registry.
namespace rideout {

class TypeRegistry;

void registerPhysicsTypes(TypeRegistry& types);

}  // namespace rideout
