#pragma once
// Base of the collision shapes. A collider belongs to the nearest rigid body among its object and
// its parents; without one it is static. Its layer is its object's layer.
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "platform/core/Component.hpp"
#include "platform/physics/PhysicsHandle.hpp"

class btCollisionShape;

namespace rideout {

class RigidBody;

class Collider : public Component {
public:
    bool trigger = false;    ///< overlaps and fires trigger events, never pushes
    glm::vec3 center{0.0f};  ///< m, centre of the shape in the object's frame

    Collider();
    ~Collider() override;

    /// The body this collider is part of (null when static or not in the world).
    RigidBody* attachedBody() const;
    /// True while the collider takes part in the world.
    bool inWorld() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    /// What a shape's size depends on, so the world notices edits.
    using ShapeKey = std::array<float, 4>;

    // ---- what the world builds from ----
    /// A new Bullet shape for the given lossy scale, centred on the shape's own origin.
    virtual std::unique_ptr<btCollisionShape> makeShape(const glm::vec3& scale) const = 0;
    /// Volume at that scale (m³), for mass shares.
    virtual float volume(const glm::vec3& scale) const = 0;
    virtual ShapeKey shapeKey() const = 0;
    /// Whether a dynamic body may carry it (triangle meshes may not).
    virtual bool movable() const { return true; }

    /// Where the world keeps this collider's record; only the world writes it.
    const PhysicsLink& physicsLink() const { return link_; }
    PhysicsLink& physicsLink() { return link_; }

private:
    PhysicsLink link_;
};

}  // namespace rideout
