/*
 * Hands one frame delta to each rig that receives hooks; the others are not evaluated that frame.
 */
#include "platform/anim/RigSystem.hpp"

#include "platform/anim/Rig.hpp"
#include "platform/core/Engine.hpp"

namespace rideout {

void RigSystem::rigPass(Engine& engine) {
    const float delta = engine.time().delta();
    for (Rig* rig : engine.findComponents<Rig>())
        if (rig->receivesHooks()) rig->evaluate(delta);
}

}  // namespace rideout
