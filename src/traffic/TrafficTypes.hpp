#pragma once
// Registers the traffic's components with the reflection registry.
namespace rideout {

class TypeRegistry;

void registerTrafficTypes(TypeRegistry& types);

}  // namespace rideout
