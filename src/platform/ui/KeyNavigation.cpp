/*
 * Exposes the key lists and the first focus to data; WidgetSystem does the moving.
 */
#include "platform/ui/KeyNavigation.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

void registerKeyNavigationTypes(TypeRegistry& types) {
    types.component<KeyNavigation>("KeyNavigation", [](auto& t) { t.fields(RIDEOUT_FIELDS(up, down, left, right, submit, first)); });
}

}  // namespace rideout
