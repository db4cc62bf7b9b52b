#pragma once
// A computer-ridden motorcycle in the traffic. Each frame it runs the shared waypoint follower,
// steers toward the next lane node with its side offset, turns the handlebar, forces the body's
// roll to a lean that grows with steering and speed (it never balances by itself), brakes and
// honks when the player stands in front or beside a turn, and removes itself far from the player
// when out of sight. Each physics step it turns the follower's pace into a small throttle, runs a
// five-speed automatic gearbox with reverse, works out engine speed and efficiency, puts drive and
// brake torque on its two wheel colliders (the front steers, the rear drives), spins and suspends
// the visible wheels, lights the brake lights, plays the ground effects by surface tag and drives
// the engine, boost and air sounds. Its rider (AIBikeAnimation) sets and clears `crash`.
//
// Physics step (fixedUpdate), in order: 1 speed  2 centre of mass  3 throttle  4 brake lights
//   5 gearbox  6 centre-of-mass shift, reverse  7 wanted engine speed  8 per wheel (front first):
//   a drive sample  b brake torque  c boost  d spin  e ground contact, effects, suspension
//   9 engine speed and limiter  10 drive torque, steering angle and the turn-rate hold  11 engine sound
//   12 crashed centre
// Frame (update): despawn, parked, sensing, horn, follower, steering target, handlebar angle, lean,
//   handlebar, forced roll.
#include <array>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/Reflection.hpp"
#include "traffic/WayFollower.hpp"

namespace rideout {

class AudioClip;
class AudioSource;
class Light;
class ParticleSystem;
class RigidBody;
class WheelCollider;

class BikeController : public Component, public WayFollower {
public:
    using WayMove = rideout::WayMove;
    /// Role: `Empty` parks (brake held, no throttle, wheels straight), `AICar` rides; with the
    /// others the frame's steering runs but the physics step leaves throttle and steering alone.
    enum class CarMode { Empty = 0, Player = 1, AICar = 2, AiBike = 3 };

    struct ConnectWheel : Record {
        Ref<Transform> wheelFront;  ///< visual front wheel, spun about its x axis
        Ref<Transform> wheelBack;   ///< visual rear wheel
        Ref<Transform> AxleFront;   ///< fork end; its local height is the visible suspension travel
        Ref<Transform> AxleBack;    ///< swing-arm end
    };
    struct WheelSetting : Record {
        bool AutomaticRadius = true;  ///< keep the radius the collider takes from the wheel's mesh
        float Radius = 0.25f;         ///< m, used when AutomaticRadius is off
        float Weight = 3.0f;          ///< wheel collider mass (spin inertia)
        float Distance = 0.2f;        ///< m of suspension travel
    };
    struct BikeWheels : Record {
        ConnectWheel wheels;
        WheelSetting setting;
    };
    struct BikeLights : Record {
        std::vector<Ref<Light>> brakeLights;  ///< glow with a negative throttle or at a standstill
    };
    struct BikeSounds : Record {
        Ref<AudioSource> lowCrash;    ///< collision sound, also faded up by air time
        Ref<AudioSource> nitro;       ///< boost sound
        Ref<AudioSource> switchGear;  ///< gear change click
    };
    struct BikeParticles : Record {
        TemplateRef brakeParticleTemplate;   ///< wheel ground effect, made per wheel on first contact
        Ref<ParticleSystem> shiftParticle1;  ///< boost exhaust
        Ref<ParticleSystem> shiftParticle2;
    };
    /// One kind of ground, matched by the tag of the collider under a wheel.
    struct HitGround : Record {
        std::string tag = "street";
        std::shared_ptr<AudioClip> groundSound;
        glm::vec4 brakeColor{0.0f};
    };
    struct BikeSetting : Record {
        bool showDebugShapes = false;
        std::vector<HitGround> hitGround;
        Ref<Transform> bikeSteer;          ///< handlebar
        float springs = 7000.0f;           ///< N/m suspension spring
        float dampers = 10.0f;             ///< N·s/m suspension damper
        float bikePower = 70.0f;           ///< torque factor normally
        float shiftPower = 100.0f;         ///< torque factor while boosting
        float brakePower = 500.0f;         ///< N·m brake torque with a negative throttle
        glm::vec3 shiftCentre{0.0f, -0.6f, 0.0f};  ///< m, centre of mass, rewritten during the ride
        glm::vec3 shiftSpeed{0.0f, -0.5f, -0.8f};  ///< m, centre of mass while boosting nose-up
        float maxSteerAngle = 30.0f;       ///< degrees of front-wheel lock
        float maxTurn = 1.5f;              ///< degrees of lean per degree of handlebar
        float shiftDownRPM = 1500.0f;
        float shiftUpRPM = 4000.0f;
        float idleRPM = 700.0f;
        float stiffness = 0.1f;            ///< tyre friction stiffness of both wheels
        bool automatic = true;
        std::vector<float> gears{-10.0f, 9.0f, 6.0f, 4.5f, 3.0f, 2.5f};  ///< ratios; 0 is reverse
    };
    struct WheelComponent : Record {
        Ref<Transform> wheel;
        Ref<Transform> axle;
        Ref<WheelCollider> collider;
        glm::vec3 startPos{0.0f};  ///< the axle's local position at start
        float rotation = 0.0f;     ///< degrees of spin, 0..360
        float maxSteer = 0.0f;     ///< degrees of steering lock
        bool drive = false;        ///< receives engine torque
        float pos_y = 0.0f;        ///< highest local height the axle may take
    };

    CarMode carMode = CarMode::AICar;
    Ref<SceneObject> player;        ///< the object named "Player", found at start
    Ref<Transform> carBody;         ///< body mesh: its renderer decides despawn visibility, its audio is the horn
    float hurnTime = 0.0f;          ///< s held up by the player
    float clearDistance = 110.0f;   ///< m from the player beyond which an unseen motorcycle removes itself
    bool active = true;             ///< false: the physics step leaves the throttle as it is
    Ref<Transform> hitRight;        ///< right sensor point
    Ref<Transform> hitLeft;         ///< left sensor point
    float rotateSpeed = 1.0f;       ///< throttle divisor, 1 every frame
    BikeWheels bikeWheels;
    BikeLights bikeLights;
    BikeSounds bikeSounds;
    BikeParticles bikeParticles;
    std::vector<Ref<SceneObject>> Particle = std::vector<Ref<SceneObject>>(4);
    BikeSetting bikeSetting;
    glm::quat SteerRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool grounded = true;           ///< the rear wheel touched the ground in the last step
    float MotorRotation = 0.0f;     ///< degrees of lean (roll)
    bool crash = false;             ///< rider thrown off; set and cleared by AIBikeAnimation
    float steer2 = 0.0f;            ///< degrees, smoothed handlebar angle
    float accel = 0.0f;             ///< throttle, negative brakes
    bool shifmotor = false;         ///< boost available
    float curTorque = 100.0f;
    float powerShift = 100.0f;      ///< boost reserve 0..100
    bool shift = false;             ///< boost requested (designer flag)
    float speed = 0.0f;             ///< km/h
    std::vector<float> efficiencyTable{0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f, 1.0f, 1.0f, 0.95f, 0.8f,
                                       0.7f, 0.6f, 0.5f, 0.45f, 0.4f, 0.36f, 0.33f, 0.3f, 0.2f, 0.1f, 0.05f};
    float efficiencyTableStep = 250.0f;
    float shiftDelay = 0.0f;        ///< s since the scene loaded of the earliest next gear change
    Ref<AudioSource> audioSource;   ///< engine sound, on the motorcycle's own object
    int currentGear = 1;            ///< index into bikeSetting.gears; 0 is reverse
    float motorRPM = 0.0f;
    float wantedRPM = 0.0f;
    std::vector<WheelComponent> wheels;

    /// m from hitFront within which the player stops the motorcycle.
    static constexpr float kFrontSense = 2.0f;
    /// m from a side sensor within which the player stops a turning motorcycle.
    static constexpr float kSideSense = 1.5f;
    static constexpr float kHornAfter = 4.0f;

    WheelComponent SetWheelComponent(Transform* wheel, Transform* axle, bool drive, float maxSteer);
    void AIWayPoints();
    void ShiftUp();
    void ShiftDown();
    /// Entry of efficiencyTable that applies at an engine speed (0 without a table).
    int efficiencyBand(float rpm) const;
    /// Engine speed after one update from `motorRPM` toward `wheelRpm` × the gear's ratio, limiter
    /// included.
    float nextMotorRPM(float wheelRpm) const;
    /// Engine sound pitch at `motorRPM`.
    float enginePitch() const;

    void start() override;
    void update() override;
    void fixedUpdate() override;
    void onCollisionBegin(const Collision&) override;
    void onDebugDraw(DebugDraw&) override;

private:
    float ratio() const;
    void gearbox();
    void turnRateHold(float dt);
    void boostStep();
    void groundContact(WheelComponent& w, std::size_t index, float dt);
    void groundEffect(WheelComponent& w, std::size_t index, const std::string& surfaceTag, float dt);

    Ref<RigidBody> body_;
};

}  // namespace rideout
