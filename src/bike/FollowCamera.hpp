#pragma once
// A plain chase view for test scenes: stays behind and above the object tagged "Player", looking
// at it, with the yaw smoothed so that steering does not swing the picture.
#include <glm/glm.hpp>

#include "platform/core/Component.hpp"

namespace rideout {

class FollowCamera : public Component {
public:
    float distance = 5.0f;     ///< metres behind the target
    float height = 2.0f;       ///< metres above the target's origin
    float lookHeight = 0.8f;   ///< metres above the origin the camera looks at
    float yawSmooth = 0.25f;   ///< seconds the heading takes to catch up
    float orbit = 0.0f;        ///< degrees the view is turned around the target; 0 behind, 90 from its right
    Ref<Transform> target;     ///< followed transform; found by the tag "Player" while empty

    void lateUpdate() override;

private:
    float yaw_ = 0.0f;
    float yawVelocity_ = 0.0f;
    bool placed_ = false;
};

}  // namespace rideout
