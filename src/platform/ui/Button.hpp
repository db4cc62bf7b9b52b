#pragma once
// A pressable widget. Press, release and click come from the desktop's pointer or the console
// through WidgetSystem and are delivered at the start of the frame, before its physics steps.
// A button that is not interactable ignores them all.
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/ui/EventBinding.hpp"

namespace rideout {

class Button : public Component {
public:
    bool interactable = true;             ///< false: presses, releases and clicks do nothing
    std::vector<EventBinding> onClick;    ///< pressed and released over the button
    std::vector<EventBinding> onPress;    ///< went down (touch controls: held from here)
    std::vector<EventBinding> onRelease;  ///< came up, wherever the pointer is

    bool held() const { return held_; }

    // Delivered by WidgetSystem; each does nothing while not interactable.
    void deliverPress();
    void deliverRelease();
    void deliverClick();

    void onDisable() override { held_ = false; }

private:
    bool held_ = false;
};

}  // namespace rideout
