/*
 * Adds the presentation systems to an engine and takes them out in reverse order. The engine is
 * handed the addresses of members, so they must leave it before those members are destroyed.
 */
#include "platform/runtime/PresentationSystems.hpp"

#include "platform/core/Engine.hpp"

namespace rideout {

PresentationSystems::PresentationSystems(Engine& engine) : engine_(engine) {
    engine.addSystem(&widgets);
    engine.addSystem(&rigs);
    engine.addSystem(&render);
    engine.addSystem(&audio);
    engine.addSystem(&gui);
    engine.addSystem(&debug);
}

PresentationSystems::~PresentationSystems() {
    engine_.removeSystem(&debug);
    engine_.removeSystem(&gui);
    engine_.removeSystem(&audio);
    engine_.removeSystem(&render);
    engine_.removeSystem(&rigs);
    engine_.removeSystem(&widgets);
}

}  // namespace rideout
