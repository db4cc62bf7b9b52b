#include "app/BackendFactory.hpp"

#include "platform/backend/desktop/DesktopBackend.hpp"
#include "platform/backend/null/NullBackend.hpp"

namespace rideout {

std::unique_ptr<Backend> BackendFactory::make(bool headless) {
    if (headless) return std::make_unique<NullBackend>();
    return std::make_unique<DesktopBackend>();
}

}  // namespace rideout
