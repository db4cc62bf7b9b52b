#pragma once
// The spawners' blocking test: is a collider of an active object with a given tag within a radius?
// Tagged objects are few and the city's static geometry is much, so the shapes of the tagged
// objects' own colliders are measured directly (boxes and spheres where their transforms show
// them), and only other shapes ask the physics world's sphere overlap.
#include <glm/glm.hpp>
#include <string>

namespace rideout {

class Engine;

class SceneObject;

/// `skip`: an object whose own hierarchy is left out (the asking vehicle).
bool taggedColliderWithin(Engine& engine, const std::string& tag, const glm::vec3& at, float radius,
                          const SceneObject* skip = nullptr);

}  // namespace rideout
