#pragma once
// A blade (a weather vane's, a fan's) spinning about its own z axis by a fixed angle each frame.
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Component.hpp"

namespace rideout {

class WeatherVaneBlade : public Component {
public:
    float speed = 1.0f;  ///< degrees turned per frame

    void update() override;

private:
    // The turn of one frame, made again only when `speed` is written.
    float turnSpeed_ = 0.0f;
    glm::quat turn_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace rideout
