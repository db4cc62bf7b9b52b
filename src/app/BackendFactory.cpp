#include "app/BackendFactory.hpp"

#include "platform/backend/null/NullBackend.hpp"
#include "platform/core/Log.hpp"

namespace rideout {

std::unique_ptr<Backend> BackendFactory::make(bool headless) {
    if (!headless) Log::info("no desktop backend in this build yet; running headless");
    return std::make_unique<NullBackend>();
}

}  // namespace rideout
