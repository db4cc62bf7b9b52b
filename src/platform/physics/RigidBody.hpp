#pragma once
// A rigid body on a scene object. The colliders in its own hierarchy (not those under a child body)
// form its shape. Settings are public fields read at every physics step; writing the value they
// already hold costs nothing. The pose and velocities are the body's running state.
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

#include "platform/core/Component.hpp"

class btRigidBody;
class btCompoundShape;
class btMotionState;

namespace rideout {

class Collider;
class PhysicsWorld;
class WheelCollider;

enum class ForceMode {
    Force,           ///< N, spread over the step (scaled by mass and step)
    Impulse,         ///< N·s, at once
    Acceleration,    ///< m/s², over the step, whatever the mass
    VelocityChange,  ///< m/s, at once, whatever the mass
};

class RigidBody : public Component {
public:
    /// Bits of `freeze`. Positions freeze along world axes, rotations about the body's own axes.
    enum Freeze : std::uint32_t {
        FreezeNone = 0,
        FreezePositionX = 1u << 0,
        FreezePositionY = 1u << 1,
        FreezePositionZ = 1u << 2,
        FreezeRotationX = 1u << 3,
        FreezeRotationY = 1u << 4,
        FreezeRotationZ = 1u << 5,
        FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
        FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
        FreezeAll = FreezePosition | FreezeRotation,
    };

    // ---- settings ----
    float mass = 1.0f;                  ///< kg
    float drag = 0.0f;                  ///< 1/s; each step the velocity is multiplied by max(0, 1 − drag × step)
    float angularDrag = 0.05f;          ///< 1/s; the same law for the angular velocity
    bool useGravity = true;             ///< false: no gravity at all (wheeled bodies get theirs from the wheels)
    bool kinematic = false;             ///< follows its transform every step and pushes dynamic bodies
    bool interpolate = false;           ///< the transform shows the pose between the last two steps
    std::uint32_t freeze = FreezeNone;  ///< Freeze bits
    bool automaticCenterOfMass = true;  ///< centre of mass from the colliders' volumes
    glm::vec3 centerOfMass{0.0f};       ///< m, in the object's frame; used while automaticCenterOfMass is off
    float maxAngularSpeed = 50.0f;      ///< rad/s; faster spins are slowed to this

    RigidBody();
    ~RigidBody() override;

    /// Sets the centre of mass (object frame) and turns the automatic one off. The shapes move
    /// inside the body; the body's pose does not change.
    void setCenterOfMass(const glm::vec3& local);
    /// The centre of mass in use, in the object's frame.
    glm::vec3 effectiveCenterOfMass() const;
    glm::vec3 worldCenterOfMass() const;
    /// Principal moments about the centre of mass, kg·m², along the object's axes.
    glm::vec3 inertia() const;

    /// The pose of the last physics step (the object's origin), not the interpolated one.
    glm::vec3 position() const;
    glm::quat rotation() const;
    /// Moves applied at the start of the next physics step (velocities are kept).
    void movePosition(const glm::vec3& worldPosition);
    void moveRotation(const glm::quat& worldRotation);

    glm::vec3 velocity() const;  ///< m/s, of the centre of mass
    void setVelocity(const glm::vec3& v);
    glm::vec3 angularVelocity() const;  ///< rad/s, world axes
    void setAngularVelocity(const glm::vec3& w);
    /// Velocity of a world point carried by the body.
    glm::vec3 pointVelocity(const glm::vec3& worldPoint) const;

    void addForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void addRelativeForce(const glm::vec3& localForce, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint, ForceMode mode = ForceMode::Force);
    void addTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(const glm::vec3& localTorque, ForceMode mode = ForceMode::Force);

    /// True while the body is in the physics world (live, with a world to be in).
    bool inWorld() const { return body_ != nullptr; }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class PhysicsWorld;
    friend class WheelModel;

    // Running state kept by the world; see PhysicsWorld.cpp.
    PhysicsWorld* world_ = nullptr;
    std::unique_ptr<btRigidBody> body_;
    std::unique_ptr<btCompoundShape> shape_;
    std::unique_ptr<btMotionState> motion_;
    std::vector<WheelCollider*> wheels_;
    std::vector<Collider*> parts_;  ///< solid colliders, in the order of the compound's children
    std::uint32_t layerMask_ = 0;   ///< layers of the parts
    int depth_ = 0;                 ///< hierarchy depth, so parents write their pose first
    std::uint64_t id_ = 0;

    // What was last handed to Bullet, to notice changed settings.
    float appliedMass_ = -1.0f;
    bool appliedKinematic_ = false;
    glm::vec3 appliedGravity_{0.0f};
    bool appliedWheeled_ = false;
    std::uint32_t appliedFreeze_ = 0;
    glm::vec3 appliedCenter_{0.0f};
    bool shapeDirty_ = true;
    bool solid_ = false;  ///< has at least one enabled solid collider

    // Poses of the object's origin at the last two steps, for interpolation and queries.
    glm::vec3 stepPosition_{0.0f};
    glm::quat stepRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 previousPosition_{0.0f};
    glm::quat previousRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    std::uint64_t writtenRevision_ = ~0ull;  ///< the transform's revision after our own last write
    bool havePose_ = false;
    // The step pose last written to the transform after a step, and what it was written over, so a
    // body at rest is not written the same pose again.
    std::uint64_t stepWriteRevision_ = ~0ull;  ///< the transform's revision after that write
    std::uint64_t stepWriteParentRevision_ = 0;
    glm::vec3 stepWritePosition_{0.0f};
    glm::quat stepWriteRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    // The world and interpolation transforms, bit for bit, our last box update after a step read;
    // known only while Bullet's own update at the start of the step read the same.
    std::array<std::uint32_t, 32> aabbPose_{};
    bool aabbPoseKnown_ = false;
    // Bullet's pose of the centre of mass, bit for bit, as last read after a step, with the object's
    // pose worked out from it then.
    std::array<std::uint32_t, 16> readPose_{};
    glm::vec3 readCenter_{0.0f};
    glm::vec3 readPosition_{0.0f};
    glm::quat readRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    bool readKnown_ = false;

    glm::vec3 velocity_{0.0f};         ///< used while not in the world
    glm::vec3 angularVelocity_{0.0f};  ///< used while not in the world
    glm::vec3 centerInUse_{0.0f};
    glm::vec3 inertia_{1.0f};

    // Queued until the next step.
    glm::vec3 pendingForce_{0.0f};           ///< N
    glm::vec3 pendingImpulse_{0.0f};         ///< N·s
    glm::vec3 pendingDeltaV_{0.0f};          ///< m/s
    glm::vec3 pendingTorque_{0.0f};          ///< N·m
    glm::vec3 pendingAngularImpulse_{0.0f};  ///< N·m·s
    glm::vec3 pendingDeltaW_{0.0f};          ///< rad/s
    bool movedKinematic_ = false;  ///< a kinematic move to write back to the transform
    bool hasMovePosition_ = false;
    bool hasMoveRotation_ = false;
    glm::vec3 movePosition_{0.0f};
    glm::quat moveRotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace rideout
