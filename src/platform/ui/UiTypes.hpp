#pragma once
// Registers the widget components with the reflection registry.
namespace rideout {

class TypeRegistry;

void registerUiTypes(TypeRegistry& types);

}  // namespace rideout
