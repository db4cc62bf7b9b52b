#pragma once
// Base of the joints between this object's rigid body and another (or the world when none is
// set). The joint frame is taken when the joint enters the world: `anchor` and `axis` in this
// object's frame, the same place and direction in the other body's frame at that moment.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"
#include "platform/physics/PhysicsHandle.hpp"

class btRigidBody;
class btTransform;
class btTypedConstraint;

namespace rideout {

class RigidBody;

class Joint : public Component {
public:
    Ref<RigidBody> connectedBody;        ///< the other body; none: fixed to the world
    glm::vec3 anchor{0.0f};              ///< m, pivot in this object's frame
    glm::vec3 axis{1.0f, 0.0f, 0.0f};    ///< main axis in this object's frame (hinge axis, twist axis)
    bool enableCollision = false;        ///< whether the two bodies still collide with each other

    Joint();
    ~Joint() override;

    bool inWorld() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // ---- what the world builds from ----
    /// Builds the Bullet constraint between `a` and `b` (b null: the world). The frames are in each
    /// body's centre-of-mass frame: origin at the pivot, X along `axis`, Y as near the secondary
    /// axis as can be, Z = X × Y.
    virtual std::unique_ptr<btTypedConstraint> makeConstraint(btRigidBody& a, btRigidBody* b, const btTransform& frameA,
                                                              const btTransform& frameB) = 0;
    /// The secondary axis (this object's frame) that fixes the frame's Y.
    virtual glm::vec3 secondaryAxis() const { return glm::vec3(0.0f, 1.0f, 0.0f); }

    /// The joint frame in each body's object frame (the world's for none), fixed the first time
    /// it is asked for, from where `a` and `b` stand then.
    struct Frames {
        glm::vec3 positionA{0.0f}, positionB{0.0f};
        glm::quat rotationA{1.0f, 0.0f, 0.0f, 0.0f}, rotationB{1.0f, 0.0f, 0.0f, 0.0f};
    };
    const Frames& frames(const RigidBody& a, const RigidBody* b);

    /// Where the world keeps this joint's record; only the world writes it.
    const PhysicsLink& physicsLink() const { return link_; }
    PhysicsLink& physicsLink() { return link_; }

private:
    PhysicsLink link_;
    bool framesReady_ = false;
    Frames frames_;
};

}  // namespace rideout
