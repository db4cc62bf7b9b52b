#pragma once
// While shown (on a tilt-steering layout), the steer keys and the stick tip the phone: the
// accelerometer reads as a phone held in landscape tipped sideways by `amount` g for a key, or as
// far as the stick is pushed. With none of them held the real reading stands.
#include <string>
#include <vector>

#include "platform/core/Component.hpp"

namespace rideout {

class KeyTilt : public Component {
public:
    std::vector<std::string> left{"a", "left", "gamepad dpad left"};     ///< tip to the left
    std::vector<std::string> right{"d", "right", "gamepad dpad right"};  ///< tip to the right
    std::string stick = "gamepad left x";  ///< analog reading −1..1 that tips in proportion
    float amount = 0.5f;                   ///< g of sideways reading at full tip

    /// The sideways reading for this frame's input; 0 when nothing tips.
    float tipFor(const class Input& input) const;

    void onDisable() override;
};

}  // namespace rideout
