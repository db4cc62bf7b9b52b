#pragma once
// A subsystem plugged into the frame (physics, rendering models, widgets, rigs, the GUI pass).
// The engine calls these at the points of the frame order in docs/engine.md.

namespace rideout {

class Engine;
class SceneObject;

class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    /// Step 1: after input is sampled (widgets deliver their events here).
    virtual void beginFrame(Engine&) {}
    /// Step 3, before its steps: after the frame's start() calls, so the time scale is the one the
    /// steps run at (`Time::stepDue` says whether any will).
    virtual void beforeSteps(Engine&) {}
    /// Step 3: one physics step after every fixedUpdate; then its events.
    virtual void physicsStep(Engine&, float /*step*/) {}
    virtual void afterPhysicsStep(Engine&) {}
    /// Step 4, before update: alpha is the fraction of a step the accumulator still holds.
    virtual void beforeUpdate(Engine&, float /*alpha*/) {}
    /// Step 5.
    virtual void rigPass(Engine&) {}
    /// Step 6, after every lateUpdate.
    virtual void afterLateUpdate(Engine&) {}
    /// Step 7.
    virtual void guiPass(Engine&) {}
    /// Step 8, before destroyed objects go.
    virtual void endFrame(Engine&) {}
    /// An object (and its subtree) is about to be freed.
    virtual void objectDestroyed(Engine&, SceneObject&) {}
    /// A scene load is about to replace the scene's objects.
    virtual void sceneUnloading(Engine&) {}
};

}  // namespace rideout
