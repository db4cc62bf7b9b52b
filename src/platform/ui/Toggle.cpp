/*
 * Flips a toggle and reports it: the state is stored before the bindings run, so they see the new
 * one, and setting the present state again reports nothing.
 */
#include "platform/ui/Toggle.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

void registerToggleTypes(TypeRegistry& types) {
    types.component<Toggle>("Toggle", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(isOn, interactable, onValueChanged));
    });
}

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
