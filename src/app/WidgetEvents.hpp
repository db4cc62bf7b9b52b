#pragma once
// How the console presses, releases and clicks on-screen widgets. The UI installs an
// implementation on the Program; until one is installed the console has no widgets to reach.
#include <string>

namespace rideout {

class Engine;
class SceneObject;

class WidgetEvents {
public:
    enum class Kind { Press, Release, Click };

    virtual ~WidgetEvents() = default;
    /// Delivers the event to the widget on `object`: false, with `error`, if it carries no widget
    /// that takes it.
    virtual bool deliver(Engine& engine, SceneObject& object, Kind kind, std::string& error) = 0;
};

}  // namespace rideout
