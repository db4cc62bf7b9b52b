#pragma once
// An on/off widget. A player's click flips it and tells `onValueChanged` the new state; setting it
// from code tells no one unless asked, so code that sets a group of toggles cannot call itself back.
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/ui/EventBinding.hpp"

namespace rideout {

class Toggle : public Component {
public:
    bool isOn = false;                        ///< current state
    bool interactable = true;                 ///< false: clicks do nothing
    std::vector<EventBinding> onValueChanged; ///< called with the new state (bool)

    void setOn(bool on, bool notify = false);
    bool on() const { return isOn; }

    /// A player's click (WidgetSystem): flips and notifies; nothing while not interactable.
    void deliverClick();
};

}  // namespace rideout
