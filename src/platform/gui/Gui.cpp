/*
 * Records GUI calls as a list of commands, each with the screen rectangle, matrix, clip, colour
 * and font size in force at that moment. Groups shift and clip what is recorded inside them.
 * Buttons are also tested against an optional click as they are recorded, and at most one of them
 * takes it.
 */
#include "platform/gui/Gui.hpp"

#include <algorithm>
#include <cmath>

namespace rideout {

namespace {
glm::mat3 translation(const glm::vec2& t) {
    glm::mat3 m(1.0f);
    m[2] = glm::vec3(t, 1.0f);
    return m;
}
}  // namespace

Gui::Gui(int screenWidth, int screenHeight, std::optional<Click> click, std::shared_ptr<GuiSkin> defaultSkin)
    : width_(screenWidth), height_(screenHeight), click_(click),
      defaultSkin_(defaultSkin ? std::move(defaultSkin) : std::make_shared<GuiSkin>("default")), skin_(defaultSkin_) {}

// Restores drawing state only. Recorded commands, button numbering and the used-up click carry on.
void Gui::reset() {
    groups_.clear();
    clipStack_.clear();
    matrix_ = glm::mat3(1.0f);
    colour_ = glm::vec4(1.0f);
    depth_ = 0;
    skin_ = defaultSkin_;
}

void Gui::setSkin(std::shared_ptr<GuiSkin> skin) { skin_ = skin ? std::move(skin) : defaultSkin_; }

// Groups are stored in screen coordinates, so the innermost alone gives the full offset.
Rect Gui::toScreen(const Rect& r) const {
    if (groups_.empty()) return r;
    return {groups_.back().x + r.x, groups_.back().y + r.y, r.width, r.height};
}

// The returned reference lasts until the next command is recorded, which may move the list.
GuiCommand& Gui::record(GuiCommand::Kind kind, const Rect& rect) {
    GuiCommand c;
    c.kind = kind;
    c.rect = toScreen(rect);
    c.matrix = matrix_;
    c.clip = clipStack_.empty() ? Rect{0.0f, 0.0f, static_cast<float>(width_), static_cast<float>(height_)} : clipStack_.back();
    c.colour = colour_;
    c.fontSize = kind == GuiCommand::Kind::Button ? skin_->buttonFontSize : skin_->labelFontSize;
    commands_.push_back(std::move(c));
    return commands_.back();
}

void Gui::label(const Rect& rect, const std::string& text) { record(GuiCommand::Kind::Label, rect).text = text; }

void Gui::label(const Rect& rect, const std::shared_ptr<Texture>& texture) {
    record(GuiCommand::Kind::Label, rect).texture = texture;
}

void Gui::drawTexture(const Rect& rect, const std::shared_ptr<Texture>& texture) {
    record(GuiCommand::Kind::Texture, rect).texture = texture;
}

bool Gui::button(const Rect& rect, const std::string& caption) {
    GuiCommand& c = record(GuiCommand::Kind::Button, rect);
    c.text = caption;
    // Counted whether or not there is a click, so a button's number depends only on the order of
    // calls.
    c.button = buttons_++;
    if (!click_ || clickUsed_) return false;
    // A click with a number of 0 or more must match this button; a negative one leaves the choice
    // to position. Both kinds must still hit the button.
    if (click_->button >= 0 && click_->button != c.button) return false;
    if (!c.hits(click_->point)) return false;
    clickUsed_ = true;
    c.pressed = true;
    return true;
}

void Gui::beginGroup(const Rect& rect) {
    Rect r = toScreen(rect);
    if (!groups_.empty()) {
        // Nested groups clip to their parents as well.
        const Rect& outer = groups_.back();
        const float x0 = std::max(r.x, outer.x), y0 = std::max(r.y, outer.y);
        const float x1 = std::min(r.x + r.width, outer.x + outer.width), y1 = std::min(r.y + r.height, outer.y + outer.height);
        // The group keeps its unclipped rectangle so its contents do not shift; only the clip
        // shrinks. An outer group over x 0 to 100 with an inner one at x 80, width 50, gives
        // offset 80 and a clip 20 wide. Groups that do not overlap get a clip of zero size.
        groups_.push_back({r.x, r.y, r.width, r.height});
        clipStack_.push_back({x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)});
        return;
    }
    groups_.push_back(r);
    clipStack_.push_back(r);
}

void Gui::endGroup() {
    // An end without a begin is ignored. Both stacks are pushed and popped together, so this one
    // test covers them.
    if (groups_.empty()) return;
    groups_.pop_back();
    clipStack_.pop_back();
}

void Gui::rotateAround(float degrees, const glm::vec2& pivot) {
    // The matrix works on screen coordinates, so a pivot given inside a group is shifted by the
    // group's position first.
    const glm::vec2 p = groups_.empty() ? pivot : pivot + groups_.back().position();
    const float a = glm::radians(degrees), c = std::cos(a), s = std::sin(a);
    glm::mat3 r(1.0f);
    r[0] = glm::vec3(c, s, 0.0f);
    r[1] = glm::vec3(-s, c, 0.0f);
    // Reads right to left: the existing matrix, then the pivot moved to the origin, the turn, and
    // the move back. A later rotation therefore applies on top of earlier ones.
    matrix_ = translation(p) * r * translation(-p) * matrix_;
}

}  // namespace rideout
