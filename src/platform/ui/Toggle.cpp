#include "platform/ui/Toggle.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

RIDEOUT_COMPONENT(Toggle, {
    t.field("isOn", &Toggle::isOn);
    t.field("interactable", &Toggle::interactable);
    t.field("onValueChanged", &Toggle::onValueChanged);
})

void Toggle::setOn(bool on, bool notify) {
    if (isOn == on) return;
    isOn = on;
    if (notify) invokeAll(onValueChanged, Value::fromBool(on));
}

void Toggle::deliverClick() {
    if (!interactable) return;
    setOn(!isOn, true);
}

}  // namespace rideout
