#pragma once
// Collects every live component's onDebugDraw once a frame (after the GUI pass), while switched on:
// the desktop's F3 overlay switches it; the level tool calls collect() itself.
#include "platform/core/EngineSystem.hpp"
#include "platform/debug/DebugDraw.hpp"

namespace rideout {

class DebugDrawSystem : public EngineSystem {
public:
    bool enabled = false;  ///< collect each frame

    const DebugDraw& frameShapes() const { return draw_; }
    /// Runs every live component's onDebugDraw into a fresh recording.
    static DebugDraw collect(Engine& engine);

    void guiPass(Engine& engine) override;

private:
    DebugDraw draw_;
};

}  // namespace rideout
