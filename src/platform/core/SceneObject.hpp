#pragma once
// A node of the scene: name, tag, layer, active flag, transform and components.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/Transform.hpp"

namespace rideout {

class Engine;

class SceneObject : public Tracked {
public:
    SceneObject(Engine& engine, std::uint64_t id, std::string name);
    ~SceneObject() override;

    Engine& engine() const { return *engine_; }
    std::uint64_t id() const { return id_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    const std::string& name() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    const std::string& tag() const { return tag_; }
    void setTag(const std::string& tag);
    int layer() const { return layer_; }
    void setLayer(int layer);

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void setActive(bool active);
    bool pendingDestroy() const { return pendingDestroy_; }
    bool survivesLoads() const { return survivesLoads_; }

    SceneObject* parent() const;
    SceneObject* root();

    /// Adds a component of a registered type; on a live object it wakes and enables at once.
    template <typename T>
    T& add() {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>();
        T& ref = *owned;
        ref.hooks_ = hooksDeclaredBy<T>();
        ref.typeId_ = componentTypeId<T>();
        attach(std::move(owned), typeid(T));
        return ref;
    }
    /// Adds a component by reflection name; nullptr for an unknown type.
    Component* addByName(const std::string& typeName);

    template <typename T>
    T* get() const {
        for (const auto& c : components_)
            if (!c->pendingDestroy_)
                if (auto* t = componentCast<T>(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> getAll() const {
        std::vector<T*> out;
        collectOwn(out);
        return out;
    }
    /// Depth first over this object and its descendants (inactive ones included if asked).
    template <typename T>
    T* getInChildren(bool includeInactive = false) {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        return findBelow<T>(includeInactive);
    }
    template <typename T>
    std::vector<T*> getAllInChildren(bool includeInactive = false) {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    /// This object and its ancestors.
    template <typename T>
    T* getInParents() {
        for (SceneObject* o = this; o; o = o->parent())
            if (T* t = o->get<T>()) return t;
        return nullptr;
    }
    Component* getByTypeName(const std::string& typeName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Engine;
    template <typename T>
    void collectOwn(std::vector<T*>& out) const {
        for (const auto& c : components_)
            if (!c->pendingDestroy_)
                if (auto* t = componentCast<T>(c.get())) out.push_back(t);
    }
    template <typename T>
    T* findBelow(bool includeInactive) {
        if (T* t = get<T>()) return t;
        for (Transform* c : transform_.children()) {
            SceneObject& child = c->object();
            if (includeInactive || child.active_)
                if (T* t = child.template findBelow<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <typename T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) {
        if (!includeInactive && !activeInHierarchy()) return;
        collectBelow(out, includeInactive);
    }
    // Below an object active in the hierarchy a child is active in the hierarchy exactly when it is
    // active itself, so the walks below test only the child's own flag.
    template <typename T>
    void collectBelow(std::vector<T*>& out, bool includeInactive) {
        collectOwn(out);
        for (Transform* c : transform_.children()) {
            SceneObject& child = c->object();
            if (includeInactive || child.active_) child.template collectBelow<T>(out, includeInactive);
        }
    }
    void attach(std::unique_ptr<Component> component, const std::type_info& type);

    Engine* engine_;
    std::uint64_t id_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool active_ = true;
    bool pendingDestroy_ = false;
    bool inBatch_ = false;                ///< in the engine's list of objects to refresh when the batch ends
    std::uint64_t activationMark_ = 0;    ///< the engine's activation pass that last brought it up to date
    bool survivesLoads_ = false;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace rideout
