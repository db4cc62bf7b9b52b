#pragma once
// The rider seated on the player's motorcycle. Every frame it feeds the rider's rig ("speed",
// "right", "grounded") and, in the rig's inverse-kinematics pass, pins the hands to the grips and
// the feet to the pegs. A short probe ray from the front of the motorcycle that meets something
// foreign above 50 km/h throws the rider off as a ragdoll and sets BikeControl::crash for RestTime
// seconds; then the rider is put back in the saddle and the motorcycle is righted. Nothing else
// sets or clears `crash`.
//
// Frame (update): rest countdown, probe, crash test, restore, then the rig feed (steer, ground
// contact, signed speed, parameters). The rig pass follows update (docs/engine.md, frame order).
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "camera/RagdollSwitch.hpp"
#include "platform/anim/Limb.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {

class AudioSource;
class BikeControl;
class Collider;
class Joint;
class Rig;
class RigidBody;

class BikeAnimation : public Component {
public:
    /// Grip and peg targets on the motorcycle; each may be missing and is then skipped.
    struct IKPointsClass : Record {
        Ref<Transform> rightHand;  ///< right grip
        Ref<Transform> leftHand;   ///< left grip
        Ref<Transform> rightFoot;  ///< right peg
        Ref<Transform> leftFoot;   ///< left peg
    };

protected:
    Ref<Rig> animator;  ///< the rider's rig, taken from `player` at creation

public:
    bool ikActive = false;          ///< pin the hands and feet with inverse kinematics
    float RestTime = 5.0f;          ///< seconds the rider stays off after a crash
    IKPointsClass IKPoints;         ///< grip and peg targets
    Ref<Transform> myBike;          ///< motorcycle root, carrying BikeControl and the rigid body
    Ref<Transform> player;          ///< rider's root: carries the rig; the bodies under it are the ragdoll
    Ref<Transform> eventPoint;      ///< origin and orientation of the crash probe, at the front
    Ref<AudioSource> crashSound;    ///< played when the rider leaves the saddle
    Ref<RigidBody> bikeRigidbody;   ///< the motorcycle's rigid body, found at creation
    Ref<BikeControl> BikeScript;    ///< the motorcycle's controller, found at creation
    glm::vec3 myPosition{0.0f};     ///< metres, rider's local position in the saddle
    glm::quat myRotation{1.0f, 0.0f, 0.0f, 0.0f};  ///< rider's local rotation in the saddle
    float timer = 0.0f;             ///< seconds of rest left after a crash; 0 while riding
    float steer = 0.0f;             ///< −1..1, smoothed steering fed to the rig
    float speed = 0.0f;             ///< km/h fed to the rig, negative when reversing
    float groundedTime = 0.0f;      ///< grace before the rig hears the wheels left the ground
    bool grounded = true;           ///< ground contact fed to the rig

    /// true: the rider's bodies fall and collide; false: kinematic, collision-free passenger.
    void DisableRagdoll(bool active);
    /// Ends a crash at once, as a respawn does: the rider back in the saddle and BikeControl::crash
    /// cleared. The motorcycle is not righted: whoever ends the crash places it.
    void endCrash();

    Rig* rig() const;
    /// Direction of this frame's probe (world, not unit length).
    const glm::vec3& probeDirection() const { return probeDirection_; }

    void awake() override;
    void update() override;
    void onRigIk(Rig& rig) override;
    void onDebugDraw(DebugDraw& draw) override;

private:
    bool crashTest();
    void throwRider();
    void restore();
    void feedRig(float dt);

    glm::vec3 probeDirection_{0.0f, 0.0f, 1.0f};
    RagdollSwitch ragdoll_;  ///< the bodies under `player` and their seat poses
};

}  // namespace rideout
