#pragma once
// Base of every behaviour. The engine calls the hooks at the moments listed in docs/engine.md
// ("Frame order"); a disabled component, or one on an inactive object, gets none of the per-frame,
// per-step, GUI, rig or physics-event hooks.
#include <string>

#include "platform/core/Ref.hpp"
#include "platform/core/Routine.hpp"

namespace rideout {

class Engine;
class SceneObject;
class Transform;
class TypeInfo;
class Gui;
class Rig;
class DebugDraw;
struct Collision;
class Collider;

class Component : public Tracked {
public:
    Component() = default;
    ~Component() override = default;

    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    Engine& engine() const;
    /// Reflection name of the concrete type ("BikeControl").
    const std::string& typeName() const;
    const TypeInfo* typeInfo() const { return type_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    /// Enabled and on an object active in the hierarchy.
    bool isLive() const { return live_; }
    bool hasStarted() const { return started_; }
    /// Live, started and not marked for destruction: the condition for every per-frame, per-step,
    /// GUI, rig and physics-event hook. Systems that call such hooks test it.
    bool receivesHooks() const { return live_ && started_ && !pendingDestroy_; }
    /// Marked by a destroy that takes effect at the end of the frame.
    bool pendingDestroy() const { return pendingDestroy_; }

    // Delayed calls of reflected operations by name, on scaled time.
    void callLater(const std::string& operation, float seconds);
    void cancelCall(const std::string& operation);
    bool isCallPending(const std::string& operation) const;
    /// Starts a coroutine owned by this component; it runs at once up to its first wait.
    void startRoutine(Routine routine);
    void stopAllRoutines();

    // Hooks.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void fixedUpdate() {}
    virtual void onGui(Gui&) {}
    virtual void onRigIk(Rig&) {}
    virtual void onCollisionBegin(const Collision&) {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onDebugDraw(DebugDraw&) {}
    virtual void onDestroy() {}

private:
    friend class Engine;
    friend class SceneObject;
    SceneObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool live_ = false;
    bool awoken_ = false;
    bool started_ = false;
    bool pendingDestroy_ = false;
    std::uint64_t order_ = 0;
};

}  // namespace rideout
