#include "app/TrafficLimit.hpp"

#include "platform/core/Engine.hpp"
#include "traffic/AIContoller.hpp"

namespace rideout {

void TrafficLimit::beginFrame(Engine& engine) {
    if (!pending_) return;
    // A scene without traffic (the menu) is looked at again each frame; it has few components.
    AIContoller* registry = engine.findComponent<AIContoller>();
    if (!registry) return;
    registry->AIVehicle.maxVehicles = limit_;
    pending_ = false;
}

}  // namespace rideout
