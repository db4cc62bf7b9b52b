#include "platform/physics/HingeJoint.hpp"

#include <btBulletDynamicsCommon.h>

namespace rideout {
std::unique_ptr<btTypedConstraint> HingeJoint::makeConstraint(RigidBody&, RigidBody*) { return nullptr; }
}  // namespace rideout
