#pragma once
// The rider of a computer-ridden motorcycle (BikeController), built from the one rider skeleton
// (RiderRagdoll) like the player's. Every frame it feeds the rider's rig with the motorcycle's
// speed, steering and ground contact, and in the rig's inverse-kinematics pass (when `ikActive`)
// pins the hands to the grips and the feet to the pegs. A short probe ray from the front that
// meets something foreign above 50 km/h throws the rider off as a ragdoll and sets
// BikeController::crash; `RestTime` seconds after the last such hit the rider is seated again and
// `crash` cleared. While the rider rests, `RestGUI` (when set) fades in over the screen on the
// immediate-mode GUI pass.
//
// Frame (update): rest countdown, probe, crash test, restore, then the rig feed.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

#include "camera/RagdollSwitch.hpp"
#include "platform/anim/Limb.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {

class AudioSource;
class BikeController;
class Collider;
class Joint;
class Rig;
class RigidBody;
class Texture;

class AIBikeAnimation : public Component {
public:
    Ref<Rig> animator;                 ///< the rider's rig, taken from `player` at start
    bool ikActive = false;             ///< pin the hands and feet with inverse kinematics
    float RestTime = 5.0f;             ///< seconds the rider stays off after a crash
    Ref<Transform> myBike;             ///< the motorcycle: carries BikeController, the rider's parent while riding
    Ref<AudioSource> crashSound;       ///< played once when the rider is thrown
    Ref<Transform> player;             ///< the rider's root: carries the rig
    Ref<Transform> playerRoot;         ///< root of the ragdoll's bones
    Ref<Transform> eventPoint;         ///< origin and orientation of the crash probe
    Ref<Transform> rightHandObj;       ///< right grip
    Ref<Transform> leftHandObj;        ///< left grip
    Ref<Transform> rightFootObj;       ///< right peg
    Ref<Transform> leftFootObj;        ///< left peg
    std::shared_ptr<Texture> RestGUI;  ///< faded in over the screen while the rider rests; none: nothing drawn
    float AlphaColor = 0.0f;           ///< current opacity of RestGUI
    Ref<BikeController> BikeScript;    ///< the motorcycle's controller, taken at start
    glm::vec3 myPosition{0.0f};        ///< rider's local position in the saddle
    glm::quat myRotation{1.0f, 0.0f, 0.0f, 0.0f};
    float timer = 0.0f;                ///< seconds of rest left; 0 while riding
    float steer = 0.0f;                ///< steering fed to the rig
    float speed = 0.0f;                ///< km/h fed to the rig, negative in reverse
    float groundedTime = 0.0f;         ///< grace before the rig hears the wheels left the ground
    bool grounded = true;              ///< ground contact fed to the rig

    /// km/h a probe hit must exceed to throw the rider.
    static constexpr float kCrashSpeed = 50.0f;

    /// true: the ragdoll's bodies fall and collide; false: kinematic and collision-free, seated.
    void DisableRagdoll(bool active);

    void start() override;
    void update() override;
    void onRigIk(Rig& rig) override;
    void onGui(Gui& gui) override;
    void onDebugDraw(DebugDraw& draw) override;

private:
    bool probeHits();
    void throwRider();
    void restore();
    void feedRig(float dt);
    bool riderOn() const;

    glm::vec3 probeDirection_{0.0f, 0.0f, 1.0f};
    RagdollSwitch ragdoll_;  ///< the bodies under the rider and their seat poses
};

}  // namespace rideout
