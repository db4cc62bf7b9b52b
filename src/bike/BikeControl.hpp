#pragma once
// The player's motorcycle: a rigid body on two wheel colliders, driven from the on-screen controls
// (or the keyboard), with its drivetrain, chassis, lights, sounds, particles and visual lean.
//
// Work of one physics step, in order (fixedUpdate):
//   1 speed          2 upright hold and centre of mass    3 input          4 brake lights
//   5 automatic gear 6 reverse handling                   7 demanded engine speed
//   8 per wheel, front first: a engine-speed sample, b crash colliders, c braking and grip,
//     d rear grip, e power shift (so twice a step), f visual spin, g contact, effects, suspension
//   9 engine speed and efficiency   10 drive torque, steering angle and the turn-rate hold
//   11 engine sound
// Work of one frame (update): manual gear keys, steering smoothing, lean, handlebar, crash pose,
// roll correction, wheelie.
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

#include "bike/ControlMode.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {

class AudioClip;
class AudioSource;
class CanvasController;
class Collider;
class Light;
class ParticleSystem;
class RigidBody;
class WheelCollider;
class WheelSkidmarks;

class BikeControl : public Component {
public:
    struct ConnectWheel : Record {
        Ref<Transform> wheelFront;  ///< visual front wheel, spun by the physics step
        Ref<Transform> wheelBack;   ///< visual rear wheel
        Ref<Transform> AxleFront;   ///< fork, moved up and down by the suspension
        Ref<Transform> AxleBack;    ///< swing arm end, moved up and down by the suspension
    };
    struct WheelSetting : Record {
        float Radius = 0.3f;      ///< metres, both wheel colliders
        float Weight = 1000.0f;   ///< wheel collider mass (its spin inertia is capped by the wheel model)
        float Distance = 0.2f;    ///< metres of suspension travel
    };
    struct BikeWheels : Record {
        ConnectWheel wheels;   ///< wheel and axle transforms
        WheelSetting setting;  ///< wheel collider settings
    };
    struct BikeLights : Record {
        std::vector<Ref<Light>> brakeLights;  ///< blend to intensity 8 while braking or stopped
    };
    struct BikeSounds : Record {
        Ref<AudioSource> IdleEngine;  ///< engine layer at idle
        Ref<AudioSource> LowEngine;   ///< engine layer off the throttle
        Ref<AudioSource> HighEngine;  ///< engine layer under load
        Ref<AudioSource> lowCrash;    ///< played when a collision begins
        Ref<AudioSource> nitro;       ///< power-shift sound
        Ref<AudioSource> switchGear;  ///< gear-change sound
    };
    struct BikeParticles : Record {
        TemplateRef brakeParticleTemplate;  ///< wheel effect (particles), copied per wheel on first contact
        Ref<ParticleSystem> shiftParticle1;  ///< power-shift particles
        Ref<ParticleSystem> shiftParticle2;  ///< power-shift particles
    };
    /// One kind of surface, matched by the tag of the collider under a wheel.
    struct HitGround : Record {
        std::string tag = "street";                  ///< collider tag this entry applies to
        bool grounded = false;                       ///< surface throws dust or spray whenever ridden on
        std::shared_ptr<AudioClip> brakeSound;   ///< skid sound on this surface
        std::shared_ptr<AudioClip> groundSound;  ///< rolling sound on this surface
        glm::vec4 brakeColor{1.0f};                  ///< start colour of the wheel particles
    };
    struct BikeSetting : Record {
        bool showDebugShapes = false;                ///< draw the body box and the centre of mass
        std::vector<HitGround> hitGround;            ///< surface kinds, matched in order
        Ref<Transform> bikerMan;                     ///< the rider
        std::vector<Ref<Transform>> cameraSwitchView;  ///< fixed camera mounts
        Ref<Transform> MainBody;                     ///< visual body that leans and wheelies
        Ref<Transform> bikeSteer;                    ///< handlebar, turned with the front wheel
        float maxWheelie = 40.0f;       ///< degrees, wheelie angle limit
        float speedWheelie = 30.0f;     ///< degrees a second at speed 50 while power-shifting
        float slipBrake = 3.0f;         ///< rear slip target while hand-braking with throttle
        float springs = 35000.0f;       ///< N/m suspension spring
        float dampers = 4000.0f;        ///< N·s/m suspension damper
        float bikePower = 120.0f;       ///< torque factor normally
        float shiftPower = 150.0f;      ///< torque factor during a power shift
        float brakePower = 8000.0f;     ///< N·m brake torque
        glm::vec3 shiftCentre{0.0f, -0.6f, 0.0f};  ///< metres, centre of mass in the bike's space
        float maxSteerAngle = 30.0f;    ///< degrees, front wheel lock
        float maxTurn = 1.5f;           ///< degrees of lean per degree of steering
        float shiftDownRPM = 1500.0f;   ///< automatic downshift below this engine speed
        float shiftUpRPM = 4000.0f;     ///< automatic upshift above this engine speed
        float idleRPM = 700.0f;         ///< idle engine speed
        float stiffness = 1.0f;         ///< friction stiffness of both wheels
        bool automaticGear = true;      ///< automatic gearbox
        std::vector<float> gears{-10.0f, 9.0f, 6.0f, 4.5f, 3.0f, 2.5f};  ///< ratios; 0 reverse, 1..5 forward
        float LimitBackwardSpeed = 60.0f;   ///< shown km/h; no drive torque at or above it in reverse
        float LimitForwardSpeed = 220.0f;   ///< shown km/h; no drive torque at or above it forward
    };
    /// One wheel, built at creation.
    struct WheelComponent : Record {
        Ref<Transform> wheel;          ///< visual wheel
        Ref<Transform> axle;           ///< fork or swing arm
        Ref<WheelCollider> collider;   ///< the wheel collider
        glm::vec3 startPos{0.0f};      ///< axle's local position at creation
        float rotation = 0.0f;         ///< degrees of visual spin, 0..360
        float maxSteer = 0.0f;         ///< degrees of steering lock of this wheel
        bool drive = false;            ///< driven wheel
        float pos_y = 0.0f;            ///< local height of the collider object at creation
    };

    ControlMode controlMode = ControlMode::simple;
    bool activeControl = false;
    BikeWheels bikeWheels;
    BikeLights bikeLights;
    BikeSounds bikeSounds;
    BikeParticles bikeParticles;
    std::vector<Ref<SceneObject>> Particle = std::vector<Ref<SceneObject>>(4);
    BikeSetting bikeSetting;
    glm::quat SteerRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool grounded = true;
    float MotorRotation = 0.0f;
    bool crash = false;
    bool canCrash = false;
    float steer = 0.0f;
    bool brake = false;
    float slip = 0.0f;
    bool Backward = false;
    float steer2 = 0.0f;
    float accel = 0.0f;
    bool shifmotor = false;
    float curTorque = 100.0f;
    float powerShift = 100.0f;
    bool shift = false;
    float flipRotate = 0.0f;
    float speed = 0.0f;
    std::vector<float> efficiencyTable{0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f, 1.0f, 1.0f, 0.95f, 0.8f,
                                       0.7f, 0.6f, 0.5f, 0.45f, 0.4f, 0.36f, 0.33f, 0.3f, 0.2f, 0.1f, 0.05f};
    float efficiencyTableStep = 250.0f;
    float shiftDelay = 0.0f;
    float Pitch = 0.0f;
    float PitchDelay = 0.0f;
    float shiftTime = 0.0f;
    int currentGear = 0;
    bool NeutralGear = true;
    float motorRPM = 0.0f;
    float wantedRPM = 0.0f;
    float w_rotate = 0.0f;
    Ref<RigidBody> myRigidbody;
    bool shifting = false;
    float Wheelie = 0.0f;
    glm::quat deltaRotation1{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat deltaRotation2{1.0f, 0.0f, 0.0f, 0.0f};
    Ref<CanvasController> canvasController;
    float accelFwd = 0.0f;
    float accelBack = 0.0f;
    float steerAmount = 0.0f;
    std::vector<WheelComponent> wheels;

    WheelComponent SetWheelComponent(Transform* wheel, Transform* axle, bool drive, float maxSteer, float pos_y);
    void ShiftUp();
    void ShiftDown();
    /// Entry of efficiencyTable the last engine-speed update chose.
    int efficiencyIndex() const { return efficiencyIndex_; }

    void awake() override;
    void fixedUpdate() override;
    void update() override;
    void onCollisionBegin(const Collision&) override;
    void onDebugDraw(DebugDraw&) override;

private:
    void readInput();
    void updateBrakeLights();
    void automaticGearChange();
    void reverseHandling();
    float engineSpeedSample(const WheelComponent& w) const;
    void applyCrashColliders(WheelComponent& w, std::size_t index);
    void brakeAndGrip(WheelComponent& w, bool rear);
    void rearGrip(WheelComponent& w);
    void powerShiftStep(float dt);
    void spinWheel(WheelComponent& w, float dt);
    void groundContact(WheelComponent& w, std::size_t index, float dt);
    void wheelEffects(WheelComponent& w, std::size_t index, float sidewaysSlip, const std::string& surfaceTag,
                      float dt);
    void engineSpeed(float sum, int count);
    void driveTorque(WheelComponent& w);
    /// N·m the engine turns the driven wheel with at this efficiency, through the current gear.
    float engineTorque(float efficiency) const;
    void steeringAngle(WheelComponent& w);
    void turnRateHold(float dt);
    void engineSound();
    float ratio() const;

    /// Components a physics step looks for on one wheel's objects: found again only when the
    /// object looked in, or the engine's structure, is no longer the one they were found for.
    struct WheelParts {
        struct Key {
            const SceneObject* in = nullptr;
            std::uint64_t at = 0;
        };
        Key crashKey, marksKey, airKey, fxKey;
        Collider* crashCollider = nullptr;   ///< on the visual wheel, on while crashed
        WheelSkidmarks* marks = nullptr;     ///< on the wheel collider's object
        ParticleSystem* airParticles = nullptr;  ///< on the wheel effect, stopped while airborne
        ParticleSystem* fxParticles = nullptr;   ///< in the wheel effect's subtree
        AudioSource* fxAudio = nullptr;          ///< on the wheel effect
    };
    WheelParts& partsOf(std::size_t index);
    std::vector<WheelParts> wheelParts_;

    int efficiencyIndex_ = 0;  ///< efficiency table entry chosen by the last engine-speed update
    /// Set while crashed, cleared by the first physics step after: until that step the body still
    /// has its crashed pose and the righting turn asked at the end of the rest is pending, which a
    /// roll correction from the old pose would undo (a motorcycle lying on its side would come
    /// back upside down and sink through the road).
    bool rightingPending_ = false;
};

}  // namespace rideout
