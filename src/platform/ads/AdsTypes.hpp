#pragma once
// Registers the house advertisement view with the reflection registry.
namespace rideout {

class TypeRegistry;

void registerAdsTypes(TypeRegistry& types);

}  // namespace rideout
