/*
 * Keeps a scene object's own state and reports changes of tag, active flag and components to the
 * engine, and of layer to the transform's watcher. Setters return early on an unchanged value, so
 * repeats notify nobody. Parent and root are read from the transforms, which hold the hierarchy.
 */
#include "platform/core/SceneObject.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {

SceneObject::SceneObject(Engine& engine, std::uint64_t id, std::string name)
    : engine_(&engine), id_(id), name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() {
    // Children of a freed object are freed with it; just unhook so no dangling pointers remain.
    transform_.detachFromParent();
    // With parent_ null, a child destroyed later won't reach into this children_ list. The forced
    // mark moves its world revision on even if its pose was already stale.
    for (Transform* c : transform_.children_) {
        c->parent_ = nullptr;
        c->markWorldDirty(true);
    }
}

void SceneObject::setTag(const std::string& tag) {
    if (tag == tag_) return;
    const std::string old = tag_;
    tag_ = tag;
    engine_->tagChanged(*this, old);
}

void SceneObject::setLayer(int layer) {
    const int clamped = layer < 0 ? 0 : (layer > 31 ? 31 : layer);
    // Compared after clamping: a second setLayer(40) becomes 31 again and stops here.
    if (clamped == layer_) return;
    layer_ = clamped;
    if (transform_.watcher_) transform_.watcher_->watchedChanged(transform_);
}

bool SceneObject::activeInHierarchy() const {
    for (const Transform* t = &transform_; t; t = t->parent_)
        if (!t->object().active_) return false;
    return true;
}

void SceneObject::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    engine_->refreshActivation(*this);
}

SceneObject* SceneObject::parent() const { return transform_.parent_ ? &transform_.parent_->object() : nullptr; }

SceneObject* SceneObject::root() { return &transform_.root().object(); }

void SceneObject::attach(std::unique_ptr<Component> component, const std::type_info& type) {
    Component& c = *component;
    // Owner and type are set before componentAdded() sees the component; c stays valid because
    // only the owning pointer moves.
    c.object_ = this;
    c.type_ = TypeRegistry::instance().find(std::type_index(type));
    components_.push_back(std::move(component));
    engine_->componentAdded(c);
}

Component* SceneObject::addByName(const std::string& typeName) {
    const TypeInfo* info = TypeRegistry::instance().find(typeName);
    if (!info || !info->create) return nullptr;
    auto owned = info->create();
    Component* raw = owned.get();
    raw->object_ = this;
    raw->type_ = info;
    // add<T>() takes these two from its template type; here they come from the registry entry.
    raw->hooks_ = info->hooks;
    raw->typeId_ = info->typeId;
    components_.push_back(std::move(owned));
    engine_->componentAdded(*raw);
    return raw;
}

Component* SceneObject::getByTypeName(const std::string& typeName) const {
    for (const auto& c : components_)
        if (!c->pendingDestroy_ && c->typeName() == typeName) return c.get();
    return nullptr;
}

}  // namespace rideout
