#pragma once
// How the window's backend opens (DesktopBackend, loaded through DesktopLibrary).
#include <string>

namespace rideout {

struct DesktopSettings {
    int width = 1280;            ///< window width in pixels at start
    int height = 720;            ///< window height in pixels at start
    std::string title = "Rideout";
    bool fullscreen = false;     ///< start fullscreen (F11 toggles)
    bool vsync = true;           ///< wait for the display; always off offscreen
    bool sound = true;           ///< open an OpenAL device (carries on silently without one)
    /// When no window or GL context can be had, carry on headless (with a warning) instead of failing.
    bool headlessFallback = true;
};

}  // namespace rideout
