#pragma once
// Position, rotation and scale of a scene object, and its place in the hierarchy.
// World values are computed from the parents on demand. Euler angles follow platform/math/Euler.hpp.
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "platform/core/Ref.hpp"

namespace rideout {

class SceneObject;

class alignas(64) Transform : public Tracked {
public:
    explicit Transform(SceneObject& owner);

    SceneObject& object() const { return *owner_; }

    // Local pose, relative to the parent.
    const glm::vec3& localPosition() const { return localPosition_; }
    const glm::quat& localRotation() const { return localRotation_; }
    const glm::vec3& localScale() const { return localScale_; }
    void setLocalPosition(const glm::vec3& p);
    void setLocalRotation(const glm::quat& q);
    void setLocalScale(const glm::vec3& s);
    glm::vec3 localEulerAngles() const;
    void setLocalEulerAngles(const glm::vec3& degrees);

    // World pose.
    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 lossyScale() const;
    void setPosition(const glm::vec3& p);
    void setRotation(const glm::quat& q);
    void setPositionAndRotation(const glm::vec3& p, const glm::quat& q);
    glm::vec3 eulerAngles() const;
    void setEulerAngles(const glm::vec3& degrees);
    glm::mat4 localToWorld() const;
    glm::mat4 worldToLocal() const;

    glm::vec3 forward() const;  ///< +Z in world space
    glm::vec3 right() const;    ///< +X
    glm::vec3 up() const;       ///< +Y

    glm::vec3 toWorldPoint(const glm::vec3& local) const;
    glm::vec3 toLocalPoint(const glm::vec3& world) const;
    glm::vec3 toWorldDirection(const glm::vec3& local) const;  ///< rotation only
    glm::vec3 toLocalDirection(const glm::vec3& world) const;
    glm::vec3 toWorldVector(const glm::vec3& local) const;  ///< rotation and scale

    void rotateLocal(const glm::vec3& eulerDegrees);  ///< about the object's own axes
    void translateWorld(const glm::vec3& delta);
    /// Turns forward toward a world point, keeping `worldUp` as near up as possible.
    void faceToward(const glm::vec3& worldPoint, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

    // Hierarchy.
    Transform* parent() const { return parent_; }
    /// Re-parents; with keepWorld the world pose stays as it was.
    void setParent(Transform* newParent, bool keepWorld = true);
    const std::vector<Transform*>& children() const { return children_; }
    std::size_t childCount() const { return children_.size(); }
    Transform* child(std::size_t index) const;
    /// Child by name; "a/b" descends. The first in child order answers.
    Transform* findChild(const std::string& pathOrName) const;
    Transform& root();
    bool isChildOf(const Transform& other) const;
    std::size_t siblingIndex() const;

    /// Changes on every write of this transform's own pose (not its parents').
    std::uint64_t revision() const { return revision_; }
    /// Changes whenever the world pose may have changed: a write here or above, or a new parent.
    std::uint64_t worldRevision() const { return worldRevision_; }

    /// Told whenever `worldRevision` moves on (the world pose may have changed: a write here or
    /// above since the pose was last read, a new parent) and when the object's layer changes. It
    /// must not write transforms. One a transform: the physics world watches those of its static
    /// colliders, so a step looks only at the ones that moved.
    class Watcher {
    public:
        virtual void watchedChanged(Transform& transform) = 0;

    protected:
        ~Watcher() = default;
    };
    void setWatcher(Watcher* watcher) { watcher_ = watcher; }
    Watcher* watcher() const { return watcher_; }

private:
    friend class SceneObject;
    friend class Engine;
    /// Appends a child (already unhooked from any other parent).
    void attachChild(Transform& child);
    void detachFromParent();
    /// Marks this subtree's cached world pose stale. A stale node's children are always stale too
    /// (for each of the two parts below), so the walk stops at the first one already marked in both
    /// (unless forced, as after a re-parent), and it looks only at the children that were brought up
    /// to date since they were last marked.
    void markWorldDirty(bool force = false);
    /// The world matrix and position, and apart from them the world rotation and scale: many readers
    /// want only one of the two.
    void updateMatrix() const;
    void updateRotation() const;
    /// Tells the parent this node holds a fresh part again (see freshChildren_).
    void noteFresh() const {
        if (parent_ && slot_ < kTrackedChildren) parent_->freshChildren_ |= std::uint64_t{1} << slot_;
    }

    static constexpr std::uint32_t kTrackedChildren = 64;

    // The fields in the order of the cache lines (the class is aligned to one) that the hot paths
    // touch. Line 1: what marking a subtree stale reads and writes of each node (a write above a
    // rider's skeleton walks every bone), and the parent, which a read walks up.
    mutable bool matrixDirty_ = true;
    mutable bool rotationDirty_ = true;
    // The local pose as a matrix, remade when a write changes the local pose's bits; most local
    // poses stay put while their parents move.
    mutable bool localMatrixStale_ = true;
    /// More children than freshChildren_ has bits: the walk looks at those past them one by one.
    bool manyChildren_ = false;
    std::uint32_t slot_ = 0;  ///< index among the parent's children
    /// Bit i: child i may hold a fresh part (set when it composes one, cleared when this node's
    /// walk has marked its children). A child with its bit clear is stale in both parts, so the
    /// walk need not touch it: most children of a moving body are never read between two writes.
    mutable std::uint64_t freshChildren_ = 0;
    std::uint64_t worldRevision_ = 0;
    Watcher* watcher_ = nullptr;
    Transform* parent_ = nullptr;
    // Line 2: the children and the local pose.
    std::vector<Transform*> children_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    // Lines 3 and 4, one matrix each; then the rest of the world pose cache, filled on demand from
    // the parent's.
    mutable glm::mat4 localMatrix_{1.0f};
    mutable glm::mat4 worldMatrix_{1.0f};
    mutable glm::vec3 worldPosition_{0.0f};
    mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::vec3 worldScale_{1.0f};
    std::uint64_t revision_ = 0;
    SceneObject* owner_;
};

}  // namespace rideout
