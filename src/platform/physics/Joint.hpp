#pragma once
// Base of the joints between this object's rigid body and another (or the world when none is
// set). The joint frame is taken when the joint enters the world: `anchor` and `axis` in this
// object's frame, the same place and direction in the other body's frame at that moment.
#include <glm/glm.hpp>
#include <memory>

#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"

class btTypedConstraint;

namespace rideout {

class PhysicsWorld;
class RigidBody;

class Joint : public Component {
public:
    Ref<RigidBody> connectedBody;        ///< the other body; none: fixed to the world
    glm::vec3 anchor{0.0f};              ///< m, pivot in this object's frame
    glm::vec3 axis{1.0f, 0.0f, 0.0f};    ///< main axis in this object's frame (hinge axis, twist axis)
    bool enableCollision = false;        ///< whether the two bodies still collide with each other

    Joint();
    ~Joint() override;

    bool inWorld() const { return constraint_ != nullptr; }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

protected:
    friend class PhysicsWorld;
    /// Builds the Bullet constraint between `a` and `b` (b may be null for the world); frames are
    /// in each body's centre-of-mass frame.
    virtual std::unique_ptr<btTypedConstraint> makeConstraint(RigidBody& a, RigidBody* b) = 0;

private:
    PhysicsWorld* world_ = nullptr;
    std::unique_ptr<btTypedConstraint> constraint_;
    RigidBody* builtA_ = nullptr;
    RigidBody* builtB_ = nullptr;
};

}  // namespace rideout
