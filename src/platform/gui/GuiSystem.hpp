#pragma once
// The immediate-mode pass (frame step 7): every live component's onGui, in creation order, with one
// Gui; the recorded commands stay until the next pass for the desktop to draw and tests to read.
// They are kept in drawing order: by the depth each component set (Gui::setDepth), deepest first,
// and in creation order within a depth.
// The pass draws over every widget, so the pointer comes here first: what it last drew on top at a
// point takes a press there (a button, or a picture that keeps it from what lies beneath), and the
// widgets get only the presses that fall on none of it. While its drawing covers the whole screen
// (a full-screen advertisement) the keys reach no widget either (WidgetSystem::setCovered).
#include <optional>
#include <set>
#include <vector>

#include "platform/core/EngineSystem.hpp"
#include "platform/gui/Gui.hpp"
#include "platform/gui/GuiCommand.hpp"
#include "platform/gui/GuiSkin.hpp"

namespace rideout {

class GuiSystem : public EngineSystem {
public:
    /// A click at a screen point (pixels, y down). The topmost button or picture the last pass drew
    /// there takes it: a button is true in the next pass, a picture keeps it from those beneath.
    void click(const glm::vec2& screenPixels);
    /// Whether the last pass drew a button or a picture at a screen point.
    bool catchesPointer(const glm::vec2& screenPixels) const;

    // ---- the desktop's pointer and touches (mouse is pointer 0), screen pixels, y down ----
    /// A press on something the pass drew is the pass's until it lifts; any other goes to the widgets.
    void pointerDown(Engine& engine, int pointer, const glm::vec2& screenPixels);
    void pointerMove(Engine& engine, int pointer, const glm::vec2& screenPixels);
    /// The pass's own press clicks where it lifts. A widget's press lifted over the pass's drawing
    /// lets its control go without a click.
    void pointerUp(Engine& engine, int pointer, const glm::vec2& screenPixels);

    const std::vector<GuiCommand>& commands() const { return commands_; }
    /// Font sizes drawn so far, for the desktop's font atlas.
    const std::set<int>& fontSizesUsed() const { return fontSizes_; }

    void guiPass(Engine& engine) override;
    void sceneUnloading(Engine& engine) override;

private:
    std::shared_ptr<GuiSkin> defaultSkin_;  ///< shared by every pass, so its changes persist
    std::optional<Gui::Click> pendingClick_;
    std::set<int> ownPointers_;  ///< pointers that went down on the pass's drawing
    std::vector<GuiCommand> commands_;
    std::set<int> fontSizes_;
    struct Run {
        int depth;
        std::size_t begin, end;  ///< the component's commands
    };
    std::vector<Run> runs_;  ///< the pass's, kept from pass to pass to spare the allocation
    std::vector<GuiCommand> spare_;  ///< a list of an earlier pass, handed to the next to record into
};

}  // namespace rideout
