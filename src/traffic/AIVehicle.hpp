#pragma once
// The scripted traffic vehicle: a driver without a drivetrain. Each frame it senses the player and
// the obstacles ahead, honks when blocked, runs the waypoint follower and publishes `accel`,
// `steer` and `brake` for the vehicle's body (AIVehicleBody) to turn into motion. It removes itself
// once it is more than `clearDistance` from the player, in view or not.
#include "platform/core/Component.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "traffic/WayFollower.hpp"

namespace rideout {

class AudioSource;

class AIVehicle : public Component, public WayFollower {
public:
    using WayMove = rideout::WayMove;

    Ref<AudioSource> horn;           ///< played when the vehicle has been blocked for 4 s
    Ref<SceneObject> player;         ///< the object tagged "Player", found at start
    RayHit carHit;                   ///< result of the last obstacle ray
    float hurnTime = 0.0f;           ///< s the vehicle has been blocked
    float clearDistance = 110.0f;    ///< m from the player beyond which the vehicle removes itself
    float accel = 0.0f;              ///< output: throttle, pace / rotateSpeed / 250; 0 while braking
    float rotateSpeed = 1.0f;        ///< pace divisor: 3 while dodging

    /// The player nearer than this to hitFront brakes the vehicle (m).
    static constexpr float kPlayerBrakeDistance = 2.0f;
    /// Seconds blocked before the horn sounds.
    static constexpr float kHornAfter = 4.0f;

    /// The follower's walk and the steering target, as the owner runs them each frame.
    void AIWayPoints();

    void start() override;
    void update() override;
};

}  // namespace rideout
