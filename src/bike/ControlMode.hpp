#pragma once
// Input scheme of the player's motorcycle.

namespace rideout {

enum class ControlMode {
    simple = 1,  ///< keyboard axes "Horizontal", "Vertical", button "Jump", the Shift keys
    touch = 2,   ///< the on-screen controls' CanvasController state
};

}  // namespace rideout
