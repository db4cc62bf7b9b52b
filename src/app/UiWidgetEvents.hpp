#pragma once
// The console's press, release and click, delivered through the widget system like a touch.
#include "app/WidgetEvents.hpp"

namespace rideout {

class WidgetSystem;

class UiWidgetEvents : public WidgetEvents {
public:
    explicit UiWidgetEvents(WidgetSystem& widgets) : widgets_(widgets) {}
    bool deliver(Engine& engine, SceneObject& object, Kind kind, std::string& error) override;

private:
    WidgetSystem& widgets_;
};

}  // namespace rideout
