/*
 * Builds a Bullet hinge between two bodies, or between one body and the world, from joint frames
 * whose axes are first reordered to suit Bullet. Angle limits are set only when asked for.
 */
#include "platform/physics/HingeJoint.hpp"

#include <btBulletDynamicsCommon.h>

#include <glm/glm.hpp>

#include "platform/core/Reflection.hpp"
#include "platform/physics/RigidBody.hpp"

namespace rideout {

void registerHingeJointTypes(TypeRegistry& types) {
    types.component<HingeJoint>("HingeJoint", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(connectedBody, anchor, axis, enableCollision, useLimits, lowerLimit,
                                upperLimit));
    });
}

std::unique_ptr<btTypedConstraint> HingeJoint::makeConstraint(btRigidBody& a, btRigidBody* b, const btTransform& frameA,
                                                              const btTransform& frameB) {
    // Bullet turns hinges about the frame's Z; ours is X.
    const btMatrix3x3 toZ(0, 0, 1, 1, 0, 0, 0, 1, 0);
    // The new X is the old Y, the new Y the old Z and the new Z the old X, which stays
    // right-handed. Both frames need the same turn to remain aligned.
    btTransform fa(frameA.getBasis() * toZ, frameA.getOrigin());
    btTransform fb(frameB.getBasis() * toZ, frameB.getOrigin());
    std::unique_ptr<btHingeConstraint> hinge =
        b ? std::make_unique<btHingeConstraint>(a, *b, fa, fb) : std::make_unique<btHingeConstraint>(a, fa);
    if (useLimits) hinge->setLimit(glm::radians(lowerLimit), glm::radians(upperLimit));
    return hinge;
}

}  // namespace rideout
