#pragma once
// What the world keeps for each body, collider, wheel and joint: the Bullet objects and the running
// state. The components keep only their settings and a handle to one of these. Internal to the
// physics module.
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

#include "platform/physics/Collider.hpp"
#include "platform/physics/ShapeQueries.hpp"

namespace rideout {

class Joint;
class RigidBody;
class Transform;
class WheelCollider;

// Bullet reads a kinematic body's target from its motion state and derives its velocity from it.
class KinematicMotion : public btMotionState {
public:
    btTransform pose = btTransform::getIdentity();
    void getWorldTransform(btTransform& out) const override { out = pose; }
    void setWorldTransform(const btTransform&) override {}
};

struct BodyRecord {
    RigidBody* component = nullptr;
    std::uint64_t id = 0;  ///< grows with registration
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> shape;
    std::unique_ptr<KinematicMotion> motion;
    std::vector<WheelCollider*> wheels;
    std::vector<Collider*> parts;  ///< solid colliders, in the order of the compound's children
    std::uint32_t layerMask = 0;   ///< layers of the parts
    int depth = 0;                 ///< hierarchy depth, so parents write their pose first

    // What was last handed to Bullet, to notice changed settings.
    float appliedMass = -1.0f;
    bool appliedKinematic = false;
    glm::vec3 appliedGravity{0.0f};
    bool appliedWheeled = false;
    std::uint32_t appliedFreeze = 0;
    glm::vec3 appliedCenter{0.0f};
    bool appliedAutomaticCenter = true;  ///< whether `appliedCenter` came from the parts
    bool shapeDirty = true;
    /// Only the centre of mass set moved: the parts move about it and the inertia follows, with
    /// the shape kept.
    bool centerMoved = false;
    bool solid = false;  ///< has at least one enabled solid collider
    bool awake = true;   ///< simulated at the start of this step (a body at rest sleeps)

    // Poses of the object's origin at the last two steps, for interpolation and queries.
    glm::vec3 stepPosition{0.0f};
    glm::quat stepRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 previousPosition{0.0f};
    glm::quat previousRotation{1.0f, 0.0f, 0.0f, 0.0f};
    /// The world writes a dynamic body's transform; the transform's revision right after its last
    /// write tells a write by anyone else, which is a teleport.
    std::uint64_t ownWrite = 0;

    glm::vec3 centerInUse{0.0f};
    glm::vec3 inertia{1.0f};
    /// The object's scale as last seen (the local scales up to the root multiplied): when it
    /// changes, the colliders it owns are sized again.
    glm::vec3 scale{1.0f};
    /// Each part's mass and own inertia turned into the body's axes, as last measured; they hold
    /// while the parts and the mass do, when only the centre of mass moves.
    struct PartInertia {
        double mass;
        glm::dmat3 turned;
        glm::vec3 position;  ///< the part's centre in the object's frame
    };
    std::vector<PartInertia> partInertia;
    bool partsHaveVolume = false;  ///< else the inertia is a ball's
    /// The shift of the centre of mass (in its own frame) its contacts are moved by at the end of
    /// the refresh, while `shiftPending`.
    btVector3 contactShift{0, 0, 0};
    bool shiftPending = false;

    // Queued until the next step.
    glm::vec3 pendingForce{0.0f};           ///< N
    glm::vec3 pendingImpulse{0.0f};         ///< N·s
    glm::vec3 pendingDeltaV{0.0f};          ///< m/s
    glm::vec3 pendingTorque{0.0f};          ///< N·m
    glm::vec3 pendingAngularImpulse{0.0f};  ///< N·m·s
    glm::vec3 pendingDeltaW{0.0f};          ///< rad/s
    bool pushed = false;  ///< one of the six above was added to since the step last took them
    bool movedKinematic = false;  ///< a kinematic move to write back to the transform
    bool hasMovePosition = false;
    bool hasMoveRotation = false;
    glm::vec3 movePosition{0.0f};
    glm::quat moveRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

enum class Placement { None, Part, Standalone };

struct ColliderRecord {
    Collider* component = nullptr;
    std::uint64_t id = 0;  ///< grows with registration
    Placement placement = Placement::None;
    bool builtTrigger = false;
    int builtLayer = -1;
    glm::vec3 builtCenter{0.0f};
    Collider::ShapeKey builtKey{};           ///< what the shape was built from
    std::uint64_t settledRevision = 0;       ///< world revision of a static collider's transform when last placed
    /// A placed static collider whose transform the world watches: while nothing stirs it, the
    /// step passes it by.
    Transform* watched = nullptr;
    /// Its transform moved, its layer or a setting changed since it was settled (it is then in the
    /// world's `stirred` list).
    bool stirred = false;
    /// A setter wrote since the collider was last settled (its settings are then read again).
    bool settingsWritten = true;
    /// A body came on its object or above it since it was last settled: its owner is looked for
    /// again (it is then in the world's `reowning` list).
    bool reown = false;
    RigidBody* owner = nullptr;              ///< nearest body among the object and its parents
    RigidBody* body = nullptr;               ///< the owner, while placed with it
    std::unique_ptr<btCollisionShape> shape;

    bool warned = false;
    bool movable = true;  ///< what the collider's `movable()` said when last settled (it never changes)
    std::unique_ptr<btCollisionObject> object;  ///< own object: static colliders and triggers
    glm::vec3 builtScale{1.0f};
    glm::vec3 bodyScale{1.0f};             ///< the owner's lossy scale when last settled
    std::uint64_t chainRevision = ~0ull;   ///< sum of the revisions from here up to the owner (or root)
    std::vector<const Transform*> chain;   ///< the transforms that sum covers
    glm::vec3 localPosition{0.0f};         ///< shape centre in the owner's frame (or world when static)
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

/// A static collider near a wheel's ground probe, with its broadphase box; a triangle mesh with
/// the range of its leaves near the probe in the wheel's `groundLeaves` (`leafCount` 0 and
/// `meshLeaves` false: the probe walks the mesh's own tree).
struct StaticNear {
    btVector3 low, high;
    const btCollisionObject* object;
    std::uint32_t firstLeaf = 0, leafCount = 0;
    bool meshLeaves = false;
};

struct WheelRecord {
    WheelCollider* component = nullptr;
    RigidBody* body = nullptr;  ///< the nearest body above it in this world
    /// The static colliders whose boxes meet `groundLow`..`groundHigh`, gathered when the probe
    /// last left that box or a static collider came, went or moved (`groundRevision` then differs
    /// from the world's `colliderRevision`; 0: never gathered).
    std::vector<StaticNear> groundStatics;
    std::vector<ShapeQueries::MeshLeaf> groundLeaves;
    btVector3 groundLow{0, 0, 0}, groundHigh{0, 0, 0};
    std::uint64_t groundRevision = 0;
};

struct JointRecord {
    Joint* component = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
    RigidBody* builtA = nullptr;
    RigidBody* builtB = nullptr;
};

}  // namespace rideout
