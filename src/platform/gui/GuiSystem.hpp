#pragma once
// The immediate-mode pass (frame step 7): every live component's onGui, in creation order, with one
// Gui; the recorded commands stay until the next pass for the desktop to draw and tests to read.
// They are kept in drawing order: by the depth each component set (Gui::setDepth), deepest first,
// and in creation order within a depth.
#include <optional>
#include <set>
#include <vector>

#include "platform/core/EngineSystem.hpp"
#include "platform/gui/GuiCommand.hpp"
#include "platform/gui/GuiSkin.hpp"

namespace rideout {

class GuiSystem : public EngineSystem {
public:
    /// A click at a screen point (pixels, y down), seen by the next pass's buttons.
    void click(const glm::vec2& screenPixels) { pendingClick_ = screenPixels; }

    const std::vector<GuiCommand>& commands() const { return commands_; }
    /// Font sizes drawn so far, for the desktop's font atlas.
    const std::set<int>& fontSizesUsed() const { return fontSizes_; }

    void guiPass(Engine& engine) override;
    void sceneUnloading(Engine& engine) override;

private:
    std::shared_ptr<GuiSkin> defaultSkin_;  ///< shared by every pass, so its changes persist
    std::optional<glm::vec2> pendingClick_;
    std::vector<GuiCommand> commands_;
    std::set<int> fontSizes_;
    struct Run {
        int depth;
        std::size_t begin, end;  ///< the component's commands
    };
    std::vector<Run> runs_;  ///< the pass's, kept from pass to pass to spare the allocation
};

}  // namespace rideout
