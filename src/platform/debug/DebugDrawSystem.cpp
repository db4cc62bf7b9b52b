/*
 * Gathers debug shapes by running the debug-draw hook of components that currently receive hooks,
 * all into one recording that replaces the previous frame's.
 */
#include "platform/debug/DebugDrawSystem.hpp"

#include "platform/core/Engine.hpp"

namespace rideout {

DebugDraw DebugDrawSystem::collect(Engine& engine) {
    DebugDraw draw;
    const auto& components = engine.componentsWithHook(HookDebugDraw);
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i];
        if (!c->receivesHooks()) continue;
        // Each component starts from white in world space.
        draw.setColour(glm::vec4(1.0f));
        draw.setFrame(glm::mat4(1.0f));
        c->onDebugDraw(draw);
    }
    return draw;
}

void DebugDrawSystem::guiPass(Engine& engine) {
    // Switching off empties the recording, so the last frame's shapes do not linger.
    if (enabled) draw_ = collect(engine);
    else draw_.clear();
}

}  // namespace rideout
