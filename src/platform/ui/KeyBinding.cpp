/*
 * Registers the key binding and lets its button go without a click; the held flag is cleared
 * before the release is delivered, so a second call does nothing.
 */
#include "platform/ui/KeyBinding.hpp"

#include "platform/core/Reflection.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/ui/Button.hpp"

namespace rideout {

void registerKeyBindingTypes(TypeRegistry& types) {
    types.component<KeyBinding>("KeyBinding", [](auto& t) { t.fields(RIDEOUT_FIELDS(keys, clickOnPress)); });
}

void KeyBinding::letGo() {
    if (!down_) return;
    down_ = false;
    if (Button* b = object().get<Button>()) b->deliverRelease();
}

}  // namespace rideout
