#include "platform/ui/Button.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

RIDEOUT_COMPONENT(Button, {
    t.field("interactable", &Button::interactable);
    t.field("onClick", &Button::onClick);
    t.field("onPress", &Button::onPress);
    t.field("onRelease", &Button::onRelease);
})

void Button::deliverPress() {
    if (!interactable) return;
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
