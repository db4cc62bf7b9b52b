/*
 * Refuses screenshots with an explanatory error and resizes by writing the new size straight into
 * the engine's screen record, as there is no window to follow.
 */
#include "platform/backend/null/NullBackend.hpp"

#include "platform/core/Engine.hpp"

namespace rideout {

bool NullBackend::screenshot(Engine&, const std::string&, std::string& error) {
    error = "no renderer in headless mode (run with SDL_VIDEODRIVER=offscreen and without --headless)";
    return false;
}

bool NullBackend::resize(Engine& engine, int width, int height, std::string&) {
    engine.screen().width = width;
    engine.screen().height = height;
    return true;
}

}  // namespace rideout
