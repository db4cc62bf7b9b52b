#pragma once
// Moves a visible focus between the buttons and toggles under this object with the keyboard or a
// gamepad, and works the focused one. Put one on each screen and each panel that covers others:
// the last one shown in drawing order (the one on top) is the one the keys speak to.
// Direction keys move the focus to the nearest control that way on screen; a submit key presses
// the focused control and clicks it on release. The key lists are data, with the usual defaults.
#include <string>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"

namespace rideout {

class KeyNavigation : public Component {
public:
    std::vector<std::string> up{"up", "w", "gamepad dpad up", "gamepad left y+"};
    std::vector<std::string> down{"down", "s", "gamepad dpad down", "gamepad left y-"};
    std::vector<std::string> left{"left", "a", "gamepad dpad left", "gamepad left x-"};
    std::vector<std::string> right{"right", "d", "gamepad dpad right", "gamepad left x+"};
    std::vector<std::string> submit{"return", "keypad enter", "space", "gamepad a"};
    Ref<SceneObject> first;  ///< focused when this scope comes up; empty: the first control drawn
};

}  // namespace rideout
