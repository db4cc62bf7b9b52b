/*
 * Derives a yaw from the target's forward vector, damps it over successive late updates and sets
 * the camera's position and aim from it. The damped yaw and its velocity carry over between
 * frames.
 */
#include "bike/FollowCamera.hpp"

#include <cmath>

#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/math/Euler.hpp"
#include "platform/math/Smoothing.hpp"

namespace rideout {

void registerFollowCameraTypes(TypeRegistry& types) {
    types.component<FollowCamera>("FollowCamera", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(distance, height, lookHeight, yawSmooth, orbit, target));
    });
}

void FollowCamera::lateUpdate() {
    if (!target)
        if (SceneObject* player = engine().findWithTag("Player")) target.reset(&player->transform());
    Transform* t = target.get();
    if (!t) return;
    const glm::vec3 forward = t->forward();
    const float heading = glm::degrees(std::atan2(forward.x, forward.z));
    // The first placement takes the heading outright, since damping from 0 would swing the view
    // round.
    if (!placed_) {
        yaw_ = heading;
        placed_ = true;
    } else {
        yaw_ = math::smoothDampAngle(yaw_, heading, yawVelocity_, yawSmooth, engine().time().delta());
    }
    // With yaw 0 and orbit 90, r is -90 degrees and the offset is (distance, height, 0).
    const float r = glm::radians(yaw_ - orbit);
    const glm::vec3 back(-std::sin(r) * distance, height, -std::cos(r) * distance);
    const glm::vec3 focus = t->position() + glm::vec3(0.0f, lookHeight, 0.0f);
    transform().setPosition(t->position() + back);
    transform().faceToward(focus);
}

}  // namespace rideout
