/*
 * Runs the components' onGui hooks against one recording Gui per pass, keeps the commands in
 * drawing order, and judges pointer input by that list before the widgets see it. A release over a
 * button becomes a pending click, which the next guiPass hands to its Gui, so a press is answered
 * one pass later. Pointer handling between passes therefore depends on the list the last pass left
 * behind.
 */
#include "platform/gui/GuiSystem.hpp"

#include <algorithm>

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/gui/Gui.hpp"
#include "platform/ui/WidgetSystem.hpp"

namespace rideout {

void GuiSystem::guiPass(Engine& engine) {
    const Screen& s = engine.screen();
    if (!defaultSkin_) defaultSkin_ = std::make_shared<GuiSkin>("default");
    Gui gui(s.width, s.height, pendingClick_, defaultSkin_);
    gui.recordInto(std::move(spare_));
    // The Gui holds its own copy; clearing here offers a click to one pass only, whether or not a
    // button takes it.
    pendingClick_.reset();
    const auto& components = engine.componentsWithHook(HookGui);
    std::vector<Run>& runs = runs_;
    runs.clear();
    bool layered = false;
    // By index: a component may create others while drawing.
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i];
        if (!c->receivesHooks()) continue;
        gui.reset();
        const std::size_t begin = gui.commands().size();
        c->onGui(gui);
        if (gui.openGroups() > 0)
            Log::warning(c->typeName() + " on " + c->object().name() + " began " + std::to_string(gui.openGroups()) +
                         " GUI group(s) it did not end");
        if (gui.commands().size() == begin) continue;
        runs.push_back({gui.depth(), begin, gui.commands().size()});
        layered = layered || gui.depth() != 0;
    }
    std::vector<GuiCommand> drawn = gui.takeCommands();
    if (layered) {
        // Deepest first; what is drawn last ends up on top. A stable insertion sort: a pass has a
        // handful of runs, and a library stable sort would take a buffer from the heap every frame.
        for (std::size_t i = 1; i < runs.size(); ++i)
            for (std::size_t k = i; k > 0 && runs[k - 1].depth < runs[k].depth; --k) std::swap(runs[k - 1], runs[k]);
        // Depths 0, 5, 0 have become 5, 0, 0: only a strictly smaller depth is passed, so the two
        // zeros stay in creation order.
        commands_.clear();
        commands_.reserve(drawn.size());
        for (const Run& r : runs)
            for (std::size_t k = r.begin; k < r.end; ++k) commands_.push_back(std::move(drawn[k]));
        spare_ = std::move(drawn);
    } else {
        // With all depths 0 the recorded order is already the drawing order, so the lists just
        // trade storage.
        spare_ = std::move(commands_);
        commands_ = std::move(drawn);
    }
    spare_.clear();  // nothing of the last pass (its textures) is held past this one
    bool covered = false;
    const Rect screen{0.0f, 0.0f, static_cast<float>(s.width), static_cast<float>(s.height)};
    for (const GuiCommand& c : commands_) {
        if (!c.text.empty()) fontSizes_.insert(c.fontSize);
        covered = covered || (c.catchesPointer() && c.covers(screen));
    }
    // Keys reach no widget hidden under the pass's drawing, as the pointer does not.
    if (WidgetSystem* widgets = engine.system<WidgetSystem>()) widgets->setCovered(covered);
}

void GuiSystem::click(const glm::vec2& p) {
    // A later click replaces one that no pass has received yet.
    pendingClick_.reset();
    for (auto it = commands_.rbegin(); it != commands_.rend(); ++it) {
        if (!it->catchesPointer() || !it->hits(p)) continue;
        // The button's place goes along with the point, since the first button made there need not
        // be the topmost one.
        if (it->kind == GuiCommand::Kind::Button) pendingClick_ = Gui::Click(p, it->button);
        return;
    }
}

bool GuiSystem::catchesPointer(const glm::vec2& p) const {
    return std::any_of(commands_.begin(), commands_.end(),
                       [&](const GuiCommand& c) { return c.catchesPointer() && c.hits(p); });
}

void GuiSystem::pointerDown(Engine& engine, int pointer, const glm::vec2& p) {
    if (catchesPointer(p)) {
        ownPointers_.insert(pointer);
        return;
    }
    if (WidgetSystem* widgets = engine.system<WidgetSystem>()) widgets->pointerDown(engine, pointer, p);
}

void GuiSystem::pointerMove(Engine& engine, int pointer, const glm::vec2& p) {
    // Ownership is settled at the press, so a drag that leaves the pass's drawing still does not
    // reach the widgets.
    if (ownPointers_.count(pointer)) return;
    if (WidgetSystem* widgets = engine.system<WidgetSystem>()) widgets->pointerMove(engine, pointer, p);
}

void GuiSystem::pointerUp(Engine& engine, int pointer, const glm::vec2& p) {
    // erase returns 1 for a pointer the pass owned, and ends that ownership in the same step.
    if (ownPointers_.erase(pointer)) {
        click(p);
        return;
    }
    WidgetSystem* widgets = engine.system<WidgetSystem>();
    if (!widgets) return;
    if (catchesPointer(p)) widgets->pointerLost(pointer);
    else widgets->pointerUp(engine, pointer, p);
}

void GuiSystem::sceneUnloading(Engine&) {
    pendingClick_.reset();
    ownPointers_.clear();
    commands_.clear();
    spare_.clear();
}

}  // namespace rideout
