#pragma once
// The body of the scripted traffic vehicle, a light delivery van: a rigid body driven by forces,
// with no wheel colliders. Each physics step it holds its ride height over the road with a damped
// spring along one ray, pulls its speed along its heading toward `accel` × `speedPerAccel` (or
// brakes), cancels its sideways slide as tyres would, and turns at the rate a car with
// `wheelBase` and `steer` × `maxSteerAngle` of lock turns. It reads the AIVehicle on its object.
//
// With neither pedal pressed (no throttle, no brake) a van on its lane creeps at `creepSpeed`, as an
// automatic does at idle. A van without a lane (a parked one) holds still.
#include "platform/core/Component.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {

class AIVehicle;
class RigidBody;

class AIVehicleBody : public Component {
public:
    float speedPerAccel = 175.0f;      ///< m/s of target speed per unit of accel (pace 10 → 7 m/s)
    float driveAcceleration = 3.0f;    ///< m/s², most the engine adds
    float brakeDeceleration = 9.0f;    ///< m/s², most the brakes take
    float creepSpeed = 1.5f;           ///< m/s on a lane with neither pedal pressed
    float speedResponse = 0.6f;        ///< s to close the gap to the target speed
    float maxSteerAngle = 30.0f;       ///< degrees of front-wheel lock at steer 1
    float wheelBase = 3.0f;            ///< m between the axles
    float sideGrip = 10.0f;            ///< 1/s, rate at which a sideways slide is cancelled
    float rideHeight = 0.0f;           ///< m of the object's origin above the road at rest
    float suspensionReach = 1.0f;      ///< m below the origin the road is still felt
    float springRate = 60.0f;          ///< 1/s², ride-height spring per kg
    float damperRate = 14.0f;          ///< 1/s, ride-height damper per kg
    bool grounded = false;             ///< the road was felt in the last step
    int feelEvery = 4;                 ///< steps between rays down to the road; between them its plane stands

    void awake() override;
    void start() override;
    void fixedUpdate() override;

private:
    Ref<AIVehicle> driver_;
    Ref<RigidBody> body_;
    // The road as last felt: a point and normal of its plane, and steps until it is felt again.
    bool roadFelt_ = false;
    glm::vec3 roadPoint_{0.0f};
    glm::vec3 roadNormal_{0.0f, 1.0f, 0.0f};
    int stepsToFeel_ = 0;
};

}  // namespace rideout
