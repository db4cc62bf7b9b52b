#pragma once
// The wheel model of one rigid body for one physics step (docs/physics.md, "Wheels"): a ray per
// wheel, then sub-steps of gravity, suspension and tyre friction acting on the body's velocities.
// Bullet then integrates the body once with the velocities left. Internal to the physics module.
#include <btBulletDynamicsCommon.h>

#include <functional>
#include <glm/glm.hpp>
#include <vector>

namespace rideout {

struct BodyRecord;
class Collider;
struct FrictionCurve;
class RigidBody;
class WheelCollider;

class WheelModel {
public:
    struct Ground {
        float fraction = 1.0f;          ///< along the ray
        btVector3 point{0, 0, 0};
        btVector3 normal{0, 1, 0};
        Collider* collider = nullptr;
        btRigidBody* body = nullptr;    ///< a moving ground's body, or null
    };
    /// Casts from → to for a wheel of `body` (skipping it and every trigger); true on a hit.
    using Cast = std::function<bool(const RigidBody& body, const WheelCollider& wheel, const btVector3& from,
                                    const btVector3& to, Ground& ground)>;

    /// Shares of the body's weight each wheel carries, by the lever rule about the centre of mass.
    /// `mounts` are in the body's frame relative to the centre of mass; y is ignored.
    static void sprungShares(const std::vector<glm::vec3>& mounts, std::vector<float>& shares);

    /// One physics step of every live wheel of `body`.
    void step(BodyRecord& body, float dt, int subSteps, const glm::vec3& gravity, const Cast& cast);
    /// A wheel that left its body (or the world) is in the air.
    static void lift(WheelCollider& wheel);

private:
    /// A friction curve with its constants worked out once a step.
    struct Curve {
        float exSlip, invEx, exValue, asSlip, invSpan, asValue, stiffness;
        Curve() = default;
        explicit Curve(const FrictionCurve& c);
        float operator()(float slip) const;
    };
    struct Wheel {
        WheelCollider* collider;
        btVector3 mount;      ///< world
        btVector3 r;          ///< contact point relative to the centre of mass
        btVector3 rt;         ///< where the tyre's forces act, relative to the centre of mass
        btVector3 forward;    ///< along the ground
        btVector3 side;       ///< along the ground, to the wheel's right
        float radius, travel, share, inertia;
        float compression;
        float kUp, kForward, kSide;  ///< inverse effective masses at the contact (kUp: along the normal)
        float load = 0.0f;           ///< N, suspension push of the current sub-step
        float normalImpulse = 0.0f;  ///< N·s, of the current sub-step
        float gripImpulse = 0.0f;    ///< N·s, the load the grip sees in the current sub-step
        float transfer = 0.0f;       ///< load gained per N·s of the body's pull forward
        float longitudinalImpulse = 0.0f;  ///< N·s of the tyre along the body's forward, last sub-step
        float lateralImpulse = 0.0f;       ///< N·s of the tyre along the body's right, last sub-step
        float sideUse = 0.0f;        ///< sideways slip over its extremum slip, 0..1, last sub-step
        float compressionSpeed = 0.0f;
        float upDotNormal = 1.0f;
        bool grounded;
        bool pending = false;
        bool landing = false;        ///< met the ground within this step, coming from the air        ///< the ground lies beyond the wheel, met within this step if at all
        Ground ground;
        // The tyre's settings for this step (the controllers set them between steps).
        Curve forwardCurve, sidewaysCurve;
        float peakForward, peakSide;
        float tanSideEx, invTanSideEx;  ///< of the sideways extremum slip as an angle (at most 1.5 rad)
    };
    std::vector<Wheel> wheels_;
    std::vector<glm::vec3> mounts_;
    std::vector<float> shares_;
};

}  // namespace rideout
