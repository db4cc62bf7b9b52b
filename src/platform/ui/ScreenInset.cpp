/*
 * Lowers a widget that sits too near the top of the screen, measuring its box in pixels and moving
 * it in canvas units.
 */
#include "platform/ui/ScreenInset.hpp"

#include "platform/core/Reflection.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Widget.hpp"

namespace rideout {

void registerScreenInsetTypes(TypeRegistry& types) {
    types.component<ScreenInset>("ScreenInset", [](auto& t) { t.fields(RIDEOUT_FIELDS(top)); });
}

void ScreenInset::apply() {
    Widget* w = object().get<Widget>();
    const Canvas* c = w ? w->canvas() : nullptr;
    if (!c) return;
    if (!placed_) placed_ = w->position;
    // Starting again from the first position keeps the moves from adding up frame after frame.
    w->position = *placed_;
    const float gap = top - w->screenBox().y;
    // A gap of 20 pixels at scale 0.5 lowers the widget by 40 units.
    if (gap > 0.0f) w->position.y -= gap / c->scaleFactor();
}

}  // namespace rideout
