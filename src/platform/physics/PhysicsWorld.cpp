// The physics world: its Bullet world, registration of bodies, colliders, wheels and joints, and
// the step (refresh, poses in, wheels, drag, Bullet, poses out, contacts). The other parts are in
// PhysicsShapes.cpp, PhysicsPoses.cpp, PhysicsEvents.cpp and PhysicsQueries.cpp.
#include "platform/physics/PhysicsWorld.hpp"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/core/Engine.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Joint.hpp"
#include "platform/physics/PhysicsWorldImpl.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/WheelCollider.hpp"

namespace rideout {

namespace {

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

// Bullet's narrowphase for a pair, after the test it would make first (a pair of two objects at
// rest is passed over), made here without its calls: most pairs of a track are a sleeping prop
// and the static ground under it.
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!a->isActive() && !b->isActive()) return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

template <typename T>
void eraseFrom(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

void SteppedWorld::updateAabbs() {
    if (getForceUpdateAllAabbs()) {
        btDiscreteDynamicsWorld::updateAabbs();
        return;
    }
    if (!listsKnown) gatherLists();
    for (btCollisionObject* o : movers)
        if (o->isActive() && o->getUserIndex2() != boxUpdates) updateSingleAabb(o);
    ++boxUpdates;
}

SteppedWorld::SteppedWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                           btCollisionConfiguration* config)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {
    bulletIslands = m_islandManager;
    m_islandManager = &islands;
}

SteppedWorld::~SteppedWorld() { m_islandManager = bulletIslands; }

void SteppedWorld::gatherLists() {
    islanders.clear();
    rigidBodies.clear();
    movers.clear();
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject* o = m_collisionObjects[i];
        if (o->getUserIndex() != kColliderKind || !o->isStaticObject()) movers.push_back(o);
        if (btRigidBody* b = btRigidBody::upcast(o)) rigidBodies.push_back(b);
        else if (o->isStaticObject()) continue;
        islanders.emplace_back(i, o);
    }
    predictions.clear();
    predictions.resize(static_cast<std::size_t>(m_nonStaticRigidBodies.size()));
    islands.walkAll = true;
    listsKnown = true;
}

// Bullet's walk asks every object whether it is an awake kinematic body.
void SteppedWorld::saveKinematicState(btScalar timeStep) {
    if (!listsKnown) gatherLists();
    for (btRigidBody* b : rigidBodies)
        if (b->getActivationState() != ISLAND_SLEEPING && b->isKinematicObject()) b->saveKinematicState(timeStep);
}

namespace {

// Bit for bit (a NaN or a signed zero counts as written).
template <typename T>
bool sameBits(const T& a, const T& b) {
    if constexpr (sizeof(T) == 2 * sizeof(std::uint64_t)) {  // a vector: two words
        std::uint64_t wa[2], wb[2];
        std::memcpy(wa, &a, sizeof(T));
        std::memcpy(wb, &b, sizeof(T));
        return ((wa[0] ^ wb[0]) | (wa[1] ^ wb[1])) == 0;
    } else {
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    }
}

}  // namespace

// Each dynamic body's velocities are damped and its pose predicted from them. Both read only the
// body's pose, velocities and damping and the step, so a body whose pose, velocities and
// predicted pose are still those of its last prediction, with damping that left the velocities
// as they were, would get the same bits again: it is passed over.
void SteppedWorld::predictUnconstraintMotion(btScalar timeStep) {
    if (!listsKnown) gatherLists();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->isStaticOrKinematicObject()) continue;
        Prediction& p = predictions[static_cast<std::size_t>(i)];
        if (p.body == body && p.dampingKept && p.step == timeStep && p.linearDamping == body->getLinearDamping() &&
            p.angularDamping == body->getAngularDamping() && sameBits(p.linear, body->getLinearVelocity()) &&
            sameBits(p.angular, body->getAngularVelocity()) && sameBits(p.world, body->getWorldTransform()) &&
            sameBits(p.interpolation, body->getInterpolationWorldTransform()))
            continue;
        p.body = body;
        p.step = timeStep;
        p.linearDamping = body->getLinearDamping();
        p.angularDamping = body->getAngularDamping();
        const btVector3 linear = body->getLinearVelocity(), angular = body->getAngularVelocity();
        body->applyDamping(timeStep);
        body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
        p.linear = body->getLinearVelocity();
        p.angular = body->getAngularVelocity();
        p.dampingKept = sameBits(linear, p.linear) && sameBits(angular, p.angular);
        p.world = body->getWorldTransform();
        p.interpolation = body->getInterpolationWorldTransform();
    }
}

namespace {

// A pair with this object cannot wake a body asleep beside it nor join it to an island: it has no
// contact response, or it is a static object that is itself asleep (their contacts are passed over).
bool leavesAsleep(const btCollisionObject& o) {
    return !o.hasContactResponse() ||
           (o.isStaticObject() && !o.isKinematicObject() && o.getActivationState() == ISLAND_SLEEPING);
}

}  // namespace

// The island tags: a dynamic object gets the next number, every object loses its solver place and
// its hit fraction; then the union-find over the pairs. A static plain object is left as the last
// walk over all of them set it. A dynamic body asleep on its own is not numbered (tag -1 until
// storeIslandActivationState gives it its own island's number).
void SteppedWorld::Islands::updateActivationState(btCollisionWorld* collisionWorld, btDispatcher* dispatcher) {
    if (!world.listsKnown) world.gatherLists();
    if (walkAll) {
        btSimulationIslandManager::updateActivationState(collisionWorld, dispatcher);
        return;
    }
    ++stamp;
    joined.resize(static_cast<std::size_t>(collisionWorld->getNumCollisionObjects()));
    auto join = [this](const btCollisionObject& o) {
        const int place = o.getWorldArrayIndex();
        if (place >= 0 && place < static_cast<int>(joined.size())) joined[static_cast<std::size_t>(place)] = stamp;
    };
    const btBroadphasePairArray& pairs = collisionWorld->getPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        const auto& a = *static_cast<const btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
        const auto& b = *static_cast<const btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
        if (!leavesAsleep(b)) join(a);
        if (!leavesAsleep(a)) join(b);
    }
    for (int i = 0; i < world.getNumConstraints(); ++i) {
        const btTypedConstraint& c = *world.getConstraint(i);
        join(c.getRigidBodyA());
        join(c.getRigidBodyB());
    }
    int index = 0;
    int all = 0;
    bulletNumber.clear();
    for (const auto& [place, o] : world.islanders) {
        if (!o->isStaticOrKinematicObject()) {
            if (o->getActivationState() == ISLAND_SLEEPING && joined[static_cast<std::size_t>(place)] != stamp) {
                o->setIslandTag(-1);
            } else {
                o->setIslandTag(index++);
                bulletNumber.push_back(all);
            }
            ++all;
        }
        o->setCompanionId(-1);
        o->setHitFraction(btScalar(1));
    }
    initUnionFind(index);
    findUnions(dispatcher, collisionWorld);
}

// Each dynamic object takes its island and its place in the world's array; the others have none.
void SteppedWorld::Islands::storeIslandActivationState(btCollisionWorld* collisionWorld) {
    numbered.clear();
    if (walkAll) {
        btSimulationIslandManager::storeIslandActivationState(collisionWorld);
        walkAll = false;
        return;
    }
    int index = 0;
    int all = 0;
    for (const auto& [place, o] : world.islanders) {
        if (!o->isStaticOrKinematicObject()) {
            if (o->getIslandTag() < 0) {
                o->setIslandTag(all);  // an island of its own, numbered as Bullet numbers all bodies
            } else {
                o->setIslandTag(getUnionFind().find(index));
                getUnionFind().getElement(index).m_sz = place;
                numbered.push_back(o);
                ++index;
            }
            o->setCompanionId(-1);
            ++all;
        } else {
            o->setIslandTag(-1);
            o->setCompanionId(-2);
        }
    }
    if (index == all) numbered.clear();  // no body left out: the numbers are Bullet's already
}

void SteppedWorld::Islands::renumber() {
    for (btCollisionObject* o : numbered) o->setIslandTag(bulletNumber[static_cast<std::size_t>(o->getIslandTag())]);
    numbered.clear();
}

void SteppedWorld::solveConstraints(btContactSolverInfo& solverInfo) {
    btDiscreteDynamicsWorld::solveConstraints(solverInfo);
    islands.renumber();
}

PhysicsWorld::Impl::Impl(PhysicsWorld& o) : owner(o), config(poolSizes()) {
    filter.impl = this;
    gContactAddedCallback = adjustMeshEdge;
    dispatcher.setNearCallback(nearCallback);
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(btVector3(0, 0, 0));  // each body gets its own gravity (wheeled bodies none)
    world.setForceUpdateAllAabbs(false);   // static objects are updated when they move
    world.getSolverInfo().m_numIterations = 10;
    world.beforeIntegrate = [this] { keepFrozen(); };
}

PhysicsWorld::Impl::~Impl() {
    // Every Bullet object leaves the Bullet world before it goes; the components are told they are
    // out of the world.
    jointPool.forEach([&](JointRecord& j) {
        destroyConstraint(j);
        j.component->physicsLink().clear();
    });
    colliderPool.forEach([&](ColliderRecord& c) {
        unplaceCollider(c, false);
        c.component->physicsLink().clear();
    });
    wheelPool.forEach([&](WheelRecord& w) {
        WheelModel::lift(*w.component);
        w.component->physicsLink().clear();
    });
    for (RigidBody* b : bodies) {
        destroyBody(*record(*b));
        b->physicsLink().clear();
    }
}

WheelRecord* PhysicsWorld::Impl::record(const WheelCollider& w) {
    return w.physicsLink().world() == &owner ? wheelPool.get(w.physicsLink().handle()) : nullptr;
}

JointRecord* PhysicsWorld::Impl::record(const Joint& j) {
    return j.physicsLink().world() == &owner ? jointPool.get(j.physicsLink().handle()) : nullptr;
}

// ---- The engine's world ----------------------------------------------------------------------------

PhysicsWorld& PhysicsWorld::of(Engine& engine) {
    if (auto* w = engine.system<PhysicsWorld>()) return *w;
    return engine.adoptSystem(std::make_unique<PhysicsWorld>(engine));
}

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(&engine), impl_(std::make_unique<Impl>(*this)) {}

PhysicsWorld::~PhysicsWorld() = default;

std::size_t PhysicsWorld::bodyCount() const {
    std::size_t n = 0;
    for (RigidBody* b : impl_->bodies)
        if (const BodyRecord* r = impl_->record(*b); r && r->body && impl_->inBulletWorld(*r->body)) ++n;
    return n;
}
std::size_t PhysicsWorld::objectCount() const {
    return static_cast<std::size_t>(impl_->world.getNumCollisionObjects());
}
std::size_t PhysicsWorld::constraintCount() const { return static_cast<std::size_t>(impl_->world.getNumConstraints()); }

BodyRecord* PhysicsWorld::record(const RigidBody& body) { return impl_->record(body); }
ColliderRecord* PhysicsWorld::record(const Collider& collider) { return impl_->record(collider); }
WheelRecord* PhysicsWorld::record(const WheelCollider& wheel) { return impl_->record(wheel); }
bool PhysicsWorld::jointBuilt(const Joint& joint) const {
    const JointRecord* r = impl_->record(joint);
    return r && r->constraint;
}

RigidBody* RayHit::body() const { return collider ? collider->attachedBody() : nullptr; }
SceneObject* RayHit::object() const { return collider ? &collider->object() : nullptr; }

// ---- Registration -------------------------------------------------------------------------------

void PhysicsWorld::addBody(RigidBody& b) {
    if (b.physicsLink().world() == this) return;
    if (PhysicsWorld* other = b.physicsLink().world()) other->removeBody(b);
    BodyRecord r;
    r.component = &b;
    r.id = impl_->nextId++;
    b.physicsLink().bind(*this, impl_->bodyPool.add(std::move(r)));
    impl_->bodies.push_back(&b);
    impl_->createBody(*impl_->record(b));
    impl_->reownBelow(b.object());
    impl_->structureDirty = true;
    impl_->writeOrderKnown = impl_->wheelsKnown = false;
}

void PhysicsWorld::removeBody(RigidBody& b) {
    BodyRecord* r = impl_->record(b);
    if (!r) return;
    eraseFrom(impl_->bodies, &b);
    eraseFrom(impl_->writeOrder, &b);
    impl_->destroyBody(*r);
    impl_->bodyPool.remove(b.physicsLink().handle());
    b.physicsLink().clear();
    impl_->structureDirty = true;  // its colliders, left with no owner, look for one
    impl_->writeOrderKnown = impl_->wheelsKnown = false;
}

void PhysicsWorld::addCollider(Collider& c) {
    if (c.physicsLink().world() == this) return;
    if (PhysicsWorld* other = c.physicsLink().world()) other->removeCollider(c);
    ColliderRecord r;
    r.component = &c;
    r.id = impl_->nextId++;
    c.physicsLink().bind(*this, impl_->colliderPool.add(std::move(r)));
    impl_->colliders.push_back(&c);
    impl_->followedKnown = false;  // not watched until placed
    impl_->structureDirty = true;
}

void PhysicsWorld::removeCollider(Collider& c) {
    ColliderRecord* r = impl_->record(c);
    if (!r) return;
    if (r->reown) eraseFrom(impl_->reowning, &c);
    impl_->unplaceCollider(*r, false);
    impl_->forget(r->id);
    eraseFrom(impl_->colliders, &c);
    impl_->followedKnown = false;
    impl_->colliderPool.remove(c.physicsLink().handle());
    c.physicsLink().clear();
}

void PhysicsWorld::colliderChanged(Collider& c) {
    if (ColliderRecord* r = impl_->record(c)) impl_->colliderChanged(*r);
}

void PhysicsWorld::addWheel(WheelCollider& w) {
    if (w.physicsLink().world() == this) return;
    if (PhysicsWorld* other = w.physicsLink().world()) other->removeWheel(w);
    WheelRecord r;
    r.component = &w;
    w.physicsLink().bind(*this, impl_->wheelPool.add(r));
    impl_->wheels.push_back(&w);
    impl_->structureDirty = true;
    impl_->wheelsKnown = false;
}

void PhysicsWorld::removeWheel(WheelCollider& w) {
    WheelRecord* r = impl_->record(w);
    if (!r) return;
    if (BodyRecord* b = r->body ? impl_->record(*r->body) : nullptr) eraseFrom(b->wheels, &w);
    WheelModel::lift(w);
    eraseFrom(impl_->wheels, &w);
    impl_->wheelPool.remove(w.physicsLink().handle());
    w.physicsLink().clear();
}

void PhysicsWorld::addJoint(Joint& j) {
    if (j.physicsLink().world() == this) return;
    if (PhysicsWorld* other = j.physicsLink().world()) other->removeJoint(j);
    JointRecord r;
    r.component = &j;
    j.physicsLink().bind(*this, impl_->jointPool.add(std::move(r)));
    impl_->joints.push_back(&j);
    impl_->structureDirty = true;
}

void PhysicsWorld::removeJoint(Joint& j) {
    JointRecord* r = impl_->record(j);
    if (!r) return;
    impl_->destroyConstraint(*r);
    eraseFrom(impl_->joints, &j);
    impl_->jointPool.remove(j.physicsLink().handle());
    j.physicsLink().clear();
}

void PhysicsWorld::objectDestroyed(Engine&, SceneObject& object) {
    // The components have already left in onDisable; this catches anything that never woke.
    for (const auto& c : object.components()) {
        if (auto* b = dynamic_cast<RigidBody*>(c.get())) removeBody(*b);
        else if (auto* col = dynamic_cast<Collider*>(c.get())) removeCollider(*col);
        else if (auto* w = dynamic_cast<WheelCollider*>(c.get())) removeWheel(*w);
        else if (auto* j = dynamic_cast<Joint*>(c.get())) removeJoint(*j);
    }
    // Once the last object has left (a scene unloaded), Bullet starts afresh too: its broadphase
    // numbers proxies and orders pairs from its own history, so the next scene would otherwise
    // meet its contacts in another order and ride a little differently after a second load.
    if (impl_->world.getNumCollisionObjects() == 0) {
        impl_->broadphase.resetPool(&impl_->dispatcher);
        impl_->solver.reset();
    }
}

void PhysicsWorld::sceneUnloading(Engine&) {}

// ---- The step -----------------------------------------------------------------------------------

void PhysicsWorld::physicsStep(Engine&, float step) {
    Impl& m = *impl_;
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
        WheelRecord* record = m.record(wheel);
        if (!record || !m.castWheelRay(*record, from, to, m.owner.layers_.collidesWith(layer), &body, result, hit, body.mass))
            return false;
        ground.fraction = result.fraction;
        ground.point = from.lerp(to, result.fraction);
        ground.normal = result.normal;
        ground.collider = hit;
        const BodyRecord* gb = hit ? m.live(hit->attachedBody()) : nullptr;
        ground.body = (gb && !gb->body->isStaticObject()) ? gb->body.get() : nullptr;
        if (ground.body && !ground.body->isActive()) ground.body->activate(true);  // a wheel on it pushes it
        return true;
    };
    m.gatherBodyBoxes();
    for (RigidBody* b : m.bodies) {
        BodyRecord& r = *m.record(*b);
        if (r.body && r.appliedWheeled && !b->kinematic && m.inBulletWorld(*r.body))
            m.wheelModel.step(r, step, sub, gravity, cast);
    }

    m.applyDrag(step);
    m.keepFrozen();
    m.world.stepSimulation(step, 0);
    m.syncOut();
    m.collectEvents();
}

void PhysicsWorld::afterPhysicsStep(Engine&) { impl_->deliverEvents(); }

}  // namespace rideout
