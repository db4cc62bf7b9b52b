#pragma once
// Computes, after every lateUpdate, which mesh renderers any enabled camera can see: the renderer's
// world bounds against each camera's frustum. Runs headless too, since traffic removal asks.
#include "platform/core/EngineSystem.hpp"

namespace rideout {

class RenderSystem : public EngineSystem {
public:
    void afterLateUpdate(Engine& engine) override;
    /// Recomputes visibility now (tools and tests that place objects between frames).
    static void computeVisibility(Engine& engine);
};

}  // namespace rideout
