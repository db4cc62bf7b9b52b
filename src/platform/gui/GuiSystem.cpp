#include "platform/gui/GuiSystem.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/gui/Gui.hpp"

namespace rideout {

void GuiSystem::guiPass(Engine& engine) {
    const Screen& s = engine.screen();
    if (!defaultSkin_) defaultSkin_ = std::make_shared<GuiSkin>("default");
    Gui gui(s.width, s.height, pendingClick_, defaultSkin_);
    pendingClick_.reset();
    const auto& components = engine.componentsWithHook(HookGui);
    // By index: a component may create others while drawing.
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i];
        if (!c->receivesHooks()) continue;
        gui.reset();
        c->onGui(gui);
        if (gui.openGroups() > 0)
            Log::warning(c->typeName() + " on " + c->object().name() + " began " + std::to_string(gui.openGroups()) +
                         " GUI group(s) it did not end");
    }
    commands_ = gui.takeCommands();
    for (const GuiCommand& c : commands_)
        if (!c.text.empty()) fontSizes_.insert(c.fontSize);
}

void GuiSystem::sceneUnloading(Engine&) {
    pendingClick_.reset();
    commands_.clear();
}

}  // namespace rideout
