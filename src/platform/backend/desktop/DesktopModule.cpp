// What the game finds in the window's backend once DesktopLibrary has loaded it: the functions
// named in DesktopLibrary.cpp, with C names so they are found by name.
#include "platform/backend/DesktopAbi.hpp"
#include "platform/backend/DesktopSettings.hpp"
#include "platform/backend/desktop/DesktopBackend.hpp"
#include "platform/backend/desktop/DesktopInput.hpp"

extern "C" {

/// The engine build this module was made for; DesktopLibrary refuses it unless it is the program's.
const char* rideout_desktop_abi() { return rideout::kDesktopAbi; }

rideout::Backend* rideout_desktop_make(const rideout::DesktopSettings* settings) {
    return new rideout::DesktopBackend(*settings);
}

bool rideout_desktop_is_held_name(const char* name) { return rideout::DesktopInput::isHeldName(name); }

}
