/*
 * Keeps the frusta of the cameras found at the last view and tests renderers' world bounds against
 * them. Each view raises a count, by which a renderer knows that its stored answer is out of date.
 */
#include "platform/render/RenderSystem.hpp"

#include "platform/core/Engine.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/MeshRenderer.hpp"

namespace rideout {

void RenderSystem::afterLateUpdate(Engine& engine) { takeView(engine); }

void RenderSystem::computeVisibility(Engine& engine) {
    if (RenderSystem* own = engine.system<RenderSystem>()) {
        own->takeView(engine);
        return;
    }
    // No system to keep the view: every renderer's answer now.
    RenderSystem once;
    once.takeView(engine);
    // The temporary system ends with this call, so the answers are written into the renderers,
    // where visible() returns them unchanged when it finds no system.
    for (MeshRenderer* r : engine.findComponentsAll<MeshRenderer>()) r->visible_ = r->isLive() && once.sees(*r);
}

void RenderSystem::takeView(Engine& engine) {
    frusta_.clear();
    for (Camera* c : engine.findComponents<Camera>()) frusta_.push_back(c->frustum());
    ++views_;
}

bool RenderSystem::sees(const MeshRenderer& renderer) const {
    const Bounds box = renderer.worldBounds();
    // One frustum is enough; without cameras nothing is seen.
    for (const Frustum& f : frusta_)
        if (f.intersects(box)) return true;
    return false;
}

}  // namespace rideout
