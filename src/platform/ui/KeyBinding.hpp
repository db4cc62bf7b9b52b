#pragma once
// Keys and pad buttons that work the button or toggle on this object as a finger would: the first
// of them going down presses the button, the last coming up releases and clicks it (a toggle is
// clicked as its key goes down). So a held key shows its button held. A button with `clickOnPress`
// is clicked as the first key goes down instead: a prompt that a control's key also answers acts at
// once, and the key held on works the control beneath it. The WidgetSystem delivers them with the
// other widget events, before the frame's physics steps.
//   { "type": "KeyBinding", "fields": { "keys": ["w", "up", "gamepad right trigger"] } }
#include <string>
#include <vector>

#include "platform/core/Component.hpp"

namespace rideout {

class KeyBinding : public Component {
public:
    std::vector<std::string> keys;  ///< key names as Input knows them; any of them works the control
    bool clickOnPress = false;      ///< a button clicks as its key goes down, not as it comes up

    /// Whether one of the keys was held at the last delivery.
    bool down() const { return down_; }

    /// Lets go of the control as a lifted finger would. A key still held presses it again at the
    /// next delivery, so code that clears the controls' state (a ride resuming) can have the keys
    /// held through it work them again.
    void letGo();

    /// A control hidden while its key is held lets go, as it would when the finger lifts.
    void onDisable() override { letGo(); }

private:
    friend class WidgetSystem;
    bool down_ = false;
};

}  // namespace rideout
