/*
 * Builds a Bullet cone-twist constraint from the two joint frames and sets its limits. Without a
 * second body, the first is tied to the world.
 */
#include "platform/physics/ConeTwistJoint.hpp"

#include <btBulletDynamicsCommon.h>

#include <glm/glm.hpp>

#include "platform/core/Reflection.hpp"
#include "platform/physics/RigidBody.hpp"

namespace rideout {

void registerConeTwistJointTypes(TypeRegistry& types) {
    types.component<ConeTwistJoint>("ConeTwistJoint", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(connectedBody, anchor, axis, enableCollision, swingAxis, twistLimit,
                                swingLimit1, swingLimit2));
    });
}

std::unique_ptr<btTypedConstraint> ConeTwistJoint::makeConstraint(btRigidBody& a, btRigidBody* b,
                                                                  const btTransform& frameA, const btTransform& frameB) {
    std::unique_ptr<btConeTwistConstraint> cone =
        b ? std::make_unique<btConeTwistConstraint>(a, *b, frameA, frameB) : std::make_unique<btConeTwistConstraint>(a, frameA);
    // The order matters: swing toward Y, swing toward Z, then twist. The defaults of 30, 30 and 20
    // degrees arrive as about 0.52, 0.52 and 0.35 radians.
    cone->setLimit(glm::radians(swingLimit1), glm::radians(swingLimit2), glm::radians(twistLimit));
    return cone;
}

}  // namespace rideout
