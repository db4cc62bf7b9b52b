#include "platform/core/Transform.hpp"
#include "platform/math/SameBits.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Engine.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/math/Euler.hpp"

namespace rideout {

namespace {
std::atomic<std::uint64_t> worldRevisions{0};

using math::sameBits;

// The stale nodes above a stale one form one unbroken run up the parent chain (a stale node's
// children are always stale), so bringing a node up to date walks up to the first fresh ancestor
// and composes down from there, without recursion: a scene may hang thousands deep.
template <class Stale, class Compose>
void composeStaleRun(const Transform& self, Stale stale, Compose compose) {
    if (self.parent() && stale(*self.parent())) {
        thread_local std::vector<const Transform*> run;
        run.clear();
        for (const Transform* t = &self; t && stale(*t); t = t->parent()) run.push_back(t);
        for (auto it = run.rbegin(); it != run.rend(); ++it) compose(**it);
        return;
    }
    compose(self);
}
}

Transform::Transform(SceneObject& owner) : worldRevision_(++worldRevisions), owner_(&owner) {
    shareLifetime(owner.lifetime());
}

void Transform::markWorldDirty(bool force) {
    if (matrixDirty_ && rotationDirty_ && !force) return;
    // One new revision for the whole walk: each node's still moves on, and no other walk shares it.
    const std::uint64_t revision = ++worldRevisions;
    auto mark = [revision](Transform& t) {
        t.matrixDirty_ = t.rotationDirty_ = true;
        t.worldRevision_ = revision;
        if (t.watcher_) t.watcher_->watchedChanged(t);
    };
    // Children to look at: all when forced, else those past the tracked ones and those whose bit is
    // set; a leaf or a node none of whose children was read costs its own cache line only.
    auto anyToLook = [force](const Transform& t) { return force || t.freshChildren_ || t.manyChildren_; };
    mark(*this);
    if (!anyToLook(*this)) return;
    // Depth first, each node before its children and children in order, without recursion: a scene
    // may hang thousands of levels deep. Watchers write no transforms, so nothing re-enters here.
    // A child already stale (and so all below it) is passed over unless forced; one whose bit in
    // freshChildren_ is clear is known to be, without a look at it.
    thread_local std::vector<Transform*> pending;
    const std::size_t base = pending.size();
    auto queueChildren = [force](Transform& t) {
        auto consider = [force](Transform* c) {
            if (force || !c->matrixDirty_ || !c->rotationDirty_) pending.push_back(c);
        };
        const std::size_t n = t.children_.size();
        if (force) {
            for (std::size_t i = n; i-- > 0;) consider(t.children_[i]);
        } else {
            if (t.manyChildren_)
                for (std::size_t i = n; i-- > kTrackedChildren;) consider(t.children_[i]);
            for (std::uint64_t bits = t.freshChildren_; bits;) {
                const int i = 63 - std::countl_zero(bits);
                bits &= ~(std::uint64_t{1} << i);
                consider(t.children_[static_cast<std::size_t>(i)]);
            }
        }
        t.freshChildren_ = 0;  // every child is stale once these are marked
    };
    queueChildren(*this);
    while (pending.size() > base) {
        Transform* t = pending.back();
        pending.pop_back();
        mark(*t);
        if (anyToLook(*t)) queueChildren(*t);
    }
}

// The world pose is composed from the parent's (composeStaleRun).
void Transform::updateMatrix() const {
    if (!matrixDirty_) return;
    auto compose = [](const Transform& t) {
        if (t.localMatrixStale_) {
            t.localMatrix_ = glm::translate(glm::mat4(1.0f), t.localPosition_) * glm::mat4_cast(t.localRotation_) *
                             glm::scale(glm::mat4(1.0f), t.localScale_);
            t.localMatrixStale_ = false;
        }
        if (t.parent_) {
            t.worldMatrix_ = t.parent_->worldMatrix_ * t.localMatrix_;
            t.worldPosition_ = glm::vec3(t.parent_->worldMatrix_ * glm::vec4(t.localPosition_, 1.0f));
        } else {
            t.worldMatrix_ = t.localMatrix_;
            t.worldPosition_ = t.localPosition_;
        }
        t.matrixDirty_ = false;
        t.noteFresh();
    };
    composeStaleRun(*this, [](const Transform& t) { return t.matrixDirty_; }, compose);
}

void Transform::updateRotation() const {
    if (!rotationDirty_) return;
    auto compose = [](const Transform& t) {
        if (t.parent_) {
            t.worldRotation_ = glm::normalize(t.parent_->worldRotation_ * t.localRotation_);
            t.worldScale_ = t.parent_->worldScale_ * t.localScale_;
        } else {
            t.worldRotation_ = t.localRotation_;
            t.worldScale_ = t.localScale_;
        }
        t.rotationDirty_ = false;
        t.noteFresh();
    };
    composeStaleRun(*this, [](const Transform& t) { return t.rotationDirty_; }, compose);
}

void Transform::setLocalPosition(const glm::vec3& p) {
    if (!sameBits(p, localPosition_)) localMatrixStale_ = true;
    localPosition_ = p;
    ++revision_;
    markWorldDirty();
}
void Transform::setLocalRotation(const glm::quat& q) {
    const glm::quat n = glm::normalize(q);
    if (!sameBits(n, localRotation_)) localMatrixStale_ = true;
    localRotation_ = n;
    ++revision_;
    markWorldDirty();
}
void Transform::setLocalScale(const glm::vec3& s) {
    if (!sameBits(s, localScale_)) localMatrixStale_ = true;
    localScale_ = s;
    ++revision_;
    markWorldDirty();
}

glm::vec3 Transform::localEulerAngles() const { return math::toEuler(localRotation_); }
void Transform::setLocalEulerAngles(const glm::vec3& degrees) { setLocalRotation(math::fromEuler(degrees)); }

glm::vec3 Transform::position() const {
    updateMatrix();
    return worldPosition_;
}

glm::quat Transform::rotation() const {
    updateRotation();
    return worldRotation_;
}

glm::vec3 Transform::lossyScale() const {
    updateRotation();
    return worldScale_;
}

void Transform::setPosition(const glm::vec3& p) {
    setLocalPosition(parent_ ? parent_->toLocalPoint(p) : p);
}

void Transform::setRotation(const glm::quat& q) {
    setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

void Transform::setPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
    setPosition(p);
    setRotation(q);
}

glm::vec3 Transform::eulerAngles() const { return math::toEuler(rotation()); }
void Transform::setEulerAngles(const glm::vec3& degrees) { setRotation(math::fromEuler(degrees)); }

glm::mat4 Transform::localToWorld() const {
    updateMatrix();
    return worldMatrix_;
}

glm::mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }

glm::vec3 Transform::toWorldPoint(const glm::vec3& local) const {
    updateMatrix();
    return glm::vec3(worldMatrix_ * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::toLocalPoint(const glm::vec3& world) const {
    // From the root down, each level undoing its own local pose.
    thread_local std::vector<const Transform*> chain;
    chain.clear();
    for (const Transform* t = this; t; t = t->parent_) chain.push_back(t);
    auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    glm::vec3 p = world;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Transform& t = **it;
        const glm::vec3 unrotated = glm::inverse(t.localRotation_) * (p - t.localPosition_);
        p = {safeDiv(unrotated.x, t.localScale_.x), safeDiv(unrotated.y, t.localScale_.y),
             safeDiv(unrotated.z, t.localScale_.z)};
    }
    return p;
}

glm::vec3 Transform::toWorldDirection(const glm::vec3& local) const { return rotation() * local; }
glm::vec3 Transform::toLocalDirection(const glm::vec3& world) const {
    return glm::inverse(rotation()) * world;
}
glm::vec3 Transform::toWorldVector(const glm::vec3& local) const {
    return toWorldPoint(local) - position();
}

void Transform::rotateLocal(const glm::vec3& eulerDegrees) {
    setLocalRotation(localRotation_ * math::fromEuler(eulerDegrees));
}

void Transform::translateWorld(const glm::vec3& delta) { setPosition(position() + delta); }

void Transform::faceToward(const glm::vec3& worldPoint, const glm::vec3& worldUp) {
    const glm::vec3 dir = worldPoint - position();
    if (glm::length(dir) < 1e-6f) return;
    setRotation(math::lookRotation(dir, worldUp));
}

void Transform::attachChild(Transform& child) {
    child.parent_ = this;
    child.slot_ = static_cast<std::uint32_t>(children_.size());
    children_.push_back(&child);
    manyChildren_ = children_.size() > kTrackedChildren;
    child.noteFresh();  // it may already hold fresh parts
}

void Transform::detachFromParent() {
    if (!parent_) return;
    Transform& p = *parent_;
    auto& siblings = p.children_;
    siblings.erase(siblings.begin() + slot_);
    for (std::size_t i = slot_; i < siblings.size(); ++i) siblings[i]->slot_ = static_cast<std::uint32_t>(i);
    // The later siblings moved down a place: until the next walk, any of them may be fresh.
    p.freshChildren_ = siblings.size() >= kTrackedChildren ? ~std::uint64_t{0}
                                                            : (std::uint64_t{1} << siblings.size()) - 1;
    p.manyChildren_ = siblings.size() > kTrackedChildren;
    parent_ = nullptr;
    slot_ = 0;
    markWorldDirty(true);
}

void Transform::setParent(Transform* newParent, bool keepWorld) {
    if (newParent == parent_) return;
    if (newParent && (newParent == this || newParent->isChildOf(*this))) return;  // no cycles
    const glm::vec3 p = position();
    const glm::quat r = rotation();
    const glm::vec3 s = lossyScale();
    detachFromParent();
    if (newParent) newParent->attachChild(*this);
    markWorldDirty(true);
    if (keepWorld) {
        setPosition(p);
        setRotation(r);
        const glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
        auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : a; };
        setLocalScale({safeDiv(s.x, ps.x), safeDiv(s.y, ps.y), safeDiv(s.z, ps.z)});
    }
    ++revision_;
    owner_->engine().hierarchyChanged(*owner_);
}

Transform* Transform::child(std::size_t index) const {
    return index < children_.size() ? children_[index] : nullptr;
}

Transform* Transform::findChild(const std::string& pathOrName) const {
    const auto slash = pathOrName.find('/');
    const std::string head = pathOrName.substr(0, slash);
    for (Transform* c : children_) {
        if (c->object().name() != head) continue;
        if (slash == std::string::npos) return c;
        if (Transform* found = c->findChild(pathOrName.substr(slash + 1))) return found;
    }
    return nullptr;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

bool Transform::isChildOf(const Transform& other) const {
    for (const Transform* t = parent_; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

std::size_t Transform::siblingIndex() const { return parent_ ? slot_ : 0; }

}  // namespace rideout
