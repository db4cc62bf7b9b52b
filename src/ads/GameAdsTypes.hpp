#pragma once
// Registers the advertisement manager with the reflection registry.
namespace rideout {

class TypeRegistry;

void registerGameAdsTypes(TypeRegistry& types);

}  // namespace rideout
