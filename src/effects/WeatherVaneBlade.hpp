#pragma once
// A blade (a weather vane's, a fan's) spinning about its own z axis by a fixed angle each frame.
#include "platform/core/Component.hpp"

namespace rideout {

class WeatherVaneBlade : public Component {
public:
    float speed = 1.0f;  ///< degrees turned per frame

    void update() override;
};

}  // namespace rideout
