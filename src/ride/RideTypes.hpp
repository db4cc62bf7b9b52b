#pragma once
// Registers the ride's components with the reflection registry.
namespace rideout {

class TypeRegistry;

void registerRideTypes(TypeRegistry& types);

}  // namespace rideout
