#pragma once

namespace rideout {

class RigidBody;
class Transform;
class WheelCollider;

/// How far the yaw of a motorcycle on both wheels is held to its steering.
enum class YawBeyondGrip { Kept, Cut };

/// The body's angular drag (10 on the ground) pulls a motorcycle's yaw rate toward none and leaves
/// it a third of the turn the front tyre makes. On both wheels this pulls it toward the rate the
/// wheelbase gives at the front wheel's steering angle instead, within what the tyres' grip allows
/// at this speed. With `Cut`, a yaw beyond that grip is cut back to it: the body would only spin
/// past the way it is going (the computer riders' hard turns onto a lane overshot without it).
/// Called in the physics step, after the steering angle is set; does nothing below 1 m/s.
void holdTurnRate(RigidBody& body, const Transform& self, const WheelCollider& front, const WheelCollider& rear,
                  float dt, YawBeyondGrip beyondGrip);

}  // namespace rideout
