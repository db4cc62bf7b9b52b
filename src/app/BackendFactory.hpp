#pragma once
// Picks what the program runs on. Headless is the null backend; otherwise the desktop backend (a
// window with sound and devices, loaded through DesktopLibrary), which carries on headless when no
// window can be opened.
#include <memory>
#include <string>

#include "platform/backend/Backend.hpp"

namespace rideout {

class BackendFactory {
public:
    /// Null, with the reason in `error`, when the window's backend cannot be loaded.
    static std::unique_ptr<Backend> make(bool headless, std::string& error);
};

}  // namespace rideout
