/*
 * Turns held steer keys or the stick into a sideways reading, which WidgetSystem sets as the
 * input's tilt override; disabling the component clears that override.
 */
#include "platform/ui/KeyTilt.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {

void registerKeyTiltTypes(TypeRegistry& types) {
    types.component<KeyTilt>("KeyTilt", [](auto& t) { t.fields(RIDEOUT_FIELDS(left, right, stick, amount)); });
}

float KeyTilt::tipFor(const Input& input) const {
    const auto any = [&](const std::vector<std::string>& keys) {
        for (const std::string& k : keys)
            if (input.key(k)) return true;
        return false;
    };
    const float keys = (any(right) ? amount : 0.0f) - (any(left) ? amount : 0.0f);
    // Keys win over the stick, but left and right together cancel to 0, and then the stick is
    // read.
    return keys != 0.0f ? keys : input.value(stick) * amount;
}

void KeyTilt::onDisable() { engine().input().setTiltOverride(std::nullopt); }

}  // namespace rideout
