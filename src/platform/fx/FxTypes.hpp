#pragma once
// Registers the particle components with the reflection registry.
namespace rideout {

class TypeRegistry;

void registerFxTypes(TypeRegistry& types);

}  // namespace rideout
