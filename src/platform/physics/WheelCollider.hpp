#pragma once
// A wheel on a rigid body: a suspension along the body's down axis and a tyre with its own friction
// model (docs/physics.md, "Wheels"). The wheel's object sits at the mount; `center` offsets it.
// Settings are public fields; rpm, contact and slips are running state.
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>

#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/physics/PhysicsHandle.hpp"
#include "platform/physics/FrictionCurve.hpp"
#include "platform/physics/RelativePose.hpp"

namespace rideout {

class Collider;
class RigidBody;

struct SuspensionSpring : Record {
    float spring = 35000.0f;       ///< N/m above the wheel's share of the body's weight
    float damper = 4500.0f;        ///< N·s/m against the compression speed
    float targetPosition = 0.5f;   ///< rest point along the travel: 0 fully extended, 1 fully compressed
};

struct WheelHit {
    glm::vec3 point{0.0f};          ///< world contact point on the ground
    glm::vec3 normal{0.0f};         ///< ground normal there
    glm::vec3 forwardDir{0.0f};     ///< the tyre's rolling direction along the ground
    glm::vec3 sidewaysDir{0.0f};    ///< the tyre's right along the ground
    Collider* collider = nullptr;   ///< the ground's collider, valid during this frame
    float force = 0.0f;             ///< N, suspension push in the last step
    float forwardSlip = 0.0f;       ///< unitless; positive when the tyre spins faster than the ground moves
    float sidewaysSlip = 0.0f;      ///< radians; positive when the contact slides toward the wheel's right
};

class WheelCollider : public Component {
public:
    // ---- settings ----
    glm::vec3 center{0.0f};            ///< m, wheel mount in the object's frame
    float radius = 0.5f;               ///< m, before the object's scale
    float mass = 20.0f;                ///< kg; sets the spin inertia only, never the body's mass
    float suspensionDistance = 0.3f;   ///< m of travel from full extension to full compression
    SuspensionSpring suspensionSpring;
    FrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    FrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
    float motorTorque = 0.0f;          ///< N·m on the axle, positive forward
    float brakeTorque = 0.0f;          ///< N·m toward no spin, never past it
    float steerAngle = 0.0f;           ///< degrees about the body's up axis, positive to the right
    /// m: height above the contacts of the mass centre the tyre loads follow under acceleration
    /// (0: none). Above 0 the tyre's forces act at the centre of mass's own height, so they do not
    /// pitch the body; the loads shift front to back by the lever rule instead.
    float loadTransferHeight = 0.0f;
    /// N·m: the most of the motor torque the axle passes on, whichever way (what the engine itself
    /// turns the wheel with); 0: no bound but the tyre's traction limit.
    float motorTorqueLimit = 0.0f;
    /// An anti-lock brake: the brake lets go wherever it would take the tyre past the forward slip it
    /// grips best at (beside the sideways slip in use), so a braked wheel never locks, stops at
    /// about its peak grip and keeps its grip across. Off, a brake that holds more than the tyre
    /// carries locks the wheel.
    bool antiLock = false;
    /// Wheel model sub-steps a physics step for this wheel's body (1..16); 0 takes the world's
    /// `wheelSubSteps`. A body whose wheels differ takes the most any of them asks for.
    int subSteps = 0;

    WheelCollider();
    ~WheelCollider() override;

    // ---- running state ----
    float rpm() const { return rpm_; }             ///< revolutions per minute, positive rolling forward
    bool isGrounded() const { return grounded_; }
    /// Fills `hit` and returns true while touching the ground.
    bool groundHit(WheelHit& hit) const;
    /// Where the wheel's centre is and how it is turned (steer and spin), for the visual wheel.
    void worldPose(glm::vec3& position, glm::quat& rotation) const;
    /// Spin inertia in use, kg·m².
    float spinInertia() const { return spinInertia_; }
    /// Current compression, m (0 fully extended).
    float compression() const { return compression_; }
    RigidBody* attachedBody() const;
    /// Sets the spin as the wheel model would report it, for driving a controller in tests without
    /// a world; the next physics step of a world overwrites it.
    void setRpmForTesting(float rpm) { rpm_ = rpm; spin_ = rpm * 0.104719755f; }
    /// Sets the ground contact as the wheel model would report it (null, or a hit without a
    /// collider: in the air), for tests without a world; the next physics step of a world
    /// overwrites it.
    void setGroundHitForTesting(const WheelHit* hit);

    /// Radius from a mesh's extent in the wheel object's frame: half of it across the wheel's
    /// plane (the object's Y–Z plane; the axle is X).
    static float radiusFromExtent(const glm::vec3& extent);
    /// How to measure the mesh on an object (the renderer installs it); a wheel added to an object
    /// with a mesh takes its radius from it. Empty: radius stays as set.
    using MeshExtentSource = std::function<std::optional<glm::vec3>(const SceneObject&)>;
    static void setMeshExtentSource(MeshExtentSource source);

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    /// Where the world keeps this wheel's record; only the world writes it.
    const PhysicsLink& physicsLink() const { return link_; }
    PhysicsLink& physicsLink() { return link_; }

private:
    friend class WheelModel;

    PhysicsLink link_;

    // Running state, written by the wheel model.
    float rpm_ = 0.0f;
    float spin_ = 0.0f;         ///< rad/s
    float spinAngle_ = 0.0f;    ///< rad, for the visual pose
    float compression_ = 0.0f;  ///< m
    float spinInertia_ = 0.0f;
    float tyreSideUse_ = 0.0f;  ///< sideways slip over its extremum slip at the last sub-step, 0..1
    float forwardFit_ = 0.0f;   ///< the tyre's last fractions of the impulses that would stop each slip,
    float sideFit_ = 0.0f;      ///< where the friction solve starts looking
    float tyrePull_ = 0.0f;     ///< N along the body's forward at the last sub-step
    float tyreSidePull_ = 0.0f; ///< N along the body's right at the last sub-step
    bool grounded_ = false;
    WheelHit hit_;
    Ref<Collider> ground_;
    // Its pose in the frame of the body it hangs from directly, as the wheel model measured it at
    // the wheel transform's revision `poseRevision_` (it seldom moves on the body).
    RelativePose pose_;
    const Transform* poseBody_ = nullptr;
    std::uint64_t poseRevision_ = 0;
};

}  // namespace rideout
