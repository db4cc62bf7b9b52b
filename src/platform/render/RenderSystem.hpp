#pragma once
// Computes, after every lateUpdate, which mesh renderers any enabled camera can see: the renderer's
// world bounds against each camera's frustum. Runs headless too, since traffic removal asks.
#include <cstdint>
#include <vector>

#include "platform/core/EngineSystem.hpp"
#include "platform/render/Bounds.hpp"

namespace rideout {

class MeshRenderer;

class RenderSystem : public EngineSystem {
public:
    void afterLateUpdate(Engine& engine) override;
    /// Recomputes visibility now (tools and tests that place objects between frames).
    static void computeVisibility(Engine& engine);

private:
    // Runs of renderers in creation order. A run whose members all kept their bounds since the last
    // pass is settled: the box around them decides for all of them at once when it lies wholly
    // inside or outside a camera's view, and only the rest are tested one by one.
    struct Run {
        std::size_t first = 0, count = 0;
        bool settled = false;
        Bounds box;
    };
    void pass(Engine& engine);

    std::uint64_t generation_ = 0;  ///< the engine's component generation the list was taken at
    std::vector<MeshRenderer*> listed_;     ///< the engine's renderers then, in creation order
    std::vector<MeshRenderer*> renderers_;  ///< the same, neighbours together
    std::vector<Run> runs_;
};

}  // namespace rideout
