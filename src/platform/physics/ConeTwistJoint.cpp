#include "platform/physics/ConeTwistJoint.hpp"

#include <btBulletDynamicsCommon.h>

namespace rideout {
std::unique_ptr<btTypedConstraint> ConeTwistJoint::makeConstraint(RigidBody&, RigidBody*) { return nullptr; }
}  // namespace rideout
