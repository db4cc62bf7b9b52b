#pragma once
// The view of the cameras for visibility: after every lateUpdate it takes the frusta of the enabled
// cameras, and a renderer's visible() is worked out against them when first asked after that.
// Runs headless too, since traffic removal asks.
#include <cstdint>
#include <vector>

#include "platform/core/EngineSystem.hpp"
#include "platform/render/Frustum.hpp"

namespace rideout {

class MeshRenderer;

class RenderSystem : public EngineSystem {
public:
    void afterLateUpdate(Engine& engine) override;
    /// Takes the cameras' view now (tools and tests that place objects between frames).
    static void computeVisibility(Engine& engine);

    /// Views taken so far; a renderer's answer belongs to one of them.
    std::uint64_t views() const { return views_; }
    /// Whether any camera of the last view holds the renderer's world bounds.
    bool sees(const MeshRenderer& renderer) const;

private:
    void takeView(Engine& engine);

    std::vector<Frustum> frusta_;
    std::uint64_t views_ = 0;
};

}  // namespace rideout
