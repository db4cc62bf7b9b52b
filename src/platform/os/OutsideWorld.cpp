/*
 * Looks the registered system up in the engine by its type.
 */
#include "platform/os/OutsideWorld.hpp"

#include "platform/core/Engine.hpp"

namespace rideout {

OutsideWorld* OutsideWorld::of(const Engine& engine) { return engine.system<OutsideWorld>(); }

}  // namespace rideout
