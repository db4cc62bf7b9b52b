#pragma once
// Registers every component type of the platform modules, and the skin assets data may name.
namespace rideout {

class TypeRegistry;

/// A wheel collider added to an object with a mesh takes its radius from the mesh's extent.
/// registerPlatformTypes installs it.
void installMeshExtentSource();

/// Safe to call more than once: a type registered already keeps its first description.
void registerPlatformTypes(TypeRegistry& types);

}  // namespace rideout
