#pragma once
// Delivers widget input at the start of each frame (before its physics steps, so a button pressed
// in a frame is seen by that frame's steps). Input arrives between frames from the console
// (`press/release/click PATH`) and from the pointer and touches (screen pixels, y down) that
// GuiSystem passes on,
// and at the frame's start from keys and pad buttons: those bound to a control (KeyBinding), the
// focus moves and submits of the top KeyNavigation scope, and the tilt keys (KeyTilt). Every key
// reaches the game's widgets this one way.
// It also answers the desktop's questions: what to draw in which order, what lies under a point,
// and which font sizes are in use.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/EngineSystem.hpp"
#include "platform/core/Ref.hpp"

namespace rideout {

class Engine;
class KeyBinding;
class KeyTilt;
class SceneObject;
class Widget;

class WidgetSystem : public EngineSystem {
public:
    enum class Action { Press, Release, Click, Drag };

    // ---- console and code ----
    /// Queues an action on the control at `path` (or the nearest control above it); false with
    /// `error` when there is no such object or no control there.
    bool queue(Engine& engine, const std::string& path, Action action, std::string& error);
    /// The same for an object already found (the console resolves its own paths).
    bool queue(SceneObject& object, Action action, std::string& error);
    /// Queues on `object` as it is, no questions asked (the pointer's own path).
    void queue(SceneObject& object, Action action, float fraction = 0.0f);

    // ---- pointer (mouse is pointer 0; touches their own ids): the presses that GuiSystem, drawn
    // over the widgets, leaves to them ----
    void pointerDown(Engine& engine, int pointer, const glm::vec2& screenPixels);
    void pointerMove(Engine& engine, int pointer, const glm::vec2& screenPixels);
    void pointerUp(Engine& engine, int pointer, const glm::vec2& screenPixels);
    /// The pointer lifted where the widgets cannot see it (over the immediate-mode GUI): what it
    /// pressed lets go, unclicked.
    void pointerLost(int pointer);

    /// The topmost widget under a screen point that catches the pointer; null if none.
    static Widget* widgetAt(const Engine& engine, const glm::vec2& screenPixels);
    /// Live widgets in drawing order: canvases by sort order, then depth first in child order.
    static std::vector<Widget*> drawList(const Engine& engine);
    /// Every font size live texts use.
    static std::set<int> fontSizes(const Engine& engine);

    /// Whether something drawn over every widget hides the whole screen (the immediate-mode GUI's
    /// full-screen advertisement, GuiSystem says after each pass). Keys then work nothing beneath
    /// it: a bound control held lets go unclicked, the focus neither moves nor submits, the tilt
    /// keys tip nothing; a key still held works its control again once the screen is uncovered.
    void setCovered(bool covered) { covered_ = covered; }
    bool covered() const { return covered_; }

    std::size_t pendingCount() const { return pending_.size(); }
    /// The control the keys would work now; null while no KeyNavigation scope is shown.
    SceneObject* focused() const;

    void beginFrame(Engine& engine) override;
    void sceneUnloading(Engine& engine) override;

private:
    struct Pending {
        Ref<SceneObject> target;
        Action action;
        float fraction;
    };
    struct Pointer {
        Ref<SceneObject> pressed;  ///< the control that went down under this pointer
    };
    void deliverKeys(Engine& engine);
    /// Finds the scope on top and keeps the focus in it; with `keys`, also moves and submits.
    void navigate(Engine& engine, bool keys);

    /// The key components, gathered again only when the engine's structure generation moves (a
    /// component or object came, went, or was switched on or off).
    void gatherKeyComponents(Engine& engine);
    const Engine* keysGatheredFor_ = nullptr;
    std::uint64_t keysGatheredAt_ = 0;
    std::vector<KeyBinding*> keyBindings_;
    std::vector<KeyTilt*> keyTilts_;
    bool anyKeyNavigation_ = false;

    std::vector<Pending> pending_;
    std::map<int, Pointer> pointers_;
    Ref<SceneObject> focused_;
    Ref<SceneObject> scope_;        ///< the KeyNavigation object the focus belongs to
    Ref<SceneObject> submitting_;   ///< pressed by a submit key, released when it comes up
    bool covered_ = false;
};

}  // namespace rideout
