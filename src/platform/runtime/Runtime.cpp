/*
 * Builds one run: the types are registered first, then the presentation systems join the engine,
 * and physics is looked up on request.
 */
#include "platform/runtime/Runtime.hpp"

#include "platform/core/Reflection.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/runtime/PlatformTypes.hpp"

namespace rideout {

Runtime::Runtime() {
    registerPlatformTypes(TypeRegistry::instance());
    presentation_ = std::make_unique<PresentationSystems>(engine_);
}

Runtime::~Runtime() = default;

PhysicsWorld& Runtime::physics() { return PhysicsWorld::of(engine_); }

}  // namespace rideout
