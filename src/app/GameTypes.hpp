#pragma once
// Registers every component type of the game folders, and the assets made in code that data files
// name ("mesh:box 2x1x4", "texture:road", "material:road", "clip:engine").
namespace rideout {

class TypeRegistry;

/// Safe to call more than once: a type registered already keeps its first description.
void registerGameTypes(TypeRegistry& types);

}  // namespace rideout
