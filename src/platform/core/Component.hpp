#pragma once
// Base of every behaviour. The engine calls the hooks at the moments listed in docs/engine.md
// ("Frame order"); a disabled component, or one on an inactive object, gets none of the per-frame,
// per-step, GUI, rig or physics-event hooks.
#include <bit>
#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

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

/// Hooks the engine and its systems call only on the components whose type declares them.
enum Hook : std::uint8_t {
    HookFixedUpdate = 1u << 0,
    HookUpdate = 1u << 1,
    HookLateUpdate = 1u << 2,
    HookGui = 1u << 3,
    HookDebugDraw = 1u << 4,
    HookAll = 0x1f,
};
constexpr int kHookCount = 5;
/// Position of a single Hook bit, 0..kHookCount-1.
constexpr int hookIndex(Hook hook) { return std::countr_zero(static_cast<unsigned>(hook)); }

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
    std::uint8_t hooks_ = HookAll;  ///< the Hook bits its type declares
    std::uint32_t typeId_ = 0;      ///< componentTypeId of its concrete type; 0 = not known
    std::uint64_t order_ = 0;

    template <typename T>
    friend T* componentCast(Component* c);
};

std::uint32_t newComponentTypeId();
/// A small number for each concrete component type, from 1.
template <typename T>
std::uint32_t componentTypeId() {
    static const std::uint32_t id = newComponentTypeId();
    return id;
}

/// dynamic_cast<T*>, remembering for each concrete type that its components are not T: looking for
/// one type among many components mostly meets others.
template <typename T>
T* componentCast(Component* c) {
    if constexpr (std::is_base_of_v<T, Component>) {
        return c;
    } else {
        const std::uint32_t id = c->typeId_;
        if (id == 0) return dynamic_cast<T*>(c);
        thread_local std::vector<std::uint8_t> notT;
        if (id < notT.size() && notT[id]) return nullptr;
        T* t = dynamic_cast<T*>(c);
        if (!t) {
            if (notT.size() <= id) notT.resize(id + 1);
            notT[id] = 1;
        }
        return t;
    }
}

/// The Hook bits type T declares. A hook whose name still means Component's own is left out; a
/// declaration that is not public (or an ambiguous name) counts as declared.
template <typename T>
constexpr std::uint8_t hooksDeclaredBy() {
    std::uint8_t bits = 0;
    if constexpr (!requires { { &T::fixedUpdate } -> std::same_as<void (Component::*)()>; }) bits |= HookFixedUpdate;
    if constexpr (!requires { { &T::update } -> std::same_as<void (Component::*)()>; }) bits |= HookUpdate;
    if constexpr (!requires { { &T::lateUpdate } -> std::same_as<void (Component::*)()>; }) bits |= HookLateUpdate;
    if constexpr (!requires { { &T::onGui } -> std::same_as<void (Component::*)(Gui&)>; }) bits |= HookGui;
    if constexpr (!requires { { &T::onDebugDraw } -> std::same_as<void (Component::*)(DebugDraw&)>; })
        bits |= HookDebugDraw;
    return bits;
}

}  // namespace rideout
