#include "platform/backend/null/NullBackend.hpp"

namespace rideout {

bool NullBackend::screenshot(Engine&, const std::string&, std::string& error) {
    error = "no renderer in headless mode (run with SDL_VIDEODRIVER=offscreen and without --headless)";
    return false;
}

}  // namespace rideout
