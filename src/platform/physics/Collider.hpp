#pragma once
// Base of the collision shapes. A collider belongs to the nearest rigid body among its object and
// its parents; without one it is static. Its layer is its object's layer.
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

#include "platform/core/Component.hpp"

class btCollisionShape;
class btCollisionObject;

namespace rideout {

class PhysicsWorld;
class RigidBody;
class Transform;

class Collider : public Component {
public:
    bool trigger = false;    ///< overlaps and fires trigger events, never pushes
    glm::vec3 center{0.0f};  ///< m, centre of the shape in the object's frame

    Collider();
    ~Collider() override;

    /// The body this collider is part of (null when static or not in the world).
    RigidBody* attachedBody() const { return body_; }
    /// True while the collider takes part in the world.
    bool inWorld() const { return inWorld_; }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    /// What a shape's size depends on, so the world notices edits.
    using ShapeKey = std::array<float, 4>;

protected:
    friend class PhysicsWorld;
    /// A new Bullet shape for the given lossy scale, centred on the shape's own origin.
    virtual std::unique_ptr<btCollisionShape> makeShape(const glm::vec3& scale) const = 0;
    /// Volume at that scale (m³), for mass shares.
    virtual float volume(const glm::vec3& scale) const = 0;
    virtual ShapeKey shapeKey() const = 0;
    /// Whether a dynamic body may carry it (triangle meshes may not).
    virtual bool movable() const { return true; }

private:
    enum class Placement { None, Part, Standalone };
    // First what the world reads of every collider at every step, together after the public settings.
    Placement placement_ = Placement::None;
    bool builtTrigger_ = false;
    int builtLayer_ = -1;
    glm::vec3 builtCenter_{0.0f};
    ShapeKey builtKey_{};                  ///< what the shape was built from
    std::uint64_t settledRevision_ = 0;    ///< world revision of a static collider's transform when last placed
    RigidBody* owner_ = nullptr;           ///< nearest body among the object and its parents
    RigidBody* body_ = nullptr;            ///< the owner, while placed with it
    std::unique_ptr<btCollisionShape> shape_;

    PhysicsWorld* world_ = nullptr;
    bool inWorld_ = false;
    std::uint64_t id_ = 0;
    bool warned_ = false;
    std::unique_ptr<btCollisionObject> object_;  ///< own object: static colliders and triggers
    int childIndex_ = -1;                      ///< index in the body's compound shape, solid parts only
    glm::vec3 builtScale_{1.0f};
    std::uint64_t chainRevision_ = ~0ull;  ///< sum of the revisions from here up to the owner (or root)
    std::vector<const Transform*> chain_;  ///< the transforms that sum covers
    glm::vec3 localPosition_{0.0f};        ///< shape centre in the owner's frame (or world when static)
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace rideout
