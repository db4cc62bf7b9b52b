#pragma once
// Test doubles for the core: a component and a system that write every call they get into one
// journal ("Name.hook"), so a test can read the order of a frame.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/EngineSystem.hpp"
#include "platform/core/SceneObject.hpp"

namespace rideout::testing {

/// The journal every Recorder and RecordingSystem writes to; tests clear it in their set-up.
std::vector<std::string>& journal();
/// The journal's entries that start with `prefix` ("A." for object A's).
std::vector<std::string> entriesOf(const std::string& prefix);

/// Records each hook as "<object name>.<hook>". Optional callbacks run inside the hooks.
class Recorder : public Component {
public:
    std::function<void(Recorder&)> onStart, onUpdate, onFixedUpdate, onLateUpdate, onAwake, onEnabled;
    int count = 0;  ///< the operations below add to it
    int lastInt = 0;
    float lastFloat = 0.0f;
    bool lastBool = false;
    std::string lastString;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void start() override;
    void update() override;
    void lateUpdate() override;
    void fixedUpdate() override;
    void onDestroy() override;

    // Operations for delayed calls and reflection tests.
    void Ping();
    void TakeInt(int v) { lastInt = v; }
    void TakeFloat(float v) { lastFloat = v; }
    void TakeBool(bool v) { lastBool = v; }
    void TakeString(const std::string& v) { lastString = v; }
    int Count() const { return count; }

private:
    void note(const char* hook);
};

class RecordingSystem : public EngineSystem {
public:
    void beginFrame(Engine&) override { journal().push_back("system.beginFrame"); }
    void physicsStep(Engine&, float) override { journal().push_back("system.physicsStep"); }
    void afterPhysicsStep(Engine&) override { journal().push_back("system.afterPhysicsStep"); }
    void beforeUpdate(Engine&, float) override { journal().push_back("system.beforeUpdate"); }
    void rigPass(Engine&) override { journal().push_back("system.rigPass"); }
    void afterLateUpdate(Engine&) override { journal().push_back("system.afterLateUpdate"); }
    void guiPass(Engine&) override { journal().push_back("system.guiPass"); }
    void endFrame(Engine&) override { journal().push_back("system.endFrame"); }
};

}  // namespace rideout::testing
