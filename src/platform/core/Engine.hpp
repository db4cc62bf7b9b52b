#pragma once
// The runtime: owns the scene objects, runs the frame (docs/engine.md, "Frame order"), loads scenes,
// keeps time, preferences, input, the game's random generator and the plugged-in systems.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/EngineSystem.hpp"
#include "platform/core/Input.hpp"
#include "platform/core/Preferences.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/core/Time.hpp"

namespace rideout {

/// Builds object trees from data (the content layer implements it).
class ObjectBuilder {
public:
    virtual ~ObjectBuilder() = default;
    /// Checks the named scene's file without building it into `engine`; false with `error` if bad.
    virtual bool checkScene(Engine& engine, const std::string& sceneName, std::string& error) = 0;
    /// Builds the named scene's objects into `engine`; false with `error` for a bad file.
    virtual bool buildScene(Engine& engine, const std::string& sceneName, std::string& error) = 0;
    virtual bool hasTemplate(const std::string& name) const = 0;
    /// Builds a copy of a template; nullptr with `error` if it cannot.
    virtual SceneObject* instantiate(Engine& engine, const std::string& templateName, const glm::vec3& position,
                                     const glm::quat& rotation, Transform* parent, std::string& error) = 0;
};

struct Screen {
    int width = 1920;
    int height = 1080;
    /// A backend draws the frames (a window, on or off screen). Headless nothing does, so work
    /// whose only reader is the drawing (the tyre marks' mesh) waits until something draws.
    bool drawn = false;
};

/// Graphics quality, index 0..3; the renderer reads it.
class Quality {
public:
    static constexpr int kLevels = 4;
    static const char* name(int level);
    int level() const { return level_; }
    void setLevel(int level) { level_ = level < 0 ? 0 : (level >= kLevels ? kLevels - 1 : level); }

private:
    int level_ = 1;
};

class Engine {
    struct TypeCache;
    /// The components of type T in creation order, kept up to date as components come and go.
    template <typename T>
    const TypeCache& typeCacheFor() const;

public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- objects ----
    SceneObject& createObject(const std::string& name, Transform* parent = nullptr);
    /// Marks an object and its subtree; they go at the end of the frame.
    void destroy(SceneObject& object);
    void destroy(Component& component);
    /// Takes the object out of play at once (Refs read null now); its memory goes at the end of frame.
    void destroyNow(SceneObject& object);
    void keepAcrossLoads(SceneObject& object);

    /// First active object with this name.
    SceneObject* find(const std::string& name) const;
    /// "/A/B", "/A/B[1]" (the k-th sibling of that name), "@ID".
    SceneObject* findPath(const std::string& path) const;
    SceneObject* findById(std::uint64_t id) const;
    SceneObject* findWithTag(const std::string& tag) const;  ///< first active
    std::vector<SceneObject*> findAllWithTag(const std::string& tag) const;  ///< active ones
    std::size_t countWithTag(const std::string& tag) const;
    template <typename T>
    T* findComponent() const {
        for (Component* c : components_)
            if (c->isLive() && !c->pendingDestroy_)
                if (auto* t = componentCast<T>(c)) return t;
        return nullptr;
    }
    /// Live components of type T (or derived from it), in creation order. Systems ask for theirs
    /// every frame, so the matching components are remembered per type until a component comes or goes.
    template <typename T>
    std::vector<T*> findComponents() const {
        const TypeCache& cache = typeCacheFor<T>();
        std::vector<T*> out;
        out.reserve(cache.matches.size());
        for (const auto& [c, t] : cache.matches)
            if (c->isLive() && !c->pendingDestroy_ && c->alive()) out.push_back(static_cast<T*>(t));
        return out;
    }
    /// Every component of type T not yet freed, live or not, in creation order.
    template <typename T>
    std::vector<T*> findComponentsAll() const {
        const TypeCache& cache = typeCacheFor<T>();
        std::vector<T*> out;
        out.reserve(cache.matches.size());
        for (const auto& [c, t] : cache.matches)
            if (c->alive()) out.push_back(static_cast<T*>(t));
        return out;
    }
    Component* findComponentByTypeName(const std::string& typeName) const;
    /// Roots in creation order.
    std::vector<SceneObject*> roots() const;
    /// Changes whenever an object or component comes, goes or is marked for destruction, an object
    /// changes parent, or anything is switched on or off: what a walk over objects finds may differ.
    std::uint64_t structureGeneration() const { return structureGeneration_; }
    /// Moves with structureGeneration except when a component alone is switched on or off: which
    /// objects a walk finds, where they hang, their tags and the components they carry may differ.
    /// A flashing light toggles its component many times a second; caches of objects and their
    /// components that read no component's switch keep on this one.
    std::uint64_t layoutGeneration() const { return layoutGeneration_; }
    /// Every component alive, in creation order (including disabled ones).
    const std::vector<Component*>& allComponents() const { return components_; }
    /// The components whose type declares `hook` (one Hook bit), in creation order, live or not.
    const std::vector<Component*>& componentsWithHook(Hook hook) const { return hooked_[hookIndex(hook)]; }

    // ---- frame ----
    /// Runs one frame of `realDelta` seconds (clamped to 1/3 s).
    void frame(float realDelta);
    /// Number of physics steps run so far.
    std::uint64_t physicsStepCount() const { return physicsSteps_; }

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Input& input() { return input_; }
    Random& random() { return random_; }
    Random& fxRandom() { return fxRandom_; }
    Preferences& prefs() { return prefs_; }
    Screen& screen() { return screen_; }
    Quality& quality() { return quality_; }

    // ---- systems ----
    void addSystem(EngineSystem* system);
    void removeSystem(EngineSystem* system);
    /// Adds a system the engine keeps: it goes with the engine, after every component's goodbye
    /// (which may still reach it).
    template <typename T>
    T& adoptSystem(std::unique_ptr<T> system) {
        T& adopted = *system;
        ownedSystems_.push_back(std::move(system));
        addSystem(&adopted);
        return adopted;
    }
    template <typename T>
    T* system() const {
        for (const auto& [type, found] : systemLookups_)
            if (type == &typeid(T)) return static_cast<T*>(found);
        T* match = nullptr;
        for (EngineSystem* s : systems_)
            if ((match = dynamic_cast<T*>(s))) break;
        systemLookups_.push_back({&typeid(T), match});
        return match;
    }

    // ---- scenes and templates ----
    void setObjectBuilder(ObjectBuilder* builder) { builder_ = builder; }
    ObjectBuilder* objectBuilder() const { return builder_; }
    void setBuildList(std::vector<std::string> scenes) { buildList_ = std::move(scenes); }
    const std::vector<std::string>& buildList() const { return buildList_; }
    int sceneIndex(const std::string& name) const;
    /// Requests a load at the end of this frame. False (and an error log) for an unknown scene.
    bool loadScene(const std::string& name);
    bool loadScene(int buildIndex);
    /// Loads at once (boot, tools, tests): false with `error` for a bad file, and nothing changes.
    bool loadSceneNow(const std::string& name, std::string& error);
    int activeSceneIndex() const { return activeScene_; }
    const std::string& activeSceneName() const { return activeSceneName_; }
    bool sceneLoadPending() const { return pendingScene_.has_value(); }
    SceneObject* instantiate(const std::string& templateName, const glm::vec3& position, const glm::quat& rotation,
                             Transform* parent = nullptr);

    /// Objects built inside a batch wake (awake, onEnable) together, in creation order, when the
    /// outermost batch ends: a loaded scene or template is complete before any of it runs.
    void beginBatch() { ++batchDepth_; }
    void endBatch();

    // ---- delayed calls and routines ----
    void callLater(Component& component, const std::string& operation, float seconds);
    void cancelCall(Component& component, const std::string& operation);
    bool isCallPending(const Component& component, const std::string& operation) const;
    void startRoutine(Component& component, Routine routine);
    void stopRoutines(Component& component);

    // ---- used by the core itself ----
    void hierarchyChanged(SceneObject& object);
    void refreshActivation(SceneObject& object);
    /// A component of `object` was switched on or off.
    void componentSwitched(SceneObject& object);
    void componentAdded(Component& component);
    void tagChanged(SceneObject& object, const std::string& oldTag);
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

private:
    struct DelayedCall {
        Ref<Component> owner;
        std::string operation;
        double due;
        std::uint64_t order;
    };
    struct RunningRoutine {
        Ref<Component> owner;
        std::unique_ptr<Routine> routine;
        bool cancelled = false;  ///< freed by the next resume pass, never while it runs
    };

    void setLive(Component& c, bool live);
    void noteBatchObject(SceneObject& object);
    /// Brings what is live in `root`'s subtree up to date with what is active and enabled.
    void reactivate(SceneObject& root);
    void runStarts();
    void runDelayedCalls();
    void runRoutines();
    void finishDestroys();
    void freeObject(SceneObject* object);
    void unloadScene();
    static constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);
    /// `root` and everything below it, parents first; with `parents`, each one's parent's index in
    /// `out` (kNoParent for the root).
    void collectSubtree(SceneObject& root, std::vector<SceneObject*>& out, std::vector<std::size_t>* parents = nullptr);

    struct TypeCache {
        void* (*cast)(Component*) = nullptr;                ///< the component's T* view, or null
        std::vector<std::pair<Component*, void*>> matches;  ///< the component and its T* view
    };
    /// First, so they outlive everything else the engine holds.
    std::vector<std::unique_ptr<EngineSystem>> ownedSystems_;
    mutable std::map<std::type_index, TypeCache> typeCache_;
    std::uint64_t structureGeneration_ = 1;
    std::uint64_t layoutGeneration_ = 1;
    std::uint64_t activationGeneration_ = 1;  ///< bumped whenever what is active or where it hangs may change
    std::uint64_t activationPass_ = 1;        ///< bumped by each batch's end; marks objects brought up to date
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<Component*> components_;
    std::vector<Component*> hooked_[kHookCount];  ///< components_ by the hooks their types declare
    std::uint64_t deaths_ = 0;                     ///< objects and components marked dead since compaction
    std::vector<Component*> pendingStart_;
    std::vector<SceneObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    std::vector<SceneObject*> batchObjects_;
    std::map<std::string, std::vector<SceneObject*>> tagIndex_;
    std::vector<EngineSystem*> systems_;
    /// Answers of system<T>() since the systems last changed, by the type asked for.
    mutable std::vector<std::pair<const std::type_info*, void*>> systemLookups_;
    std::vector<DelayedCall> delayedCalls_;
    std::vector<RunningRoutine> routines_;
    std::uint64_t nextId_ = 1;
    std::uint64_t nextOrder_ = 1;
    std::uint64_t physicsSteps_ = 0;
    int batchDepth_ = 0;
    Time time_;
    Input input_;
    Random random_;
    Random fxRandom_{0x5eed};
    Preferences prefs_;
    Screen screen_;
    Quality quality_;
    ObjectBuilder* builder_ = nullptr;
    std::vector<std::string> buildList_{"Menu", "Game"};
    int activeScene_ = -1;
    std::string activeSceneName_;
    std::optional<std::string> pendingScene_;
    bool quitRequested_ = false;
};

template <typename T>
const Engine::TypeCache& Engine::typeCacheFor() const {
    TypeCache& cache = typeCache_[std::type_index(typeid(T))];
    if (!cache.cast) {
        // Filled once; componentAdded and the end-of-frame compaction keep it current after that.
        cache.cast = [](Component* c) -> void* { return componentCast<T>(c); };
        for (Component* c : components_)
            if (T* t = componentCast<T>(c)) cache.matches.push_back({c, t});
    }
    return cache;
}

}  // namespace rideout
