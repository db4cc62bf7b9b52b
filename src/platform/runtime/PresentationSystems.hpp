#pragma once
// The presentation systems of one engine, added in the frame order's places and removed again on
// destruction. Create it after the engine and destroy it first:
//   Engine engine;
//   PresentationSystems presentation(engine);
#include "platform/anim/RigSystem.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/debug/DebugDrawSystem.hpp"
#include "platform/gui/GuiSystem.hpp"
#include "platform/render/RenderSystem.hpp"
#include "platform/ui/WidgetSystem.hpp"

namespace rideout {

class Engine;

class PresentationSystems {
public:
    explicit PresentationSystems(Engine& engine);
    ~PresentationSystems();
    PresentationSystems(const PresentationSystems&) = delete;
    PresentationSystems& operator=(const PresentationSystems&) = delete;

    WidgetSystem widgets;
    RigSystem rigs;
    RenderSystem render;
    AudioSystem audio;
    GuiSystem gui;
    DebugDrawSystem debug;

private:
    Engine& engine_;
};

}  // namespace rideout
