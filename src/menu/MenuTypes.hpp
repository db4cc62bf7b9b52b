#pragma once
// Registers the menu components with the reflection registry.
namespace rideout {

class TypeRegistry;

void registerMenuTypes(TypeRegistry& types);

}  // namespace rideout
