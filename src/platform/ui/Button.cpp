/*
 * Passes presses, releases and clicks on to the bound events and tracks whether the button is
 * held.
 */
#include "platform/ui/Button.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

void registerButtonTypes(TypeRegistry& types) {
    types.component<Button>("Button", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(interactable, onClick, onPress, onRelease));
    });
}

void Button::deliverPress() {
    if (!interactable) return;
    // Set before the handlers run, so they already find the button held.
    held_ = true;
    invokeAll(onPress);
}

void Button::deliverRelease() {
    if (!interactable) return;
    held_ = false;
    invokeAll(onRelease);
}

void Button::deliverClick() {
    if (!interactable) return;
    invokeAll(onClick);
}

}  // namespace rideout
