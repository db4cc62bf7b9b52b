// The physics world. Sections:
//   1. Bullet plumbing: the stepped world, the kinematic motion state, the pair filter
//   2. The engine's worlds (PhysicsWorld::of)
//   3. Registration of bodies, colliders, wheels and joints
//   4. Refresh: owners, shapes, masses, settings, joints (before each step and query)
//   5. The step: sync in, wheels, drag, Bullet, sync out
//   6. Events: contacts and trigger overlaps, delivered after the step
//   7. Queries: rays and sphere overlaps
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/math/SameBits.hpp"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <unordered_map>

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/physics/BulletConvert.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Collision.hpp"
#include "platform/physics/Joint.hpp"
#include "platform/physics/RelativePose.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/ShapeQueries.hpp"
#include "platform/physics/WheelCollider.hpp"
#include "platform/physics/WheelModel.hpp"

namespace rideout {

// ---- 1. Bullet plumbing ---------------------------------------------------------------------------

namespace {

constexpr int kBodyKind = 1;
constexpr int kColliderKind = 2;
constexpr float kTouchDistance = 0.01f;  // m: closer than this, two solids count as touching
constexpr float kMaxRayLength = 1.0e5f;

// Calls back between Bullet's constraint solve and its integration, where frozen axes are kept.
class SteppedWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    std::function<void()> beforeIntegrate;

protected:
    void integrateTransforms(btScalar timeStep) override {
        if (beforeIntegrate) beforeIntegrate();
        btDiscreteDynamicsWorld::integrateTransforms(timeStep);
    }
};

// Bullet reads a kinematic body's target from its motion state and derives its velocity from it.
class KinematicMotion : public btMotionState {
public:
    btTransform pose = btTransform::getIdentity();
    void getWorldTransform(btTransform& out) const override { out = pose; }
    void setWorldTransform(const btTransform&) override {}
};

// Bullet's broadphase, except for proxies whose every pair the world refuses (bodies without a solid
// collider): moving one of those updates the tree exactly as Bullet does and counts, as Bullet does,
// the overlaps the pair search meets, without offering each of them to the pair cache only to be
// turned away.
class Broadphase : public btDbvtBroadphase {
public:
    bool (*refusesEveryPair)(const btBroadphaseProxy&) = nullptr;

    void setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override {
        auto* proxy = static_cast<btDbvtProxy*>(absproxy);
        if (proxy->stage == STAGECOUNT) ++fixedVersion_;  // it leaves the fixed set
        if (m_deferedcollide || !refusesEveryPair || !refusesEveryPair(*absproxy)) {
            btDbvtBroadphase::setAabb(absproxy, aabbMin, aabbMax, dispatcher);
            return;
        }
        ATTRIBUTE_ALIGNED16(btDbvtVolume) aabb = btDbvtVolume::FromMM(aabbMin, aabbMax);
        bool docollide = false;
        if (proxy->stage == STAGECOUNT) {  // fixed -> dynamic set
            m_sets[1].remove(proxy->leaf);
            proxy->leaf = m_sets[0].insert(aabb, proxy);
            docollide = true;
        } else {
            ++m_updates_call;
            if (Intersect(proxy->leaf->volume, aabb)) {  // moving
                const btVector3 delta = aabbMin - proxy->m_aabbMin;
                btVector3 velocity(((proxy->m_aabbMax - proxy->m_aabbMin) / 2) * m_prediction);
                if (delta[0] < 0) velocity[0] = -velocity[0];
                if (delta[1] < 0) velocity[1] = -velocity[1];
                if (delta[2] < 0) velocity[2] = -velocity[2];
                if (m_sets[0].update(proxy->leaf, aabb, velocity, gDbvtMargin)) {
                    ++m_updates_done;
                    docollide = true;
                }
            } else {  // teleporting
                m_sets[0].update(proxy->leaf, aabb);
                ++m_updates_done;
                docollide = true;
            }
        }
        unlink(proxy, m_stageRoots[proxy->stage]);
        proxy->m_aabbMin = aabbMin;
        proxy->m_aabbMax = aabbMax;
        proxy->stage = m_stageCurrent;
        link(proxy, m_stageRoots[m_stageCurrent]);
        if (docollide) {
            m_needcleanup = true;
            // m_newpairs only bounds how many pairs the next clean-up looks at, all of them once it
            // is as large as their number; every pair made before then adds to both. So once it is
            // that large, counting on changes nothing.
            const int pairs = m_paircache->getNumOverlappingPairs();
            if (m_newpairs < pairs) m_newpairs += fixedOverlaps(*proxy);
            if (m_newpairs < pairs) m_newpairs += overlaps(m_sets[0], proxy->leaf, pairs - m_newpairs);
        }
    }

    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
        ++fixedVersion_;
        near_.erase(proxy);
        btDbvtBroadphase::destroyProxy(proxy, dispatcher);
    }
    void calculateOverlappingPairs(btDispatcher* dispatcher) override {
        // The pass moves the proxies of the coming stage into the fixed set.
        if (m_stageRoots[(m_stageCurrent + 1) % STAGECOUNT]) ++fixedVersion_;
        btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
    }
    void resetPool(btDispatcher* dispatcher) override {
        ++fixedVersion_;
        btDbvtBroadphase::resetPool(dispatcher);
    }

private:
    // The fixed set changes only when proxies enter or leave it, so the fixed leaves within reach of
    // a moving proxy are gathered once and counted against its box until it leaves that reach.
    struct Near {
        std::uint64_t version = 0;
        btDbvtVolume reach;
        std::vector<const btDbvtNode*> leaves;
    };
    int fixedOverlaps(const btDbvtProxy& proxy) {
        const btDbvtVolume& box = proxy.leaf->volume;
        Near& near = near_[&proxy];
        if (near.version != fixedVersion_ || !near.reach.Contain(box)) {
            const btVector3 margin(kReach, kReach, kReach);
            near.reach = btDbvtVolume::FromMM(box.Mins() - margin, box.Maxs() + margin);
            near.version = fixedVersion_;
            near.leaves.clear();
            if (m_sets[1].m_root) {
                stack_.assign(1, m_sets[1].m_root);
                while (!stack_.empty()) {
                    const btDbvtNode* node = stack_.back();
                    stack_.pop_back();
                    if (!Intersect(node->volume, near.reach)) continue;
                    if (node->isinternal()) {
                        stack_.push_back(node->childs[0]);
                        stack_.push_back(node->childs[1]);
                    } else {
                        near.leaves.push_back(node);
                    }
                }
            }
        }
        int found = 0;
        for (const btDbvtNode* leaf : near.leaves)
            if (leaf != proxy.leaf && Intersect(leaf->volume, box)) ++found;
        return found;
    }
    static constexpr float kReach = 1.0f;  // m
    std::uint64_t fixedVersion_ = 1;
    std::unordered_map<const btBroadphaseProxy*, Near> near_;

    static void link(btDbvtProxy* item, btDbvtProxy*& list) {
        item->links[0] = nullptr;
        item->links[1] = list;
        if (list) list->links[0] = item;
        list = item;
    }
    static void unlink(btDbvtProxy* item, btDbvtProxy*& list) {
        if (item->links[0]) item->links[0]->links[1] = item->links[1];
        else list = item->links[1];
        if (item->links[1]) item->links[1]->links[0] = item->links[0];
    }
    // The leaves other than `leaf` that the tree-against-leaf search reaches (every node on the way
    // overlaps `leaf`), counted up to `enough`.
    int overlaps(const btDbvt& tree, const btDbvtNode* leaf, int enough) {
        if (!tree.m_root) return 0;
        int found = 0;
        std::size_t top = 0;
        if (stack_.size() < 64) stack_.resize(64);
        stack_[top++] = tree.m_root;
        const btDbvtVolume& box = leaf->volume;
        while (top > 0 && found < enough) {
            const btDbvtNode* node = stack_[--top];
            if (node == leaf || !Intersect(node->volume, box)) continue;
            if (node->isinternal()) {
                if (top + 2 > stack_.size()) stack_.resize(stack_.size() * 2);
                stack_[top++] = node->childs[0];
                stack_[top++] = node->childs[1];
            } else {
                ++found;
            }
        }
        return found;
    }
    std::vector<const btDbvtNode*> stack_;
};

struct ObjectInfo {
    RigidBody* body = nullptr;      // the body it is, or the body a trigger rides on
    Collider* collider = nullptr;   // for a collider's own object
    bool trigger = false;
    bool solid = false;
    bool dynamic = false;
    std::uint32_t layers = 0;
};

ObjectInfo infoOf(const btCollisionObject* o);

// What an AABB update of a body reads besides its shape: its world and interpolation transforms.
using AabbPose = std::array<std::uint32_t, 32>;
static_assert(sizeof(btTransform) == 16 * sizeof(std::uint32_t));
AabbPose aabbPoseOf(const btCollisionObject& o) {
    AabbPose pose;
    std::memcpy(pose.data(), &o.getWorldTransform(), sizeof(btTransform));
    std::memcpy(pose.data() + 16, &o.getInterpolationWorldTransform(), sizeof(btTransform));
    return pose;
}

using math::sameBits;

// Small starting pools: they grow on demand, and every test engine gets a world of its own.
btDefaultCollisionConstructionInfo poolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

bool adjustMeshEdge(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
                    const btCollisionObjectWrapper* w1, int part1, int index1) {
    // Whichever side is the mesh (the call returns at once for a side that is not a triangle).
    btAdjustInternalEdgeContacts(cp, w1, w0, part1, index1);
    if (w0->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
        cp.m_normalWorldOnB = -cp.m_normalWorldOnB;
        btAdjustInternalEdgeContacts(cp, w0, w1, part0, index0);
        cp.m_normalWorldOnB = -cp.m_normalWorldOnB;
    }
    return true;
}

}  // namespace

// Friend access to the components' running state goes through PhysicsWorld, so the helpers that
// need it are members of Impl.
struct PhysicsWorld::Impl {
    explicit Impl(PhysicsWorld& owner);
    ~Impl();

    PhysicsWorld& owner;
    btDefaultCollisionConfiguration config{poolSizes()};
    btCollisionDispatcher dispatcher{&config};
    Broadphase broadphase;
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

    std::vector<RigidBody*> bodies;
    std::vector<RigidBody*> writeOrder;  // parents before children
    std::vector<Collider*> colliders;
    std::vector<Collider*> riders;  // colliders with an object of their own on a body, in the order of `colliders`
    std::vector<WheelCollider*> wheels;
    std::vector<Joint*> joints;
    bool structureDirty = true;
    std::uint64_t layersRevision = ~0ull;
    std::uint64_t nextId = 1;
    float stepLength = 0.02f;
    WheelModel wheelModel;

    // Events.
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
    std::vector<Key> nextTouching, nextOverlapping;  // kept to save allocations
    std::vector<Event> events;

    // ---- helpers ----
    bool pairAllowed(const btCollisionObject* a, const btCollisionObject* b) const;
    bool inBulletWorld(const btCollisionObject& o) const { return o.getBroadphaseHandle() != nullptr; }

    void refresh();
    void resolveWheels();
    void updateCollider(Collider& c);
    void settle(Collider& c);
    /// Most of a city never moves: a placed static collider whose transform (and everything above
    /// it) is unwritten and not re-parented since, and whose settings are as built, has nothing to do.
    static bool sameKey(const Collider::ShapeKey& a, const Collider::ShapeKey& b) {
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
    }
    static bool settled(const Collider& c) {
        const SceneObject& o = c.object();
        return c.placement_ == Collider::Placement::Standalone && !c.owner_ && !c.body_ && c.shape_ &&
               c.settledRevision_ == o.transform().worldRevision() && c.trigger == c.builtTrigger_ &&
               o.layer() == c.builtLayer_ && c.center == c.builtCenter_ && sameKey(c.shapeKey(), c.builtKey_);
    }
    bool chainMatches(const Collider& c) const;
    void resolveOwner(Collider& c);
    std::uint64_t chainRevision(const Collider& c) const;
    void placeCollider(Collider& c, Collider::Placement want);
    void unplaceCollider(Collider& c, bool keepShape);
    void posePart(Collider& c);
    void createBody(RigidBody& b);
    void destroyBody(RigidBody& b);
    void updateBody(RigidBody& b);
    void rebuildCompound(RigidBody& b);
    void applyMass(RigidBody& b);
    void addBodyToWorld(RigidBody& b);
    void removeBodyFromWorld(RigidBody& b);
    void detachJoints(RigidBody& b);
    void buildJoints();
    void destroyConstraint(Joint& j);
    void refilterAll();
    void shiftContacts(const btCollisionObject* body, const btVector3& localShift);

    void syncIn(float dt);
    void applyPending(RigidBody& b, float dt);
    void keepFrozen();
    void syncOut();
    void poseTriggers();
    btTransform comPose(const RigidBody& b, const glm::vec3& p, const glm::quat& q) const;

    void collectEvents();
    void deliverEvents();
    void forget(Collider& c);

    Collider* colliderAt(const btCollisionObject* o, int index) const;
    /// The nearest hit, passing through `skipBody` and moving bodies lighter than `lighterPassed` kg.
    bool castRay(const btVector3& from, const btVector3& to, std::uint32_t mask, bool insideHits,
                 const RigidBody* skipBody, ShapeQueries::RayResult& result, Collider*& hitCollider,
                 float lighterPassed = 0.0f) const;
};

namespace {

ObjectInfo infoOf(const btCollisionObject* o) {
    ObjectInfo info;
    if (o->getUserIndex() == kBodyKind) {
        auto* b = static_cast<RigidBody*>(o->getUserPointer());
        info.body = b;
        info.solid = o->getCollisionShape()->getShapeType() == COMPOUND_SHAPE_PROXYTYPE;
        info.dynamic = !o->isStaticOrKinematicObject();
    } else if (o->getUserIndex() == kColliderKind) {
        auto* c = static_cast<Collider*>(o->getUserPointer());
        info.collider = c;
        info.solid = true;
        info.trigger = (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
        info.body = static_cast<RigidBody*>(nullptr);
        info.layers = LayerTable::bit(std::clamp(c->object().layer(), 0, 31));
    }
    return info;
}

}  // namespace

bool PhysicsWorld::Impl::pairAllowed(const btCollisionObject* a, const btCollisionObject* b) const {
    ObjectInfo ia = infoOf(a), ib = infoOf(b);
    // Layers and riders are read from the components, which the world keeps current.
    auto fill = [](ObjectInfo& info) {
        if (info.collider) {
            info.layers = LayerTable::bit(std::clamp(info.collider->builtLayer_, 0, 31));
            info.body = info.collider->body_;
            info.dynamic = info.body && !info.body->appliedKinematic_;
        } else if (info.body) {
            info.layers = info.body->layerMask_;
        }
    };
    fill(ia);
    fill(ib);
    if (!ia.solid || !ib.solid) return false;
    if (ia.body && ia.body == ib.body) return false;
    if (!ia.body && !ib.body) return false;
    const LayerTable& layers = owner.layers_;
    auto any = [&](std::uint32_t la, std::uint32_t lb, bool trig) {
        for (int l = 0; l < LayerTable::kCount; ++l)
            if (la & LayerTable::bit(l))
                if ((trig ? layers.triggersWith(l) : layers.collidesWith(l)) & lb) return true;
        return false;
    };
    if (ia.trigger || ib.trigger) return any(ia.layers, ib.layers, true);
    if (!ia.dynamic && !ib.dynamic) return false;
    return any(ia.layers, ib.layers, false);
}

PhysicsWorld::Impl::Impl(PhysicsWorld& o) : owner(o) {
    filter.impl = this;
    gContactAddedCallback = adjustMeshEdge;
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(btVector3(0, 0, 0));  // each body gets its own gravity (wheeled bodies none)
    world.setForceUpdateAllAabbs(false);   // static objects are updated when they move
    world.getSolverInfo().m_numIterations = 10;
    world.beforeIntegrate = [this] { keepFrozen(); };
    // pairAllowed turns away every pair with a body that has no solid collider.
    broadphase.refusesEveryPair = [](const btBroadphaseProxy& p) {
        const auto* o = static_cast<const btCollisionObject*>(p.m_clientObject);
        return o->getUserIndex() == kBodyKind && o->getCollisionShape()->getShapeType() != COMPOUND_SHAPE_PROXYTYPE;
    };
}

PhysicsWorld::Impl::~Impl() {
    for (Joint* j : joints) {
        destroyConstraint(*j);
        j->world_ = nullptr;
    }
    for (Collider* c : colliders) {
        unplaceCollider(*c, false);
        c->world_ = nullptr;
        c->inWorld_ = false;
    }
    for (WheelCollider* w : wheels) {
        w->world_ = nullptr;
        w->body_ = nullptr;
    }
    for (RigidBody* b : bodies) {
        destroyBody(*b);
        b->world_ = nullptr;
    }
}

// ---- 2. The engine's worlds -----------------------------------------------------------------------

namespace {
// Keyed by engine. A world whose engine has gone is replaced when a new engine at the same address
// asks (its systems list, not this map, says whether it has a world).
std::map<const Engine*, std::unique_ptr<PhysicsWorld>>& worlds() {
    static std::map<const Engine*, std::unique_ptr<PhysicsWorld>> map;
    return map;
}
}  // namespace

PhysicsWorld& PhysicsWorld::of(Engine& engine) {
    if (auto* w = engine.system<PhysicsWorld>()) return *w;
    auto& slot = worlds()[&engine];
    slot = std::make_unique<PhysicsWorld>(engine);
    engine.addSystem(slot.get());
    return *slot;
}

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(&engine), impl_(std::make_unique<Impl>(*this)) {}

PhysicsWorld::~PhysicsWorld() = default;

std::size_t PhysicsWorld::bodyCount() const {
    std::size_t n = 0;
    for (RigidBody* b : impl_->bodies)
        if (b->body_ && impl_->inBulletWorld(*b->body_)) ++n;
    return n;
}
std::size_t PhysicsWorld::objectCount() const {
    return static_cast<std::size_t>(impl_->world.getNumCollisionObjects());
}
std::size_t PhysicsWorld::constraintCount() const { return static_cast<std::size_t>(impl_->world.getNumConstraints()); }

RigidBody* RayHit::body() const { return collider ? collider->attachedBody() : nullptr; }
SceneObject* RayHit::object() const { return collider ? &collider->object() : nullptr; }

// ---- 3. Registration ------------------------------------------------------------------------------

void PhysicsWorld::addBody(RigidBody& b) {
    if (b.world_ == this) return;
    if (b.world_) b.world_->removeBody(b);
    b.world_ = this;
    b.id_ = impl_->nextId++;
    impl_->bodies.push_back(&b);
    impl_->createBody(b);
    impl_->structureDirty = true;
}

void PhysicsWorld::removeBody(RigidBody& b) {
    if (b.world_ != this) return;
    auto& list = impl_->bodies;
    list.erase(std::remove(list.begin(), list.end(), &b), list.end());
    auto& order = impl_->writeOrder;
    order.erase(std::remove(order.begin(), order.end(), &b), order.end());
    impl_->destroyBody(b);
    b.world_ = nullptr;
    impl_->structureDirty = true;
}

void PhysicsWorld::addCollider(Collider& c) {
    if (c.world_ == this) return;
    if (c.world_) c.world_->removeCollider(c);
    c.world_ = this;
    c.id_ = impl_->nextId++;
    c.chain_.clear();
    c.chainRevision_ = ~0ull;
    c.settledRevision_ = 0;
    impl_->colliders.push_back(&c);
    impl_->structureDirty = true;
}

void PhysicsWorld::removeCollider(Collider& c) {
    if (c.world_ != this) return;
    impl_->unplaceCollider(c, false);
    impl_->forget(c);
    auto& list = impl_->colliders;
    list.erase(std::remove(list.begin(), list.end(), &c), list.end());
    c.world_ = nullptr;
    c.owner_ = nullptr;
    c.inWorld_ = false;
}

void PhysicsWorld::addWheel(WheelCollider& w) {
    if (w.world_ == this) return;
    if (w.world_) w.world_->removeWheel(w);
    w.world_ = this;
    impl_->wheels.push_back(&w);
    impl_->structureDirty = true;
}

void PhysicsWorld::removeWheel(WheelCollider& w) {
    if (w.world_ != this) return;
    if (w.body_) {
        auto& list = w.body_->wheels_;
        list.erase(std::remove(list.begin(), list.end(), &w), list.end());
    }
    w.body_ = nullptr;
    w.grounded_ = false;
    auto& list = impl_->wheels;
    list.erase(std::remove(list.begin(), list.end(), &w), list.end());
    w.world_ = nullptr;
}

void PhysicsWorld::addJoint(Joint& j) {
    if (j.world_ == this) return;
    if (j.world_) j.world_->removeJoint(j);
    j.world_ = this;
    impl_->joints.push_back(&j);
    impl_->structureDirty = true;
}

void PhysicsWorld::removeJoint(Joint& j) {
    if (j.world_ != this) return;
    impl_->destroyConstraint(j);
    auto& list = impl_->joints;
    list.erase(std::remove(list.begin(), list.end(), &j), list.end());
    j.world_ = nullptr;
}

void PhysicsWorld::objectDestroyed(Engine&, SceneObject& object) {
    // The components have already left in onDisable; this catches anything that never woke.
    for (const auto& c : object.components()) {
        if (auto* b = dynamic_cast<RigidBody*>(c.get())) removeBody(*b);
        else if (auto* col = dynamic_cast<Collider*>(c.get())) removeCollider(*col);
        else if (auto* w = dynamic_cast<WheelCollider*>(c.get())) removeWheel(*w);
        else if (auto* j = dynamic_cast<Joint*>(c.get())) removeJoint(*j);
    }
}

void PhysicsWorld::sceneUnloading(Engine&) {}

// ---- 4. Refresh -----------------------------------------------------------------------------------

void PhysicsWorld::Impl::refresh() {
    if (owner.layers_.revision() != layersRevision) {
        layersRevision = owner.layers_.revision();
        refilterAll();
    }
    if (structureDirty) {
        for (RigidBody* b : bodies) {
            int depth = 0;
            for (const Transform* t = b->transform().parent(); t; t = t->parent()) ++depth;
            b->depth_ = depth;
        }
        writeOrder = bodies;
        std::stable_sort(writeOrder.begin(), writeOrder.end(),
                         [](const RigidBody* a, const RigidBody* b) { return a->depth_ < b->depth_; });
        resolveWheels();
    }
    for (RigidBody* b : bodies) updateBody(*b);
    // Most colliders only need their settings read; those reads are spread over the collider and its
    // object, so they are asked for a few colliders ahead.
    constexpr std::size_t kAhead = 4;
    for (std::size_t i = 0; i < colliders.size(); ++i) {
        if (i + kAhead < colliders.size()) {
            const Collider* next = colliders[i + kAhead];
            const char* bytes = reinterpret_cast<const char*>(next);
            for (std::size_t offset = 0; offset < sizeof(Collider) + 16; offset += 64) __builtin_prefetch(bytes + offset);
            const SceneObject& o = next->object();
            __builtin_prefetch(&o.transform());
            __builtin_prefetch(reinterpret_cast<const char*>(&o.transform()) + 112);
        }
        Collider* c = colliders[i];
        if (structureDirty || !settled(*c)) updateCollider(*c);
    }
    structureDirty = false;
    for (RigidBody* b : bodies)
        if (b->shapeDirty_) rebuildCompound(*b);
    buildJoints();
}

void PhysicsWorld::Impl::resolveWheels() {
    for (RigidBody* b : bodies) b->wheels_.clear();
    for (WheelCollider* w : wheels) {
        w->body_ = nullptr;
        for (Transform* t = &w->transform(); t; t = t->parent())
            if (auto* b = t->object().get<RigidBody>()) {
                if (b->world_ == &owner) {
                    w->body_ = b;
                    b->wheels_.push_back(w);
                }
                break;
            }
    }
}

bool PhysicsWorld::Impl::chainMatches(const Collider& c) const {
    if (c.chain_.empty()) return false;
    const Transform* t = &c.transform();
    for (const Transform* link : c.chain_) {
        if (t != link) return false;
        t = t->parent();
    }
    // A static collider's chain runs to the root.
    return c.owner_ || t == nullptr;
}

void PhysicsWorld::Impl::resolveOwner(Collider& c) {
    c.chain_.clear();
    c.owner_ = nullptr;
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        c.chain_.push_back(t);
        if (auto* b = t->object().get<RigidBody>()) {
            c.owner_ = b;
            break;
        }
    }
}

std::uint64_t PhysicsWorld::Impl::chainRevision(const Collider& c) const {
    std::uint64_t sum = 0;
    const std::size_t n = c.owner_ ? c.chain_.size() - 1 : c.chain_.size();  // a body's own pose is not ours
    for (std::size_t i = 0; i < n; ++i) sum += c.chain_[i]->revision();
    return sum;
}

void PhysicsWorld::Impl::updateCollider(Collider& c) {
    if (!structureDirty && settled(c)) return;
    settle(c);
    if (!c.owner_ && c.placement_ == Collider::Placement::Standalone) {
        // A world revision only moves on while the pose is computed; computing it now makes the
        // next write here or above show.
        c.transform().position();
        c.settledRevision_ = c.transform().worldRevision();
    }
}

void PhysicsWorld::Impl::settle(Collider& c) {
    if (structureDirty || !chainMatches(c)) resolveOwner(c);
    RigidBody* owner = c.owner_;
    Collider::Placement want = Collider::Placement::Standalone;
    if (owner) {
        if (owner->world_ != &this->owner || !owner->body_) want = Collider::Placement::None;
        else if (c.trigger) want = Collider::Placement::Standalone;
        else if (c.movable() || owner->kinematic) want = Collider::Placement::Part;
        else {
            want = Collider::Placement::None;
            if (!c.warned_)
                Log::warning("triangle mesh collider on " + c.object().name() +
                             " is under a moving body and is left out; give it a box, sphere or capsule instead");
            c.warned_ = true;
        }
    }
    const std::uint64_t revision = chainRevision(c);
    const int layer = c.object().layer();
    const bool moved = revision != c.chainRevision_ || c.center != c.builtCenter_;
    const bool rebuild = want != c.placement_ || (want != Collider::Placement::None && !c.shape_) ||
                         c.shapeKey() != c.builtKey_ || c.trigger != c.builtTrigger_ ||
                         (owner != c.body_ && want != Collider::Placement::None);
    if (!rebuild && !moved && layer == c.builtLayer_) return;

    // Pose (relative to the owner when part of a body, else world) and the lossy scale.
    RelativePose rel = RelativePose::of(c.transform(), owner ? &owner->transform() : nullptr);
    if (owner) {
        const glm::vec3 bodyScale = owner->transform().lossyScale();
        rel.position *= bodyScale;
        rel.scale *= bodyScale;
    }
    c.localPosition_ = rel.position + rel.rotation * (rel.scale * c.center);
    c.localRotation_ = rel.rotation;
    const bool rescaled = glm::any(glm::greaterThan(glm::abs(rel.scale - c.builtScale_), glm::vec3(1e-5f)));
    c.chainRevision_ = revision;
    c.builtCenter_ = c.center;

    if (rebuild || rescaled || layer != c.builtLayer_) {
        unplaceCollider(c, false);
        c.builtKey_ = c.shapeKey();
        c.builtTrigger_ = c.trigger;
        c.builtScale_ = rel.scale;
        c.builtLayer_ = layer;
        if (want != Collider::Placement::None) {
            c.shape_ = c.makeShape(rel.scale);
            if (c.shape_) placeCollider(c, want);
        }
        return;
    }
    // Only moved.
    if (c.placement_ == Collider::Placement::Part) {
        posePart(c);
    } else if (c.placement_ == Collider::Placement::Standalone && c.object_ && !c.body_) {
        c.object_->setWorldTransform(toBt(c.localPosition_, c.localRotation_));
        world.updateSingleAabb(c.object_.get());
    }
}

void PhysicsWorld::Impl::placeCollider(Collider& c, Collider::Placement want) {
    if (want == Collider::Placement::Part) {
        RigidBody& b = *c.owner_;
        c.body_ = &b;
        c.placement_ = want;
        b.parts_.push_back(&c);
        b.shapeDirty_ = true;
        c.inWorld_ = true;
        return;
    }
    // An object of its own: a static collider, or a trigger riding on its body.
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(c.shape_.get());
    obj->setUserPointer(&c);
    obj->setUserIndex(kColliderKind);
    int flags = 0;
    if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (c.owner_) {
        c.body_ = c.owner_;
        // Ids grow with registration, so `colliders` is in id order.
        riders.insert(std::lower_bound(riders.begin(), riders.end(), &c,
                                       [](const Collider* a, const Collider* b) { return a->id_ < b->id_; }),
                      &c);
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        obj->setActivationState(DISABLE_DEACTIVATION);
        const RigidBody& b = *c.body_;
        obj->setWorldTransform(toBt(b.stepPosition_ + b.stepRotation_ * c.localPosition_,
                                    b.stepRotation_ * c.localRotation_));
    } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        obj->setActivationState(ISLAND_SLEEPING);
        obj->setWorldTransform(toBt(c.localPosition_, c.localRotation_));
    }
    if (c.shape_->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    obj->setCollisionFlags(flags);
    obj->setFriction(0.6f);
    c.object_ = std::move(obj);
    c.placement_ = want;
    c.inWorld_ = true;
    world.addCollisionObject(c.object_.get());
}

void PhysicsWorld::Impl::unplaceCollider(Collider& c, bool keepShape) {
    if (c.placement_ == Collider::Placement::Part && c.body_) {
        RigidBody& b = *c.body_;
        auto& parts = b.parts_;
        parts.erase(std::remove(parts.begin(), parts.end(), &c), parts.end());
        if (b.shape_ && c.shape_) b.shape_->removeChildShape(c.shape_.get());
        // Contact caches may hold the child; let them start again.
        if (b.body_ && b.body_->getBroadphaseHandle())
            broadphase.getOverlappingPairCache()->cleanProxyFromPairs(b.body_->getBroadphaseHandle(), &dispatcher);
        b.shapeDirty_ = true;
    }
    if (c.object_) {
        if (inBulletWorld(*c.object_)) world.removeCollisionObject(c.object_.get());
        c.object_.reset();
        riders.erase(std::remove(riders.begin(), riders.end(), &c), riders.end());
    }
    if (!keepShape) c.shape_.reset();
    c.placement_ = Collider::Placement::None;
    c.body_ = nullptr;
    c.childIndex_ = -1;
    c.inWorld_ = false;
    c.builtLayer_ = -1;
}

void PhysicsWorld::Impl::posePart(Collider& c) {
    RigidBody& b = *c.body_;
    b.shapeDirty_ = true;  // child transforms and the mass both follow the part
}

void PhysicsWorld::Impl::createBody(RigidBody& b) {
    b.shape_ = std::make_unique<btCompoundShape>(true);
    auto motion = std::make_unique<KinematicMotion>();
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &placeholder, btVector3(1, 1, 1));
    info.m_friction = 0.6f;
    info.m_restitution = 0.0f;
    info.m_linearDamping = 0.0f;
    info.m_angularDamping = 0.0f;
    b.body_ = std::make_unique<btRigidBody>(info);
    btRigidBody& rb = *b.body_;
    rb.setUserPointer(&b);
    rb.setUserIndex(kBodyKind);
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb.setActivationState(DISABLE_DEACTIVATION);
    rb.setSleepingThresholds(0.0f, 0.0f);
    b.motion_ = std::move(motion);
    const RelativePose pose = RelativePose::of(b.transform(), nullptr);
    b.stepPosition_ = b.previousPosition_ = pose.position;
    b.stepRotation_ = b.previousRotation_ = pose.rotation;
    b.havePose_ = true;
    b.writtenRevision_ = b.transform().revision();
    b.stepWriteRevision_ = ~0ull;
    b.aabbPoseKnown_ = false;
    b.appliedMass_ = -1.0f;
    b.appliedKinematic_ = b.kinematic;
    b.appliedFreeze_ = ~0u;
    b.appliedGravity_ = glm::vec3(NAN);
    b.appliedWheeled_ = false;
    b.shapeDirty_ = true;
    b.solid_ = false;
    b.layerMask_ = 0;
    b.centerInUse_ = b.automaticCenterOfMass ? glm::vec3(0.0f) : b.centerOfMass;
    b.appliedCenter_ = b.centerInUse_;
    rb.setWorldTransform(comPose(b, b.stepPosition_, b.stepRotation_));
    rb.setInterpolationWorldTransform(rb.getWorldTransform());
    rb.setLinearVelocity(toBt(b.velocity_));
    rb.setAngularVelocity(toBt(b.angularVelocity_));
    if (b.kinematic) {
        rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.setMotionState(b.motion_.get());
        static_cast<KinematicMotion&>(*b.motion_).pose = rb.getWorldTransform();
    }
}

void PhysicsWorld::Impl::destroyBody(RigidBody& b) {
    if (!b.body_) return;
    detachJoints(b);
    for (Collider* c : colliders)
        if (c->body_ == &b || c->owner_ == &b) {
            unplaceCollider(*c, false);
            c->owner_ = nullptr;
            c->chain_.clear();
        }
    for (WheelCollider* w : b.wheels_) {
        w->body_ = nullptr;
        w->grounded_ = false;
    }
    b.wheels_.clear();
    b.parts_.clear();
    b.velocity_ = toGlm(b.body_->getLinearVelocity());
    b.angularVelocity_ = toGlm(b.body_->getAngularVelocity());
    if (inBulletWorld(*b.body_)) world.removeRigidBody(b.body_.get());
    b.body_.reset();
    b.shape_.reset();
    b.motion_.reset();
}

btTransform PhysicsWorld::Impl::comPose(const RigidBody& b, const glm::vec3& p, const glm::quat& q) const {
    return toBt(p + q * b.centerInUse_, q);
}

void PhysicsWorld::Impl::updateBody(RigidBody& b) {
    if (!b.body_) return;
    btRigidBody& rb = *b.body_;
    bool readd = false;
    if (b.kinematic != b.appliedKinematic_) {
        removeBodyFromWorld(b);
        if (b.kinematic) {
            rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            rb.setMotionState(b.motion_.get());
            static_cast<KinematicMotion&>(*b.motion_).pose = rb.getWorldTransform();
        } else {
            rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            rb.setMotionState(nullptr);
        }
        b.appliedKinematic_ = b.kinematic;
        b.appliedMass_ = -1.0f;
        readd = true;
    }
    const glm::vec3 center = b.automaticCenterOfMass ? b.centerInUse_ : b.centerOfMass;
    if (b.mass != b.appliedMass_ || (!b.automaticCenterOfMass && center != b.appliedCenter_)) b.shapeDirty_ = true;
    if (b.freeze != b.appliedFreeze_) {
        const std::uint32_t f = b.freeze;
        rb.setLinearFactor(btVector3((f & RigidBody::FreezePositionX) ? 0 : 1, (f & RigidBody::FreezePositionY) ? 0 : 1,
                                     (f & RigidBody::FreezePositionZ) ? 0 : 1));
        const bool allRotation = (f & RigidBody::FreezeRotation) == RigidBody::FreezeRotation;
        rb.setAngularFactor(allRotation ? 0.0f : 1.0f);
        b.appliedFreeze_ = f;
    }
    bool wheeled = false;
    for (WheelCollider* w : b.wheels_)
        if (w->isLive()) wheeled = true;
    b.appliedWheeled_ = wheeled;
    const glm::vec3 gravity = (!b.kinematic && b.useGravity && !wheeled) ? owner.gravity : glm::vec3(0.0f);
    if (gravity != b.appliedGravity_) {
        rb.setGravity(toBt(gravity));
        b.appliedGravity_ = gravity;
    }
    if (readd && !b.shapeDirty_) addBodyToWorld(b);
}

void PhysicsWorld::Impl::rebuildCompound(RigidBody& b) {
    if (!b.body_) return;
    btRigidBody& rb = *b.body_;
    btCompoundShape& compound = *b.shape_;
    const glm::vec3 oldCenter = b.centerInUse_;

    // Centre of mass: set, or the volume-weighted centre of the parts.
    glm::vec3 center = b.centerOfMass;
    if (b.automaticCenterOfMass) {
        double total = 0;
        glm::dvec3 sum(0.0);
        for (Collider* c : b.parts_) {
            const double v = c->volume(c->builtScale_);
            total += v;
            sum += glm::dvec3(c->localPosition_) * v;
        }
        center = total > 0 ? glm::vec3(sum / total) : glm::vec3(0.0f);
    }
    b.centerInUse_ = center;
    b.appliedCenter_ = center;

    // The shapes, placed about the centre of mass. Children are only replaced when the parts differ.
    std::uint32_t layers = 0;
    bool sameParts = compound.getNumChildShapes() == static_cast<int>(b.parts_.size());
    for (std::size_t i = 0; sameParts && i < b.parts_.size(); ++i)
        sameParts = compound.getChildShape(static_cast<int>(i)) == b.parts_[i]->shape_.get();
    if (!sameParts)
        while (compound.getNumChildShapes() > 0) compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
    for (std::size_t i = 0; i < b.parts_.size(); ++i) {
        Collider& c = *b.parts_[i];
        const btTransform child = toBt(c.localPosition_ - center, c.localRotation_);
        if (sameParts) compound.updateChildTransform(static_cast<int>(i), child, i + 1 == b.parts_.size());
        else compound.addChildShape(child, c.shape_.get());
        c.childIndex_ = static_cast<int>(i);
        layers |= LayerTable::bit(std::clamp(c.builtLayer_, 0, 31));
    }
    const bool solid = !b.parts_.empty();
    const bool readd = solid != b.solid_ || layers != b.layerMask_ || !inBulletWorld(rb);
    if (readd) removeBodyFromWorld(b);
    b.solid_ = solid;
    b.layerMask_ = layers;
    rb.setCollisionShape(solid ? static_cast<btCollisionShape*>(&compound) : &placeholder);
    b.aabbPoseKnown_ = false;

    // Keep the object's pose and the motion of the body as they were; contacts and joint frames
    // are held in the centre-of-mass frame and move with it.
    if (center != oldCenter) {
        const btVector3 shift = rb.getWorldTransform().getBasis() * toBt(center - oldCenter);
        rb.setLinearVelocity(rb.getLinearVelocity() + rb.getAngularVelocity().cross(shift));
        shiftContacts(&rb, toBt(center - oldCenter));
        detachJoints(b);
    }
    rb.setWorldTransform(comPose(b, b.stepPosition_, b.stepRotation_));
    rb.setInterpolationWorldTransform(rb.getWorldTransform());
    if (b.kinematic) static_cast<KinematicMotion&>(*b.motion_).pose = rb.getWorldTransform();
    applyMass(b);
    b.shapeDirty_ = false;
    if (readd) addBodyToWorld(b);
    else world.updateSingleAabb(&rb);
}

void PhysicsWorld::Impl::applyMass(RigidBody& b) {
    btRigidBody& rb = *b.body_;
    const float mass = std::max(b.mass, 1e-4f);
    // Inertia about the centre of mass in use: each part's own, turned into the body's axes and
    // moved by the parallel-axis rule; the off-diagonal terms are dropped.
    double total = 0;
    for (Collider* c : b.parts_) total += c->volume(c->builtScale_);
    glm::dmat3 I(0.0);
    if (total > 0) {
        for (Collider* c : b.parts_) {
            const double share = c->volume(c->builtScale_) / total;
            if (share <= 0) continue;
            const double m = mass * share;
            btVector3 principal;
            c->shape_->calculateLocalInertia(static_cast<btScalar>(m), principal);
            const glm::dmat3 R = glm::mat3_cast(glm::dquat(c->localRotation_));
            const glm::dmat3 D(principal.x(), 0, 0, 0, principal.y(), 0, 0, 0, principal.z());
            const glm::dvec3 d = glm::dvec3(c->localPosition_ - b.centerInUse_);
            I += R * D * glm::transpose(R) + m * (glm::dot(d, d) * glm::dmat3(1.0) - glm::outerProduct(d, d));
        }
    } else {
        I = glm::dmat3(0.1 * mass);  // a solid ball half a metre across
    }
    b.inertia_ = glm::max(glm::vec3(I[0][0], I[1][1], I[2][2]), glm::vec3(1e-6f));
    if (b.kinematic) rb.setMassProps(0.0f, btVector3(0, 0, 0));
    else rb.setMassProps(mass, toBt(b.inertia_));
    rb.updateInertiaTensor();
    b.appliedMass_ = b.mass;
}

void PhysicsWorld::Impl::addBodyToWorld(RigidBody& b) {
    if (!b.body_ || inBulletWorld(*b.body_)) return;
    b.aabbPoseKnown_ = false;
    world.addRigidBody(b.body_.get());
    b.body_->setActivationState(DISABLE_DEACTIVATION);
    b.body_->setGravity(toBt(b.appliedGravity_));
}

void PhysicsWorld::Impl::removeBodyFromWorld(RigidBody& b) {
    if (!b.body_ || !inBulletWorld(*b.body_)) return;
    b.aabbPoseKnown_ = false;
    detachJoints(b);
    world.removeRigidBody(b.body_.get());
}

void PhysicsWorld::Impl::detachJoints(RigidBody& b) {
    for (Joint* j : joints)
        if (j->builtA_ == &b || j->builtB_ == &b) destroyConstraint(*j);
}

void PhysicsWorld::Impl::destroyConstraint(Joint& j) {
    if (!j.constraint_) return;
    world.removeConstraint(j.constraint_.get());
    j.constraint_.reset();
    j.builtA_ = j.builtB_ = nullptr;
}

void PhysicsWorld::Impl::buildJoints() {
    for (Joint* j : joints) {
        RigidBody* a = j->object().get<RigidBody>();
        RigidBody* b = j->connectedBody.get();
        if (j->constraint_ && (j->builtA_ != a || j->builtB_ != b)) destroyConstraint(*j);
        if (j->constraint_) continue;
        auto ready = [this](RigidBody* r) { return r && r->world_ == &owner && r->body_ && inBulletWorld(*r->body_); };
        if (!ready(a) || (b && !ready(b))) continue;
        if (!j->framesReady_) {
            // X along the axis, Y toward the secondary axis.
            glm::vec3 x = glm::length(j->axis) > 1e-6f ? glm::normalize(j->axis) : glm::vec3(1, 0, 0);
            glm::vec3 y = j->secondaryAxis() - x * glm::dot(j->secondaryAxis(), x);
            if (glm::length(y) < 1e-4f) y = std::fabs(x.y) < 0.9f ? glm::vec3(0, 1, 0) - x * x.y : glm::vec3(1, 0, 0) - x * x.x;
            y = glm::normalize(y);
            const glm::vec3 z = glm::cross(x, y);
            j->frameRotationA_ = glm::quat_cast(glm::mat3(x, y, z));
            j->framePositionA_ = j->anchor * a->transform().lossyScale();
            const glm::vec3 worldPos = a->stepPosition_ + a->stepRotation_ * j->framePositionA_;
            const glm::quat worldRot = a->stepRotation_ * j->frameRotationA_;
            if (b) {
                const glm::quat inv = glm::inverse(b->stepRotation_);
                j->framePositionB_ = inv * (worldPos - b->stepPosition_);
                j->frameRotationB_ = inv * worldRot;
            } else {
                j->framePositionB_ = worldPos;
                j->frameRotationB_ = worldRot;
            }
            j->framesReady_ = true;
        }
        const btTransform fa = toBt(j->framePositionA_ - a->centerInUse_, j->frameRotationA_);
        const btTransform fb = b ? toBt(j->framePositionB_ - b->centerInUse_, j->frameRotationB_)
                                 : toBt(j->framePositionB_, j->frameRotationB_);
        j->constraint_ = j->makeConstraint(*a->body_, b ? b->body_.get() : nullptr, fa, fb);
        if (!j->constraint_) continue;
        world.addConstraint(j->constraint_.get(), !j->enableCollision);
        j->builtA_ = a;
        j->builtB_ = b;
    }
}

void PhysicsWorld::Impl::shiftContacts(const btCollisionObject* body, const btVector3& localShift) {
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* pm = dispatcher.getManifoldByIndexInternal(i);
        const bool first = pm->getBody0() == body;
        if (!first && pm->getBody1() != body) continue;
        for (int k = 0; k < pm->getNumContacts(); ++k) {
            btManifoldPoint& p = pm->getContactPoint(k);
            (first ? p.m_localPointA : p.m_localPointB) -= localShift;
        }
    }
}

void PhysicsWorld::Impl::refilterAll() {
    // Pairs already found are not filtered again; taking everything out and back finds them anew.
    for (RigidBody* b : bodies)
        if (b->body_ && inBulletWorld(*b->body_)) {
            removeBodyFromWorld(*b);
            addBodyToWorld(*b);
        }
    for (Collider* c : colliders)
        if (c->object_ && inBulletWorld(*c->object_)) {
            world.removeCollisionObject(c->object_.get());
            world.addCollisionObject(c->object_.get());
        }
}

// ---- 5. The step ----------------------------------------------------------------------------------

void PhysicsWorld::beginFrame(Engine& engine) {
    // Interpolated bodies show the step's pose again until the next update (fixedUpdate reads it);
    // a transform written since our last write is a teleport, taken at the next step. While the
    // game is frozen they keep the pose last shown, so freezing never makes them jump.
    if (engine.time().timeScale() <= 0.0f) return;
    for (RigidBody* b : impl_->writeOrder) {
        if (!b->body_ || !b->interpolate || b->kinematic) continue;
        Transform& t = b->transform();
        if (t.revision() != b->writtenRevision_) continue;
        t.setPositionAndRotation(b->stepPosition_, b->stepRotation_);
        b->writtenRevision_ = t.revision();
    }
}

void PhysicsWorld::physicsStep(Engine&, float step) {
    Impl& m = *impl_;
    m.stepLength = step;
    m.refresh();
    m.syncIn(step);

    const int sub = std::clamp(wheelSubSteps, 1, 16);
    WheelModel::Cast cast = [&m](const RigidBody& body, const WheelCollider& wheel, const btVector3& from,
                                 const btVector3& to, WheelModel::Ground& ground) {
        const int layer = std::clamp(wheel.object().layer(), 0, 31);
        ShapeQueries::RayResult result;
        result.fraction = 1.0f;
        Collider* hit = nullptr;
        // The wheel model holds its ground immovable: a moving body lighter than the wheeled one
        // would take the whole load and grip on itself and be shot away, so wheels pass through
        // it and the body's colliders push it instead.
        if (!m.castRay(from, to, m.owner.layers_.collidesWith(layer), true, &body, result, hit, body.mass))
            return false;
        ground.fraction = result.fraction;
        ground.point = from.lerp(to, result.fraction);
        ground.normal = result.normal;
        ground.collider = hit;
        RigidBody* gb = hit ? hit->attachedBody() : nullptr;
        ground.body = (gb && gb->body_ && !gb->body_->isStaticObject()) ? gb->body_.get() : nullptr;
        return true;
    };
    for (RigidBody* b : m.bodies)
        if (b->body_ && b->appliedWheeled_ && !b->kinematic && m.inBulletWorld(*b->body_))
            m.wheelModel.step(*b, step, sub, gravity, cast);

    // Our drag law, then the frozen axes, before Bullet integrates.
    for (RigidBody* b : m.bodies) {
        if (!b->body_ || b->kinematic) continue;
        btRigidBody& rb = *b->body_;
        btVector3 v = rb.getLinearVelocity() * std::max(0.0f, 1.0f - b->drag * step);
        btVector3 w = rb.getAngularVelocity() * std::max(0.0f, 1.0f - b->angularDrag * step);
        const float speed = w.length();
        if (b->maxAngularSpeed > 0.0f && speed > b->maxAngularSpeed) w *= b->maxAngularSpeed / speed;
        rb.setLinearVelocity(v);
        rb.setAngularVelocity(w);
    }
    m.keepFrozen();
    m.world.stepSimulation(step, 0);
    m.syncOut();
    m.collectEvents();
}

void PhysicsWorld::Impl::syncIn(float dt) {
    for (RigidBody* b : writeOrder) {
        if (!b->body_) continue;
        btRigidBody& rb = *b->body_;
        Transform& t = b->transform();
        if (b->kinematic) {
            // Follows its transform (and any moving parent), or a move asked of it.
            const RelativePose pose = RelativePose::of(t, nullptr);
            b->previousPosition_ = b->stepPosition_;
            b->previousRotation_ = b->stepRotation_;
            b->stepPosition_ = b->hasMovePosition_ ? b->movePosition_ : pose.position;
            b->stepRotation_ = b->hasMoveRotation_ ? b->moveRotation_ : pose.rotation;
            b->movedKinematic_ = b->hasMovePosition_ || b->hasMoveRotation_;
            static_cast<KinematicMotion&>(*b->motion_).pose = comPose(*b, b->stepPosition_, b->stepRotation_);
        } else {
            if (t.revision() != b->writtenRevision_) {
                const RelativePose pose = RelativePose::of(t, nullptr);
                b->stepPosition_ = b->previousPosition_ = pose.position;
                b->stepRotation_ = b->previousRotation_ = pose.rotation;
                b->writtenRevision_ = t.revision();
            }
            if (b->hasMovePosition_) b->stepPosition_ = b->movePosition_;
            if (b->hasMoveRotation_) b->stepRotation_ = b->moveRotation_;
            rb.setWorldTransform(comPose(*b, b->stepPosition_, b->stepRotation_));
            rb.setInterpolationWorldTransform(rb.getWorldTransform());
            if (b->aabbPoseKnown_ && !sameBits(aabbPoseOf(rb), b->aabbPose_)) b->aabbPoseKnown_ = false;
            applyPending(*b, dt);
        }
        b->hasMovePosition_ = b->hasMoveRotation_ = false;
        b->pendingForce_ = b->pendingImpulse_ = b->pendingDeltaV_ = glm::vec3(0.0f);
        b->pendingTorque_ = b->pendingAngularImpulse_ = b->pendingDeltaW_ = glm::vec3(0.0f);
    }
    poseTriggers();
}

void PhysicsWorld::Impl::applyPending(RigidBody& b, float dt) {
    btRigidBody& rb = *b.body_;
    const float invMass = 1.0f / std::max(b.mass, 1e-4f);
    const glm::vec3 dv = b.pendingForce_ * (invMass * dt) + b.pendingImpulse_ * invMass + b.pendingDeltaV_;
    const glm::vec3 angularImpulse = b.pendingTorque_ * dt + b.pendingAngularImpulse_;
    if (dv != glm::vec3(0.0f)) rb.setLinearVelocity(rb.getLinearVelocity() + toBt(dv) * rb.getLinearFactor());
    if (angularImpulse != glm::vec3(0.0f) || b.pendingDeltaW_ != glm::vec3(0.0f)) {
        const btMatrix3x3& R = rb.getWorldTransform().getBasis();
        const glm::vec3 I = b.inertia_;
        const btVector3 local = R.transpose() * toBt(angularImpulse);
        const btVector3 dw = R * btVector3(local.x() / I.x, local.y() / I.y, local.z() / I.z);
        rb.setAngularVelocity(rb.getAngularVelocity() + dw + toBt(b.pendingDeltaW_));
    }
}

void PhysicsWorld::Impl::keepFrozen() {
    // Rotation freezes about the body's own axes: project them out of the angular velocity.
    for (RigidBody* b : bodies) {
        if (!b->body_ || b->kinematic) continue;
        const std::uint32_t f = b->freeze;
        if (!(f & RigidBody::FreezeAll)) continue;
        btRigidBody& rb = *b->body_;
        btVector3 w = rb.getAngularVelocity();
        const btMatrix3x3& R = rb.getWorldTransform().getBasis();
        for (int axis = 0; axis < 3; ++axis)
            if (f & (RigidBody::FreezeRotationX << axis)) {
                const btVector3 a = R.getColumn(axis);
                w -= a * a.dot(w);
            }
        rb.setAngularVelocity(w);
        rb.setLinearVelocity(rb.getLinearVelocity() * rb.getLinearFactor());
    }
}

void PhysicsWorld::Impl::syncOut() {
    for (RigidBody* b : writeOrder) {
        if (!b->body_) continue;
        btRigidBody& rb = *b->body_;
        if (b->kinematic) {
            Transform& t = b->transform();
            if (b->movedKinematic_) t.setPositionAndRotation(b->stepPosition_, b->stepRotation_);
            b->movedKinematic_ = false;
            // Where its transform now puts it (a parent body may just have moved). Bullet's own
            // record of the last target stays, so the next step still sees the whole motion.
            const RelativePose pose = RelativePose::of(t, nullptr);
            b->stepPosition_ = pose.position;
            b->stepRotation_ = pose.rotation;
            rb.setWorldTransform(comPose(*b, pose.position, pose.rotation));
            static_cast<KinematicMotion&>(*b->motion_).pose = rb.getWorldTransform();
            b->writtenRevision_ = t.revision();
            continue;
        }
        const btTransform& xf = rb.getWorldTransform();
        std::array<std::uint32_t, 16> read;
        std::memcpy(read.data(), &xf, sizeof(btTransform));
        if (!b->readKnown_ || !sameBits(read, b->readPose_) || !sameBits(b->centerInUse_, b->readCenter_)) {
            // The same pose gives the same answer; a body at rest keeps its pose step after step.
            b->readRotation_ = glm::normalize(toGlm(xf.getRotation()));
            b->readPosition_ = toGlm(xf.getOrigin()) - b->readRotation_ * b->centerInUse_;
            b->readPose_ = read;
            b->readCenter_ = b->centerInUse_;
            b->readKnown_ = true;
        }
        b->previousPosition_ = b->stepPosition_;
        b->previousRotation_ = b->stepRotation_;
        b->stepRotation_ = b->readRotation_;
        b->stepPosition_ = b->readPosition_;
        Transform& t = b->transform();
        // Writing the pose written last time, over nothing written since here or above, would
        // change the revisions only.
        const Transform* parent = t.parent();
        const bool same = t.revision() == b->stepWriteRevision_ &&
                          (!parent || parent->worldRevision() == b->stepWriteParentRevision_) &&
                          sameBits(b->stepPosition_, b->stepWritePosition_) &&
                          sameBits(b->stepRotation_, b->stepWriteRotation_);
        if (!same) {
            t.setPositionAndRotation(b->stepPosition_, b->stepRotation_);
            b->stepWriteRevision_ = t.revision();
            // The write read the parent's world rotation, so the parent is up to date and any
            // later write above shows in its world revision.
            if (parent) b->stepWriteParentRevision_ = parent->worldRevision();
            b->stepWritePosition_ = b->stepPosition_;
            b->stepWriteRotation_ = b->stepRotation_;
        }
        b->writtenRevision_ = t.revision();
    }
    poseTriggers();
    for (RigidBody* b : bodies) {
        if (!b->body_ || !inBulletWorld(*b->body_)) continue;
        btRigidBody& rb = *b->body_;
        if (b->kinematic) {
            world.updateSingleAabb(&rb);
            continue;
        }
        // A body that has not moved since our last update, where Bullet's own at the start of the
        // step found it too, keeps a box its tree already holds: the update would change nothing.
        const AabbPose pose = aabbPoseOf(rb);
        if (b->aabbPoseKnown_ && sameBits(pose, b->aabbPose_)) continue;
        world.updateSingleAabb(&rb);
        b->aabbPose_ = pose;
        b->aabbPoseKnown_ = true;
    }
}

void PhysicsWorld::Impl::poseTriggers() {
    for (Collider* c : riders) {
        if (!c->object_ || !c->body_) continue;
        const RigidBody& b = *c->body_;
        c->object_->setWorldTransform(
            toBt(b.stepPosition_ + b.stepRotation_ * c->localPosition_, b.stepRotation_ * c->localRotation_));
        if (inBulletWorld(*c->object_)) world.updateSingleAabb(c->object_.get());
    }
}

void PhysicsWorld::beforeUpdate(Engine& engine, float alpha) {
    if (engine.time().timeScale() <= 0.0f) return;
    for (RigidBody* b : impl_->writeOrder) {
        if (!b->body_ || !b->interpolate || b->kinematic) continue;
        Transform& t = b->transform();
        if (t.revision() != b->writtenRevision_) continue;  // teleported; taken at the next step
        const glm::vec3 p = glm::mix(b->previousPosition_, b->stepPosition_, alpha);
        const glm::quat q = glm::slerp(b->previousRotation_, b->stepRotation_, alpha);
        t.setPositionAndRotation(p, q);
        b->writtenRevision_ = t.revision();
    }
}

// ---- 6. Events ------------------------------------------------------------------------------------

Collider* PhysicsWorld::Impl::colliderAt(const btCollisionObject* o, int index) const {
    if (o->getUserIndex() == kColliderKind) return static_cast<Collider*>(o->getUserPointer());
    if (o->getUserIndex() == kBodyKind) {
        const auto* b = static_cast<const RigidBody*>(o->getUserPointer());
        if (index >= 0 && index < static_cast<int>(b->parts_.size())) return b->parts_[static_cast<std::size_t>(index)];
        if (b->parts_.size() == 1) return b->parts_[0];
    }
    return nullptr;
}

void PhysicsWorld::Impl::collectEvents() {
    scratch.clear();
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* pm = dispatcher.getManifoldByIndexInternal(i);
        const int points = pm->getNumContacts();
        if (points == 0) continue;
        for (int k = 0; k < points; ++k) {
            const btManifoldPoint& p = pm->getContactPoint(k);
            Collider* a = colliderAt(pm->getBody0(), p.m_index0);
            Collider* b = colliderAt(pm->getBody1(), p.m_index1);
            if (!a || !b || a == b) continue;
            const bool trig = a->builtTrigger_ || b->builtTrigger_;
            const float d = p.getDistance();
            const bool swap = a->id_ > b->id_;
            Touch t{swap ? Key{b->id_, a->id_} : Key{a->id_, b->id_}, swap ? b : a, swap ? a : b, trig,
                    trig ? d < 0.0f : d <= kTouchDistance, false, {}};
            if (!trig && t.now) {
                t.hasPoint = true;
                t.point.point = toGlm(swap ? p.getPositionWorldOnA() : p.getPositionWorldOnB());
                t.point.normal = toGlm(swap ? -p.m_normalWorldOnB : p.m_normalWorldOnB);
                t.point.separation = d;
            }
            scratch.push_back(t);
        }
    }
    std::stable_sort(scratch.begin(), scratch.end(), [](const Touch& x, const Touch& y) {
        return std::tie(x.trigger, x.key) < std::tie(y.trigger, y.key);
    });
    // Each pair's points together: the pair touches now if any point does.
    nextTouching.clear();
    nextOverlapping.clear();
    for (std::size_t i = 0; i < scratch.size();) {
        const Touch& t = scratch[i];
        std::size_t end = i + 1;
        bool now = t.now;
        for (; end < scratch.size() && scratch[end].key == t.key && scratch[end].trigger == t.trigger; ++end)
            now = now || scratch[end].now;
        std::vector<Key>& previous = t.trigger ? overlapping : touching;
        std::vector<Key>& next = t.trigger ? nextOverlapping : nextTouching;
        const bool was = std::binary_search(previous.begin(), previous.end(), t.key);
        if (now || was) next.push_back(t.key);
        if (now && !was) {
            std::vector<ContactPoint> contacts;
            for (std::size_t k = i; k < end; ++k)
                if (scratch[k].hasPoint) contacts.push_back(scratch[k].point);
            events.push_back({Ref<Collider>(t.first), Ref<Collider>(t.second), t.trigger, std::move(contacts)});
        }
        i = end;
    }
    touching.swap(nextTouching);
    overlapping.swap(nextOverlapping);
}

void PhysicsWorld::Impl::forget(Collider& c) {
    auto drop = [&](std::vector<Key>& keys) {
        keys.erase(std::remove_if(keys.begin(), keys.end(), [&](const Key& k) { return k.first == c.id_ || k.second == c.id_; }),
                   keys.end());
    };
    drop(touching);
    drop(overlapping);
}

void PhysicsWorld::afterPhysicsStep(Engine&) {
    impl_->deliverEvents();
}

namespace {

// The objects that hear about a collider's contact: its own, and its body's when that differs.
void receivers(Collider& c, std::vector<SceneObject*>& out) {
    out.clear();
    out.push_back(&c.object());
    if (RigidBody* b = c.attachedBody())
        if (&b->object() != &c.object()) out.push_back(&b->object());
}

template <typename Call>
void tell(const std::vector<SceneObject*>& objects, Call call) {
    std::vector<Ref<Component>> listeners;
    for (SceneObject* o : objects)
        for (const auto& c : o->components()) listeners.emplace_back(c.get());
    for (auto& ref : listeners) {
        Component* c = ref.get();
        if (c && c->isLive()) call(*c);
    }
}

}  // namespace

void PhysicsWorld::Impl::deliverEvents() {
    std::vector<Event> pending;
    pending.swap(events);
    std::vector<SceneObject*> objects;
    for (Event& e : pending) {
        for (int side = 0; side < 2; ++side) {
            Collider* self = (side == 0 ? e.first : e.second).get();
            Collider* other = (side == 0 ? e.second : e.first).get();
            if (!self || !other) break;  // one of them went during an earlier call
            receivers(*self, objects);
            if (e.trigger) {
                tell(objects, [&](Component& c) {
                    if (Collider* o = (side == 0 ? e.second : e.first).get()) c.onTriggerEnter(*o);
                });
                continue;
            }
            Collision collision;
            collision.collider = other;
            collision.body = other->attachedBody();
            collision.object = &other->object();
            collision.ownCollider = self;
            collision.contacts = e.contacts;
            if (side == 1)
                for (ContactPoint& cp : collision.contacts) cp.normal = -cp.normal;
            if (!collision.contacts.empty()) {
                const glm::vec3 at = collision.contacts.front().point;
                const glm::vec3 vo = collision.body ? collision.body->pointVelocity(at) : glm::vec3(0.0f);
                const glm::vec3 vs = self->attachedBody() ? self->attachedBody()->pointVelocity(at) : glm::vec3(0.0f);
                collision.relativeVelocity = vo - vs;
            }
            tell(objects, [&](Component& c) {
                if ((side == 0 ? e.second : e.first).get()) c.onCollisionBegin(collision);
            });
        }
    }
}

// ---- 7. Queries -----------------------------------------------------------------------------------

namespace {

struct RayCandidates : btBroadphaseRayCallback {
    std::function<void(const btCollisionObject&)> visit;
    RayCandidates(const btVector3& from, const btVector3& to) {
        btVector3 dir = to - from;
        const float length = dir.length();
        dir = length > 0 ? dir / length : btVector3(1, 0, 0);
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
        }
        m_lambda_max = length;
    }
    bool process(const btBroadphaseProxy* proxy) override {
        visit(*static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

struct BoxCandidates : btBroadphaseAabbCallback {
    std::function<void(const btCollisionObject&)> visit;
    bool process(const btBroadphaseProxy* proxy) override {
        visit(*static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

}  // namespace

bool PhysicsWorld::Impl::castRay(const btVector3& from, const btVector3& to, std::uint32_t mask, bool insideHits,
                                 const RigidBody* skipBody, ShapeQueries::RayResult& result,
                                 Collider*& hitCollider, float lighterPassed) const {
    bool hit = false;
    RayCandidates candidates(from, to);
    candidates.visit = [&](const btCollisionObject& o) {
        if (o.getUserIndex() == kBodyKind) {
            const auto* b = static_cast<const RigidBody*>(o.getUserPointer());
            if (b == skipBody || !b->solid_) return;
            if (!b->kinematic && b->mass < lighterPassed) return;
            const auto* compound = static_cast<const btCompoundShape*>(o.getCollisionShape());
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                if (i >= static_cast<int>(b->parts_.size())) break;
                Collider* c = b->parts_[static_cast<std::size_t>(i)];
                if (!(mask & LayerTable::bit(std::clamp(c->builtLayer_, 0, 31)))) continue;
                const btTransform place = o.getWorldTransform() * compound->getChildTransform(i);
                if (ShapeQueries::ray(*compound->getChildShape(i), place, from, to, insideHits, result)) {
                    hit = true;
                    hitCollider = c;
                }
            }
        } else if (o.getUserIndex() == kColliderKind) {
            auto* c = static_cast<Collider*>(o.getUserPointer());
            if (c->builtTrigger_ || (skipBody && c->body_ == skipBody)) return;
            if (!(mask & LayerTable::bit(std::clamp(c->builtLayer_, 0, 31)))) return;
            if (ShapeQueries::ray(*o.getCollisionShape(), o.getWorldTransform(), from, to, insideHits, result)) {
                hit = true;
                hitCollider = c;
            }
        }
    };
    const_cast<Broadphase&>(broadphase).rayTest(from, to, candidates);
    return hit;
}

bool PhysicsWorld::raycast(const glm::vec3& origin, const glm::vec3& direction, RayHit& hit, float maxDistance,
                           std::uint32_t mask) const {
    Impl& m = *impl_;
    if (m.structureDirty) m.refresh();
    const float len = glm::length(direction);
    if (!(len > 0.0f) || !(maxDistance > 0.0f)) return false;
    const float distance = std::min(maxDistance, kMaxRayLength);
    const glm::vec3 dir = direction / len;
    const btVector3 from = toBt(origin), to = toBt(origin + dir * distance);
    ShapeQueries::RayResult result;
    result.fraction = 1.0f;
    Collider* c = nullptr;
    if (!m.castRay(from, to, mask, false, nullptr, result, c) || !c) return false;
    hit.distance = result.fraction * distance;
    hit.point = origin + dir * hit.distance;
    hit.normal = toGlm(result.normal);
    hit.collider.reset(c);
    return true;
}

std::vector<Collider*> PhysicsWorld::overlapSphere(const glm::vec3& center, float radius, std::uint32_t mask) const {
    std::vector<Collider*> out;
    overlapSphere(center, radius, out, mask);
    return out;
}

void PhysicsWorld::overlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& out,
                                 std::uint32_t mask) const {
    Impl& m = *impl_;
    if (m.structureDirty) m.refresh();
    out.clear();
    if (!(radius >= 0.0f)) return;
    const btVector3 c = toBt(center);
    BoxCandidates candidates;
    candidates.visit = [&](const btCollisionObject& o) {
        if (o.getUserIndex() == kBodyKind) {
            const auto* b = static_cast<const RigidBody*>(o.getUserPointer());
            if (!b->solid_) return;
            const auto* compound = static_cast<const btCompoundShape*>(o.getCollisionShape());
            for (int i = 0; i < compound->getNumChildShapes() && i < static_cast<int>(b->parts_.size()); ++i) {
                Collider* part = b->parts_[static_cast<std::size_t>(i)];
                if (!(mask & LayerTable::bit(std::clamp(part->builtLayer_, 0, 31)))) continue;
                const btTransform place = o.getWorldTransform() * compound->getChildTransform(i);
                if (ShapeQueries::sphereTouches(*compound->getChildShape(i), place, c, radius)) out.push_back(part);
            }
        } else if (o.getUserIndex() == kColliderKind) {
            auto* col = static_cast<Collider*>(o.getUserPointer());
            if (!(mask & LayerTable::bit(std::clamp(col->builtLayer_, 0, 31)))) return;
            if (ShapeQueries::sphereTouches(*o.getCollisionShape(), o.getWorldTransform(), c, radius)) out.push_back(col);
        }
    };
    const btVector3 e(radius, radius, radius);
    m.broadphase.aabbTest(c - e, c + e, candidates);
    std::sort(out.begin(), out.end(), [](const Collider* a, const Collider* b) { return a->id_ < b->id_; });
}

}  // namespace rideout
