#include "platform/render/RenderSystem.hpp"

#include "platform/core/Engine.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/MeshRenderer.hpp"

namespace rideout {

void RenderSystem::afterLateUpdate(Engine& engine) { computeVisibility(engine); }

void RenderSystem::computeVisibility(Engine& engine) {
    std::vector<Frustum> frusta;
    for (Camera* c : engine.findComponents<Camera>()) frusta.push_back(c->frustum());
    engine.forEachComponentAll<MeshRenderer>([&frusta](MeshRenderer* r) {
        bool seen = false;
        if (!r->isLive()) {
            r->visible_ = false;
            return;
        }
        const Bounds box = r->worldBounds();
        for (const Frustum& f : frusta)
            if (f.intersects(box)) {
                seen = true;
                break;
            }
        r->visible_ = seen;
    });
}

}  // namespace rideout
