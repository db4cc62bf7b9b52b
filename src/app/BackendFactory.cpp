/*
 * Chooses a backend, settling headless before the desktop library is looked up, so such a run has
 * no need of that library.
 */
#include "app/BackendFactory.hpp"

#include "platform/backend/DesktopLibrary.hpp"
#include "platform/backend/null/NullBackend.hpp"

namespace rideout {

std::unique_ptr<Backend> BackendFactory::make(bool headless, std::string& error) {
    if (headless) return std::make_unique<NullBackend>();
    const DesktopLibrary* desktop = DesktopLibrary::get(error);
    return desktop ? desktop->make({}) : nullptr;
}

}  // namespace rideout
