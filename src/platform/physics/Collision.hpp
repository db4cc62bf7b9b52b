#pragma once
// What a collision-begin event carries. It is built for one delivery: the pointers are valid during
// the call (keep a Ref to hold on to anything).
#include <glm/glm.hpp>
#include <vector>

namespace rideout {

class Collider;
class RigidBody;
class SceneObject;

struct ContactPoint {
    glm::vec3 point{0.0f};   ///< world position on the other collider's surface
    glm::vec3 normal{0.0f};  ///< world direction from the other collider toward this one
    float separation = 0.0f; ///< metres; negative while the shapes overlap
};

struct Collision {
    Collider* collider = nullptr;     ///< the other collider
    RigidBody* body = nullptr;        ///< the other collider's body, or null for a static collider
    SceneObject* object = nullptr;    ///< the other collider's object
    Collider* ownCollider = nullptr;  ///< the collider of the receiving side that was touched
    glm::vec3 relativeVelocity{0.0f}; ///< the other side's contact velocity minus ours, m/s
    std::vector<ContactPoint> contacts;
};

}  // namespace rideout
