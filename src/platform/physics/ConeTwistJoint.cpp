#include "platform/physics/ConeTwistJoint.hpp"

#include <btBulletDynamicsCommon.h>

#include <glm/glm.hpp>

#include "platform/core/Reflection.hpp"
#include "platform/physics/RigidBody.hpp"

namespace rideout {

RIDEOUT_COMPONENT(ConeTwistJoint, {
    t.field("connectedBody", &ConeTwistJoint::connectedBody);
    t.field("anchor", &ConeTwistJoint::anchor);
    t.field("axis", &ConeTwistJoint::axis);
    t.field("enableCollision", &ConeTwistJoint::enableCollision);
    t.field("swingAxis", &ConeTwistJoint::swingAxis);
    t.field("twistLimit", &ConeTwistJoint::twistLimit);
    t.field("swingLimit1", &ConeTwistJoint::swingLimit1);
    t.field("swingLimit2", &ConeTwistJoint::swingLimit2);
})

std::unique_ptr<btTypedConstraint> ConeTwistJoint::makeConstraint(btRigidBody& a, btRigidBody* b,
                                                                  const btTransform& frameA, const btTransform& frameB) {
    std::unique_ptr<btConeTwistConstraint> cone =
        b ? std::make_unique<btConeTwistConstraint>(a, *b, frameA, frameB) : std::make_unique<btConeTwistConstraint>(a, frameA);
    cone->setLimit(glm::radians(swingLimit1), glm::radians(swingLimit2), glm::radians(twistLimit));
    return cone;
}

}  // namespace rideout
