#pragma once
// What a component's onGui(Gui&) draws with: labels, buttons, textures, groups, a colour, a skin and
// a transform (rotation about a pivot). Rectangles are (x, y, width, height) in pixels with y down,
// relative to the innermost group. Every call is recorded as a GuiCommand; the desktop draws the
// list and tests read it. A button returns true in the pass that the pending click falls on it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/GuiCommand.hpp"
#include "platform/gui/GuiSkin.hpp"

namespace rideout {

class Gui {
public:
    /// A click for one pass: the screen point, and the button that takes it by its place among the
    /// pass's buttons in the order they are made (GuiCommand::button); -1 gives it to the first
    /// button it falls on.
    struct Click {
        Click(const glm::vec2& at, int which = -1) : point(at), button(which) {}
        glm::vec2 point;
        int button;
    };

    /// `click`: a click since the last pass, taken by at most one button.
    /// `defaultSkin`: the skin each component starts with (a fresh one when none is given).
    Gui(int screenWidth, int screenHeight, std::optional<Click> click = std::nullopt,
        std::shared_ptr<GuiSkin> defaultSkin = nullptr);

    /// Back to white, no rotation, the default skin, no group and depth 0: each component starts so.
    /// The buttons go on counting through the pass.
    void reset();

    /// Where this component's drawing goes among the others': a lower depth is drawn later, over
    /// what higher depths draw (a full-screen advertisement over the game's own labels). Within
    /// one depth, components draw in creation order.
    void setDepth(int depth) { depth_ = depth; }
    int depth() const { return depth_; }

    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }

    void label(const Rect& rect, const std::string& text);
    /// An image label: the texture stretched over the rectangle.
    void label(const Rect& rect, const std::shared_ptr<Texture>& texture);
    void drawTexture(const Rect& rect, const std::shared_ptr<Texture>& texture);
    bool button(const Rect& rect, const std::string& caption);

    /// Later rectangles are relative to `rect` and clipped to it, until the matching endGroup.
    void beginGroup(const Rect& rect);
    void endGroup();

    /// Turns what is drawn next by `degrees` (clockwise on screen) about `pivot`, a point in the
    /// current group's coordinates.
    void rotateAround(float degrees, const glm::vec2& pivot);
    const glm::mat3& matrix() const { return matrix_; }
    void setMatrix(const glm::mat3& m) { matrix_ = m; }

    const glm::vec4& colour() const { return colour_; }
    void setColour(const glm::vec4& c) { colour_ = c; }

    /// The skin in force. Changes to it persist in the shared skin.
    GuiSkin& skin() { return *skin_; }
    void setSkin(std::shared_ptr<GuiSkin> skin);

    const std::vector<GuiCommand>& commands() const { return commands_; }
    std::vector<GuiCommand> takeCommands() { return std::move(commands_); }
    /// Records into `storage`, emptied first: a pass that hands back the last pass's list keeps its
    /// room and makes no allocation as the commands come.
    void recordInto(std::vector<GuiCommand> storage) {
        storage.clear();
        commands_ = std::move(storage);
    }
    /// Whether a button took this pass's click.
    bool clickUsed() const { return clickUsed_; }
    /// Groups begun and not ended (a component's mistake, reported by the pass).
    std::size_t openGroups() const { return groups_.size(); }

private:
    Rect toScreen(const Rect& rect) const;
    GuiCommand& record(GuiCommand::Kind kind, const Rect& rect);

    int width_;
    int height_;
    std::optional<Click> click_;
    bool clickUsed_ = false;
    int buttons_ = 0;              ///< buttons made so far in the pass
    std::vector<Rect> groups_;     ///< screen rectangles, innermost last
    std::vector<Rect> clipStack_;  ///< each group's rectangle clipped by its parents'
    glm::mat3 matrix_{1.0f};
    glm::vec4 colour_{1.0f};
    int depth_ = 0;
    std::shared_ptr<GuiSkin> defaultSkin_;
    std::shared_ptr<GuiSkin> skin_;
    std::vector<GuiCommand> commands_;
};

}  // namespace rideout
