#pragma once
// A rigid body on a scene object. The colliders in its own hierarchy (not those under a child body)
// form its shape. Settings are public fields read at every physics step; writing the value they
// already hold costs nothing. The pose and velocities are the body's running state.
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Component.hpp"
#include "platform/physics/PhysicsHandle.hpp"

namespace rideout {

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

    /// The pose of the last physics step (the object's origin), not the interpolated one; after a
    /// write to a dynamic body's transform (a teleport), the written pose the next step starts from.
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

    /// True while the body rests out of the simulation: a body slower than 5 cm/s and 0.05 rad/s
    /// for 2 s sleeps, costing nothing, until a contact, a force, a velocity or pose write, a joint
    /// partner or a change of its settings wakes it.
    bool isSleeping() const;
    /// True while the body is in the physics world (live, with a world to be in).
    bool inWorld() const { return link_.linked(); }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    /// Where the world keeps this body's record; only the world writes it.
    const PhysicsLink& physicsLink() const { return link_; }
    PhysicsLink& physicsLink() { return link_; }

private:
    PhysicsLink link_;
    // The velocities while out of the world: the ones to enter it with, or those it left with.
    glm::vec3 velocity_{0.0f};
    glm::vec3 angularVelocity_{0.0f};
};

}  // namespace rideout
