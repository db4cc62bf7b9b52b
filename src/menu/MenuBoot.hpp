#pragma once
// Temporary, until the menu is built: the scene "Menu" shows its loading screen and starts the ride
// in the scene "Game" with the stored choices, as choosing a map in the menu will. Like the menu it
// first gives back the sound and the clock, which a ride left at 0 when it went back to the menu.
#include "platform/core/Component.hpp"

namespace rideout {

class MenuBoot : public Component {
public:
    int framesShown = 1;  ///< frames the loading screen is up before the ride's scene is asked for

    void start() override;
    void update() override;

private:
    int shown_ = 0;
    bool asked_ = false;
};

}  // namespace rideout
