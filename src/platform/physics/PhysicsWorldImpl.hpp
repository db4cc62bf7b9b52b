#pragma once
// The world's insides, shared by its parts: PhysicsWorld.cpp (registration and the step),
// PhysicsShapes.cpp (owners, shapes, masses, settings, joints), PhysicsPoses.cpp (poses in and
// out of Bullet), PhysicsEvents.cpp (the pair filter, contacts and trigger overlaps) and
// PhysicsQueries.cpp (rays and sphere overlaps). Internal to the physics module.
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <btBulletDynamicsCommon.h>

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Ref.hpp"
#include "platform/core/Transform.hpp"
#include "platform/physics/BulletConvert.hpp"
#include "platform/physics/Collision.hpp"
#include "platform/physics/PhysicsRecords.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/RecordPool.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/ShapeQueries.hpp"
#include "platform/physics/SteppedBroadphase.hpp"
#include "platform/physics/WheelModel.hpp"

namespace rideout {

// What a Bullet object's user index says it is; its user pointer is then the component.
constexpr int kBodyKind = 1;
constexpr int kColliderKind = 2;

// Calls back between Bullet's constraint solve and its integration, where frozen axes are kept.
// Its box update before each step visits only what may move: a static collider sleeps from its
// placing on (its box is set whenever it moves or changes, see updateCollider), so the hundreds of
// a track are not looked at every step. The others are updated in the order Bullet would, but for
// triggers riding a body whose box was set since the last update (`updateRiderBox`): Bullet would
// find such a box as set, inside its fattened volume, and change nothing that pairs depend on.
// Bullet's other walks over every object each step (the kinematic bodies' velocities, the island
// tags) skip the static plain objects too, and a body that has not moved since the last step (one
// at rest, asleep) is not predicted again: what those walks would have written there is already
// there, so every body, contact and island comes out as Bullet's own world makes them.
// An object that is static when it comes into the world stays static while it is in it.
class SteppedWorld : public btDiscreteDynamicsWorld {
public:
    SteppedWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                 btCollisionConfiguration* config);
    ~SteppedWorld() override;
    SteppedWorld(const SteppedWorld&) = delete;
    SteppedWorld& operator=(const SteppedWorld&) = delete;
    std::function<void()> beforeIntegrate;

    /// Sets the box of a trigger riding a body to its pose now; the next step leaves it as set.
    void updateRiderBox(btCollisionObject* o) {
        updateSingleAabb(o);
        o->setUserIndex2(boxUpdates);
    }

    void addCollisionObject(btCollisionObject* o, int group = btBroadphaseProxy::StaticFilter,
                            int mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter) override {
        listsKnown = false;
        btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
    }
    void removeCollisionObject(btCollisionObject* o) override {
        listsKnown = false;
        btDiscreteDynamicsWorld::removeCollisionObject(o);
    }
    void addRigidBody(btRigidBody* b) override {
        listsKnown = false;
        btDiscreteDynamicsWorld::addRigidBody(b);
    }
    void addRigidBody(btRigidBody* b, int group, int mask) override {
        listsKnown = false;
        btDiscreteDynamicsWorld::addRigidBody(b, group, mask);
    }
    void removeRigidBody(btRigidBody* b) override {
        listsKnown = false;
        btDiscreteDynamicsWorld::removeRigidBody(b);
    }

protected:
    void integrateTransforms(btScalar timeStep) override {
        if (beforeIntegrate) beforeIntegrate();
        btDiscreteDynamicsWorld::integrateTransforms(timeStep);
    }
    void updateAabbs() override;
    void saveKinematicState(btScalar timeStep) override;
    void predictUnconstraintMotion(btScalar timeStep) override;
    /// Bullet's solve, then the island tags of the bodies that were solved in islands of their own
    /// numbering (see Islands) are given Bullet's numbers.
    void solveConstraints(btContactSolverInfo& solverInfo) override;

private:
    /// Bullet's island manager, walking only the objects that are not static plain objects. A body
    /// asleep on its own (no pair that could join it to another body or wake it, no joint) is an
    /// island of one that stays asleep: it is left out of the union-find that Bullet sorts and
    /// walks to build and solve the islands, and gets the tag Bullet's numbering gives it. The
    /// others are numbered among themselves in the same order, so every island has the same
    /// members, root and order of ids, and its contacts and joints reach the solver in the same
    /// order; after the solve their tags take Bullet's numbers.
    class Islands : public btSimulationIslandManager {
    public:
        explicit Islands(SteppedWorld& world) : world(world) {}
        void updateActivationState(btCollisionWorld* collisionWorld, btDispatcher* dispatcher) override;
        void storeIslandActivationState(btCollisionWorld* collisionWorld) override;
        /// The tags of the bodies numbered among themselves, in Bullet's numbering.
        void renumber();

        /// The objects came or went since the last step: this step walks all of them, which sets
        /// the static ones' tags for as long as they stay.
        bool walkAll = true;

    private:
        SteppedWorld& world;
        std::vector<int> bulletNumber;  ///< for each body in the union-find, its number among all bodies
        std::vector<btCollisionObject*> numbered;  ///< the bodies in the union-find, for renumber
        /// By place in the world's array: the step (`stamp`) at which the object was found with a
        /// pair or joint that keeps it in the union-find.
        std::vector<std::uint32_t> joined;
        std::uint32_t stamp = 0;
    };
    /// What a body's prediction read and left at the last step it was predicted.
    struct Prediction {
        const btRigidBody* body = nullptr;
        btTransform world, interpolation;
        btVector3 linear, angular;  // after the damping
        btScalar step = 0, linearDamping = 0, angularDamping = 0;
        bool dampingKept = false;  // the damping left the velocities as they were
    };
    void gatherLists();

    Islands islands{*this};
    btSimulationIslandManager* bulletIslands = nullptr;  // Bullet's own, given back before it goes
    /// The objects other than static plain objects with their places in the world's array, and
    /// the rigid bodies, in the world's order; gathered again after any object comes or goes.
    std::vector<std::pair<int, btCollisionObject*>> islanders;
    std::vector<btRigidBody*> rigidBodies;
    /// Beside the world's non-static bodies, place for place (cleared when they are gathered again).
    std::vector<Prediction> predictions;
    /// The objects other than static colliders, in the world's order (Bullet reorders its array
    /// when one goes).
    std::vector<btCollisionObject*> movers;
    bool listsKnown = false;  ///< the lists above are of the objects in the world now
    int boxUpdates = 1;  ///< moves on after each step's box update; a rider's box set since carries it
};

struct PhysicsWorld::Impl final : Transform::Watcher {
    explicit Impl(PhysicsWorld& owner);
    ~Impl();
    /// A watched static collider's transform moved or its layer changed: its colliders look again.
    void watchedChanged(Transform& transform) override;
    /// A collider's setting changed (its setter): a watched one looks again at the next refresh.
    void colliderChanged(ColliderRecord& c) {
        c.settingsWritten = true;
        stir(c);
    }

    PhysicsWorld& owner;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    SteppedBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    SteppedWorld world{&dispatcher, &broadphase, &solver, &config};
    btSphereShape placeholder{0.05f};  // the shape of a body with no solid collider; it touches nothing

    struct Filter : btOverlapFilterCallback {
        Impl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            return impl->pairAllowed(static_cast<const btCollisionObject*>(p0->m_clientObject),
                                     static_cast<const btCollisionObject*>(p1->m_clientObject));
        }
    } filter;

    RecordPool<BodyRecord> bodyPool;
    RecordPool<ColliderRecord> colliderPool;
    RecordPool<WheelRecord> wheelPool;
    RecordPool<JointRecord> jointPool;
    // In order of registration (colliders: in id order), as the step visits them.
    std::vector<RigidBody*> bodies;
    std::vector<RigidBody*> writeOrder;  // parents before children
    std::vector<Collider*> colliders;
    /// The colliders the refresh looks at every step: those not watched (riding a body, or not
    /// placed), in the order of `colliders`; gathered again after a structure change or when one
    /// comes to be watched or stops being watched (`followedKnown` false).
    std::vector<Collider*> followed;
    bool followedKnown = false;
    /// The watched colliders stirred since the last refresh, in no order.
    std::vector<Collider*> stirred;
    /// The colliders on the objects of the bodies that came since the last refresh and below them,
    /// in no order: their owner is looked for again.
    std::vector<Collider*> reowning;
    std::vector<Collider*> merged, visit;  // kept to save allocations
    std::vector<Collider*> riders;  // colliders with an object of their own on a body, in the order of `colliders`
    std::vector<WheelCollider*> wheels;
    std::vector<Joint*> joints;
    std::vector<RigidBody*> contactShifts;  ///< bodies whose contacts move at the end of the refresh
    /// The watched static colliders of each transform (for look-ups only, never walked in order).
    std::unordered_map<const Transform*, std::vector<Collider*>> watchers;
    /// Something came or went since the last refresh (queries refresh first).
    bool structureDirty = true;
    bool writeOrderKnown = false;  ///< `writeOrder` is of the bodies registered now
    bool wheelsKnown = false;      ///< each wheel's body and each body's wheels are those of now
    std::uint64_t layersRevision = ~0ull;
    std::uint64_t nextId = 1;
    WheelModel wheelModel;
    /// Moves on whenever a collider is placed in the Bullet world or taken out (its own object or
    /// a part of its body's shape), a static collider moves or the layers are refiltered: the
    /// wheels' lists of static colliders near them are then gathered again.
    std::uint64_t colliderRevision = 1;
    /// The broadphase boxes of the bodies in the Bullet world, taken before the wheels' probes, in
    /// order of their low x; the widest is `bodyBoxesWidest` m wide along x.
    std::vector<StaticNear> bodyBoxes;
    float bodyBoxesWidest = 0.0f;
    /// For each body whose box is there, in the order of `bodies`, its place in `bodyBoxes`, and
    /// for each place there the body's place in that order; the boxes gathered anew (kept to save
    /// allocations).
    std::vector<std::uint32_t> bodyBoxPlace, bodyBoxFrom;
    std::vector<StaticNear> bodyBoxesGathered;

    // ---- records ----
    BodyRecord* record(const RigidBody& b) { return b.physicsLink().world() == &owner ? bodyPool.get(b.physicsLink().handle()) : nullptr; }
    const BodyRecord* record(const RigidBody& b) const { return const_cast<Impl*>(this)->record(b); }
    ColliderRecord* record(const Collider& c) { return c.physicsLink().world() == &owner ? colliderPool.get(c.physicsLink().handle()) : nullptr; }
    const ColliderRecord* record(const Collider& c) const { return const_cast<Impl*>(this)->record(c); }
    WheelRecord* record(const WheelCollider& w);
    JointRecord* record(const Joint& j);
    /// The record of a body that is live in this world with its Bullet body made.
    BodyRecord* live(const RigidBody* b) {
        BodyRecord* r = b ? record(*b) : nullptr;
        return r && r->body ? r : nullptr;
    }
    bool inBulletWorld(const btCollisionObject& o) const { return o.getBroadphaseHandle() != nullptr; }

    // ---- shapes and settings (PhysicsShapes.cpp) ----
    void refresh();
    void resolveWheels();
    void updateCollider(ColliderRecord& c);
    void settle(ColliderRecord& c);
    bool settled(const ColliderRecord& c) const;
    /// A body came on `object`: the colliders there and below look for their owner again.
    void reownBelow(SceneObject& object);
    /// A collider placed on its body with nothing about it written since it was settled.
    bool ridingUnchanged(const ColliderRecord& c) const;
    /// Marks a watched collider for the next refresh, or takes the mark off.
    void stir(ColliderRecord& c);
    void unstir(ColliderRecord& c);
    void watch(ColliderRecord& c);
    void unwatch(ColliderRecord& c);
    bool chainMatches(const ColliderRecord& c) const;
    void resolveOwner(ColliderRecord& c);
    std::uint64_t chainRevision(const ColliderRecord& c) const;
    void placeCollider(ColliderRecord& c, Placement want);
    void unplaceCollider(ColliderRecord& c, bool keepShape);
    void createBody(BodyRecord& b);
    void destroyBody(BodyRecord& b);
    void updateBody(BodyRecord& b);
    void rebuildCompound(BodyRecord& b);
    /// Moves the parts about a centre of mass set anew, keeping the shape; false (nothing done)
    /// when the body has no parts or is out of the Bullet world, which a rebuild handles.
    bool moveCenter(BodyRecord& b);
    /// The pose, velocity, contacts, joints, mass and box after the shape or the centre changed.
    void placeAboutCenter(BodyRecord& b, const glm::vec3& oldCenter, bool readd);
    /// Each part's share of the mass and its own inertia (BodyRecord::partInertia).
    void measureParts(BodyRecord& b);
    void applyMass(BodyRecord& b);
    void addBodyToWorld(BodyRecord& b);
    void removeBodyFromWorld(BodyRecord& b);
    void detachJoints(const RigidBody& b);
    /// Whether the body may fall asleep: dynamic bodies without wheels may.
    void applySleepRule(BodyRecord& b);
    /// Wakes the sleeping bodies whose boxes meet `o`'s (a static collider about to move or go).
    void wakeAround(const btCollisionObject& o);
    void buildJoints();
    void destroyConstraint(JointRecord& j);
    void refilterAll();
    /// The body's contact points move by `localShift` at the end of this refresh (shiftContacts).
    void shiftContactsLater(BodyRecord& b, const btVector3& localShift);
    void shiftContacts();

    // ---- poses (PhysicsPoses.cpp) ----
    /// The records of `bodies` and of `writeOrder`, place for place (null where not live), looked
    /// up by syncIn for the walks of the step (no record comes, goes or moves during a step) and
    /// emptied by syncOut.
    std::vector<BodyRecord*> stepBodies, stepWriteOrder;
    /// The live dynamic bodies with a rotation frozen, in the order of `bodies`: gathered by
    /// applyDrag for the step's keepFrozen calls, emptied when the step is over.
    std::vector<BodyRecord*> frozen;
    void syncIn(float dt);
    void applyPending(BodyRecord& b, float dt);
    void keepFrozen();
    void applyDrag(float dt);
    void syncOut();
    void poseTriggers();
    void updateBoxes();
    static btTransform comPose(const BodyRecord& b, const glm::vec3& p, const glm::quat& q) {
        return toBt(p + q * b.centerInUse, q);
    }

    // ---- events (PhysicsEvents.cpp) ----
    using Key = std::pair<std::uint64_t, std::uint64_t>;
    struct Touch {  // one contact point of a step
        Key key;
        Collider* first;   // the collider whose id is key.first
        Collider* second;
        bool trigger;
        bool now;          // close enough this step (not only still in a manifold)
        bool hasPoint;     // a solid touch now: `point` is one of the event's contacts
        ContactPoint point;  // for `first`: the point on `second`, the normal toward `first`
    };
    struct Event {
        Ref<Collider> first, second;
        bool trigger;
        std::vector<ContactPoint> contacts;
    };
    std::vector<Key> touching;     // collisions in progress, sorted
    std::vector<Key> overlapping;  // trigger overlaps in progress, sorted
    std::vector<Touch> scratch;
    struct TouchOrder {  // a place in `scratch`, by what it is sorted on
        Key key;
        std::uint32_t index;
        bool trigger;
    };
    std::vector<TouchOrder> touchPlaces;  // `scratch` of the last sort, in its own order
    std::vector<TouchOrder> touchOrder;   // and sorted
    std::vector<Key> nextTouching, nextOverlapping;  // kept to save allocations
    std::vector<Event> events;

    bool pairAllowed(const btCollisionObject* a, const btCollisionObject* b) const;
    void collectEvents();
    void deliverEvents();
    void forget(std::uint64_t colliderId);

    // ---- queries (PhysicsQueries.cpp) ----
    /// The nearest hit, passing through `skipBody` and moving bodies lighter than `lighterPassed` kg.
    bool castRay(const btVector3& from, const btVector3& to, std::uint32_t mask, bool insideHits,
                 const RigidBody* skipBody, ShapeQueries::RayResult& result, Collider*& hitCollider,
                 float lighterPassed = 0.0f) const;
    /// castRay for a wheel's ground probe (inside hits counted), among the static colliders near
    /// the wheel and the bodies' boxes of `gatherBodyBoxes` instead of a walk of the broadphase.
    bool castWheelRay(WheelRecord& wheel, const btVector3& from, const btVector3& to, std::uint32_t mask,
                      const RigidBody* skipBody, ShapeQueries::RayResult& result, Collider*& hitCollider,
                      float lighterPassed);
    void gatherBodyBoxes();
};

}  // namespace rideout
