#pragma once
// A ball joint whose twist about `axis` and swing away from it are limited (shoulders, hips, neck).
#include "platform/physics/Joint.hpp"

namespace rideout {

class ConeTwistJoint : public Joint {
public:
    glm::vec3 swingAxis{0.0f, 1.0f, 0.0f};  ///< second axis in this object's frame (the first swing direction)
    float twistLimit = 20.0f;    ///< degrees each way about `axis`
    float swingLimit1 = 30.0f;   ///< degrees toward `swingAxis`
    float swingLimit2 = 30.0f;   ///< degrees toward the third axis (axis × swingAxis)

protected:
    glm::vec3 secondaryAxis() const override { return swingAxis; }
    std::unique_ptr<btTypedConstraint> makeConstraint(btRigidBody& a, btRigidBody* b, const btTransform& frameA,
                                                      const btTransform& frameB) override;
};

}  // namespace rideout
