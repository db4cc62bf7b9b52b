#pragma once
// Turns about `axis` through `anchor` only (knees, elbows).
#include "platform/physics/Joint.hpp"

namespace rideout {

class HingeJoint : public Joint {
public:
    bool useLimits = false;    ///< keep the angle between the limits
    float lowerLimit = -90.0f; ///< degrees, from the pose at creation
    float upperLimit = 90.0f;  ///< degrees

protected:
    std::unique_ptr<btTypedConstraint> makeConstraint(btRigidBody& a, btRigidBody* b, const btTransform& frameA,
                                                      const btTransform& frameB) override;
};

}  // namespace rideout
