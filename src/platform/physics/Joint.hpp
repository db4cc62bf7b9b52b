#pragma once
// Base of the joints between this object's rigid body and another (or the world when none is
// set). The joint frame is taken when the joint enters the world: `anchor` and `axis` in this
// object's frame, the same place and direction in the other body's frame at that moment.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"

class btRigidBody;
class btTransform;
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
    /// Builds the Bullet constraint between `a` and `b` (b null: the world). The frames are in each
    /// body's centre-of-mass frame: origin at the pivot, X along `axis`, Y as near the secondary
    /// axis as can be, Z = X × Y.
    virtual std::unique_ptr<btTypedConstraint> makeConstraint(btRigidBody& a, btRigidBody* b, const btTransform& frameA,
                                                              const btTransform& frameB) = 0;
    /// The secondary axis (this object's frame) that fixes the frame's Y.
    virtual glm::vec3 secondaryAxis() const { return glm::vec3(0.0f, 1.0f, 0.0f); }

private:
    PhysicsWorld* world_ = nullptr;
    std::unique_ptr<btTypedConstraint> constraint_;
    RigidBody* builtA_ = nullptr;
    RigidBody* builtB_ = nullptr;
    // The joint frame in each object's frame, fixed the first time the joint is built.
    bool framesReady_ = false;
    glm::vec3 framePositionA_{0.0f}, framePositionB_{0.0f};
    glm::quat frameRotationA_{1.0f, 0.0f, 0.0f, 0.0f}, frameRotationB_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace rideout
