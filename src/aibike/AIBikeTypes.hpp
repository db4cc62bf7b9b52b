#pragma once
// Registers the computer-ridden motorcycles' components with the reflection registry.
namespace rideout {

class TypeRegistry;

void registerAIBikeTypes(TypeRegistry& types);

}  // namespace rideout
