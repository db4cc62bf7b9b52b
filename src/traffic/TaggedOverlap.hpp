#pragma once
// The spawners' blocking test: is a collider of an active object with a given tag within a radius?
// Tagged objects are few and the city's static geometry is much, so the shapes of the tagged
// objects' own colliders are measured directly (boxes and spheres where their transforms show
// them), and only other shapes ask the physics world's sphere overlap.
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace rideout {

class BoxCollider;
class Collider;
class Engine;
class SceneObject;
class SphereCollider;

/// The active objects with one tag and where they stand, gathered once a frame: every vehicle asks
/// about every other each frame. Gathered again when the frame changes or objects come, go, are
/// switched on or off or retagged, or gain or lose components; then the poses that may have moved
/// since they were read are read again, so an object moved within a frame is seen where it stands
/// from the next such change on. Within a frame's updates the vehicles stand still. The objects'
/// colliders are sorted again only when the objects or their components differ from the last
/// gathering; a lamp switched on or off (a flashing light, many times a frame) changes nothing here.
class TaggedPlaces {
public:
    /// A collider of one of the objects, sorted by the shapes measured directly.
    struct Shape {
        Collider* collider;
        const BoxCollider* box;        ///< or null
        const SphereCollider* sphere;  ///< or null; neither: the world is asked
    };

    explicit TaggedPlaces(std::string tag) : tag_(std::move(tag)) {}
    const std::string& tag() const { return tag_; }
    void refresh(Engine& engine);
    const std::vector<SceneObject*>& objects() const { return objects_; }
    const std::vector<glm::vec3>& positions() const { return positions_; }
    /// The colliders of objects()[i], as its components stood when objects or components last came,
    /// went or were (de)activated.
    const Shape* shapesBegin(std::size_t i) const { return shapes_.data() + firstShape_[i]; }
    const Shape* shapesEnd(std::size_t i) const { return shapes_.data() + firstShape_[i + 1]; }
    /// The indices of the objects that stand with x in [lo, hi], in order of x; all of them while
    /// they are fewer than kOrderFrom (a scan is then cheaper than keeping the order).
    std::pair<const std::size_t*, const std::size_t*> alongX(float lo, float hi) const;
    static constexpr std::size_t kOrderFrom = 24;

private:
    /// Whether the objects just found carry the components they carried at the last sort of their
    /// colliders (the same ones, of the same types, in the same order).
    bool asSorted(const std::vector<SceneObject*>& found) const;
    void sortShapes();

    std::string tag_;
    bool gathered_ = false;
    std::uint64_t frame_ = 0;
    std::uint64_t generation_ = 0;
    std::vector<SceneObject*> objects_;
    std::vector<glm::vec3> positions_;
    std::vector<std::uint64_t> revisions_;  ///< each object's worldRevision when its position was read
    std::vector<Shape> shapes_;
    std::vector<std::size_t> firstShape_;  ///< objects_.size() + 1 offsets into shapes_
    /// Every component of objects_ in order at the last sort, with its type: one at a freed one's
    /// address is another component.
    std::vector<std::pair<const void*, const std::type_info*>> sortedComponents_;
    std::vector<std::size_t> byX_;         ///< indices into objects_, in order of their x when sortedX_ is kept
    std::vector<float> sortedX_;           ///< their x, in that order; empty while not ordered
};

/// `skip`: an object whose own hierarchy is left out (the asking vehicle).
bool taggedColliderWithin(Engine& engine, TaggedPlaces& places, const glm::vec3& at, float radius,
                          const SceneObject* skip = nullptr);
bool taggedColliderWithin(Engine& engine, const std::string& tag, const glm::vec3& at, float radius,
                          const SceneObject* skip = nullptr);

/// Whether a collider of the tagged objects may lie on the ray from `origin` along `direction`
/// (unit) within `length`: false only when none does, so a ray of the world can then not meet one.
bool taggedColliderMayMeetRay(Engine& engine, TaggedPlaces& places, const glm::vec3& origin,
                              const glm::vec3& direction, float length, const SceneObject* skip = nullptr);

}  // namespace rideout
