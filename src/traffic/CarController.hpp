#pragma once
// The computer-driven car: a rigid body on four wheel colliders it builds from its visual wheels at
// start. Each frame it fades its body in, removes itself when far from the player and out of every
// camera's view, senses the player and the cars ahead, flashes and honks when blocked, and runs the
// waypoint follower. Each physics step it turns the follower's pace and the brake flag into wheel
// torques through a wheel-speed governor and a six-ratio automatic gearbox, shifts its centre of
// mass for pitch and roll, and drives the visual wheels, the tyre smoke, the brake lights and the
// engine sound. docs/traffic.md describes it.
#include <array>
#include <memory>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "traffic/WayFollower.hpp"

namespace rideout {

class AudioClip;
class AudioSource;
class Light;
class ParticleSystem;
class RigidBody;
class WheelCollider;

class CarController : public Component, public WayFollower {
public:
    using WayMove = rideout::WayMove;
    /// `Empty` parks the car: brake held, no steering, no follower.
    enum class CarMode { AICar = 0, Empty = 1 };
    enum class JWheelDrive { Front = 0, Back = 1, All = 2 };

    struct WheelData : Record {
        Ref<Transform> transform;    ///< the visual wheel
        Ref<SceneObject> go;         ///< the wheel collider's object, made at start
        Ref<WheelCollider> col;
        glm::vec3 startPos{0.0f};    ///< go's local position at start
        float rotation = 0.0f;       ///< degrees of spin shown on the visual wheel
        float maxSteer = 0.0f;       ///< degrees of lock; 0 on the rear wheels
        bool motor = false;          ///< driven
        float curY = 0.0f;           ///< the visual wheel's local height at start
    };

    Ref<SceneObject> checkForActive;  ///< when set and inactive, the throttle is left as it is
    CarMode carMode = CarMode::AICar;
    Ref<Transform> wheelFR, wheelFL, wheelBR, wheelBL;
    bool active = true;               ///< the physics step updates the throttle only while set
    float suspensionDistance = 0.2f;  ///< m
    float springs = 1000.0f;
    float dampers = 2.0f;
    bool AutomaticWheelRadius = true;  ///< keep the radius measured from the wheel's mesh
    float wheelRadius = 0.25f;         ///< m, used when AutomaticWheelRadius is off
    float torque = 100.0f;             ///< engine torque factor
    float brakeTorque = 2000.0f;       ///< N·m on a braked wheel
    float wheelWeight = 3.0f;          ///< kg
    glm::vec3 shiftCentre{0.0f, -0.25f, 0.0f};  ///< centre of mass; x and z rewritten every step
    float maxSteerAngle = 30.0f;       ///< degrees of front lock
    JWheelDrive wheelDrive = JWheelDrive::Front;
    float fwdStiffness = 0.2f, swyStiffness = 0.2f;  ///< designer values; nothing reads them
    Ref<SceneObject> carBody;          ///< body mesh: faded in, tested for visibility; its audio source is the horn
    Ref<AudioSource> audioSource;      ///< the engine loop on the car's root, found at start
    float stiffness = 0.1f;            ///< tyre friction stiffness
    float clearDistance = 110.0f;      ///< m from the player beyond which an unseen car removes itself
    std::vector<Ref<Light>> brakeLights;
    std::vector<Ref<Light>> frontLights;
    Ref<SceneObject> player;           ///< the object named "Player", found at start
    RayHit carHit;                     ///< the last obstacle ray's hit
    float hurnTime = 0.0f;             ///< s blocked
    Ref<SceneObject> hitRight, hitLeft;  ///< side sensor points
    float rotateSpeed = 1.0f;          ///< pace divisor: 3 while dodging
    float shiftDelay = 0.0f;           ///< level time before which no gear change happens
    Ref<AudioSource> switchGear;       ///< designer value; nothing plays it
    int currentGear = 1;               ///< index into gears; 0 is reverse
    float motorRPM = 0.0f;
    float speed = 0.0f;                ///< km/h
    bool automatic = true;
    std::vector<float> gears{-10.0f, 9.0f, 6.0f, 4.5f, 3.0f, 2.5f};
    std::vector<float> efficiencyTable{0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f, 1.0f, 1.0f, 0.95f, 0.8f,
                                       0.7f, 0.6f,  0.5f, 0.45f, 0.4f, 0.36f, 0.33f, 0.3f, 0.2f, 0.1f, 0.05f};
    float efficiencyTableStep = 250.0f;
    float shiftDownRPM = 1500.0f;
    float shiftUpRPM = 2500.0f;
    float idleRPM = 500.0f;
    float wantedRPM = 0.0f;            ///< the governor's wheel-speed target
    float curRotation = 0.0f;          ///< spin angle held while braking
    float brackF = 0.0f;               ///< tyre grip divisor (bounded below when used, kMinGripDivisor)
    std::shared_ptr<const AudioClip> brakeSound;  ///< the tyre-smoke emitters' skid sound
    TemplateRef brakeParticle;         ///< tyre-smoke emitter template
    std::vector<Ref<SceneObject>> Particle = std::vector<Ref<SceneObject>>(4);  ///< made on demand
    float accel = 0.0f;                ///< throttle, set by the physics step
    std::vector<WheelData> wheels;     ///< front right, front left, back right, back left
    glm::vec4 tempcolor{1.0f, 1.0f, 1.0f, 0.0f};  ///< body tint; its alpha fades in
    bool showDebugShapes = false;

    /// km/h above which the car brakes: shoved on from behind, it would take its next turn far
    /// too fast (its own throttle holds it near 27).
    static constexpr float kTopSpeed = 36.0f;
    /// s a car that wants to go stands before it backs away from what holds it, and s it backs.
    static constexpr float kStallAfter = 2.0f;
    static constexpr float kReverseFor = 1.5f;
    /// The pace it backs away at.
    static constexpr float kReversePace = 5.0f;

    /// The grip divisor is never taken below this: at spawn brackF is 0 and standing still drives
    /// it back toward 0, which would ask the tyres for unbounded grip.
    static constexpr float kMinGripDivisor = 1.0f;

    /// Builds one wheel record and its collider object; the message "wheel not connected to
    /// script!" (and false) when `wheel` is unset.
    bool SetWheelParams(Transform* wheel, float maxSteer, bool motor, WheelData& out);
    void ShiftUp();
    void ShiftDown();
    /// The follower's walk and the steering target, as the car runs them each frame.
    void AIWayPoints();

    /// The headlights' level while they are not flashing: lit while the scene's sun (its first
    /// directional light, found at start) is dimmer than at dusk, dark by day and without a sun.
    float headlightLevel() const;

    /// False when the start step stopped at a missing wheel: the car then stands with no wheels.
    bool wheelsBuilt() const { return wheelsBuilt_; }
    /// True while it backs away from what held it.
    bool reversing() const { return reverseTime_ > 0.0f; }

    void start() override;
    void update() override;
    void fixedUpdate() override;

private:
    void fadeIn(float dt);
    void automaticGearbox();
    void wheelStep(WheelData& w, std::size_t index, float step, float& sum, int& driven);
    void tyreSmoke(WheelData& w, std::size_t index);
    /// A wheel's tyre-smoke emitter and skid sound, found on `Particle[index]` when it changes.
    struct Smoke {
        Ref<SceneObject> fx;
        Ref<ParticleSystem> particles;
        Ref<AudioSource> skid;
    };
    Smoke& smokeOf(std::size_t index);
    ParticleSystem* smokeParticles(const Smoke& smoke) const;

    bool wheelsBuilt_ = false;
    std::array<Smoke, 4> smoke_;
    float stallTime_ = 0.0f;    ///< s it has stood wanting to go
    float reverseTime_ = 0.0f;  ///< s left of backing away, steering the other way
    Ref<Light> sun_;
};

}  // namespace rideout
