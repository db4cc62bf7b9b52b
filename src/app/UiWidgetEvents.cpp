/*
 * Turns the console's press, release or click into the widget system's own action and queues it
 * there, passing the queue's result and error text straight back.
 */
#include "app/UiWidgetEvents.hpp"

#include "platform/ui/WidgetSystem.hpp"

namespace rideout {

bool UiWidgetEvents::deliver(Engine&, SceneObject& object, Kind kind, std::string& error) {
    const auto action = kind == Kind::Press     ? WidgetSystem::Action::Press
                        : kind == Kind::Release ? WidgetSystem::Action::Release
                                                : WidgetSystem::Action::Click;
    return widgets_.queue(object, action, error);
}

}  // namespace rideout
