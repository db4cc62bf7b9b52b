#pragma once
// Base of the collision shapes. A collider belongs to the nearest rigid body among its object and
// its parents; without one it is static. Its layer is its object's layer. Settings are written
// through setters (data and the console too), which tell the world, so the world looks again only
// at colliders whose settings or transform changed; writing the value a setting holds costs nothing.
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
    Collider();
    ~Collider() override;

    /// Overlaps and fires trigger events, never pushes.
    bool trigger() const { return trigger_; }
    void setTrigger(bool trigger);
    /// m, centre of the shape in the object's frame.
    const glm::vec3& center() const { return center_; }
    void setCenter(const glm::vec3& center);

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

protected:
    /// A setting changed: the world takes it in at its next step or query.
    void settingsChanged();
    /// Writes a setting, telling the world only when the value differs.
    template <typename T>
    void changeSetting(T& setting, const T& value) {
        if (setting == value) return;
        setting = value;
        settingsChanged();
    }

private:
    bool trigger_ = false;
    glm::vec3 center_{0.0f};
    PhysicsLink link_;
};

}  // namespace rideout
