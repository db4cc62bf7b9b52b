#pragma once
// Keeps a widget's top edge at least `top` screen pixels below the top of the screen. Widgets are
// placed in canvas units, which shrink with the screen; what the immediate-mode GUI draws is in
// screen pixels and does not. A card placed clear of such a label on a large screen would run into
// it on a small one: this moves the card down from where its fields put it, as far as the screen in
// force needs, every frame. The widget's ancestors are taken as neither turned nor scaled.
//   { "type": "ScreenInset", "fields": { "top": 56 } }
#include <optional>

#include <glm/glm.hpp>

#include "platform/core/Component.hpp"

namespace rideout {

class ScreenInset : public Component {
public:
    float top = 0.0f;  ///< screen pixels kept clear above the widget

    /// Places the widget for the screen as it is now (the frame does it before drawing).
    void apply();

    void start() override { apply(); }
    void update() override { apply(); }

private:
    std::optional<glm::vec2> placed_;  ///< the widget's own position, before any move
};

}  // namespace rideout
