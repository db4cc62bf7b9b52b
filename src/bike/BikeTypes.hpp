#pragma once
// Registers the bike and its controls with the reflection registry.
namespace rideout {

class TypeRegistry;

void registerBikeTypes(TypeRegistry& types);

}  // namespace rideout
