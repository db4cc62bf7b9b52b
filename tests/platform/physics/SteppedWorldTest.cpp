// The world's step walks only what can take part: static plain objects are left out of Bullet's
// walks over every object and a body that has not moved is not predicted again. Everything Bullet
// keeps on its objects, contacts and pairs must come out bit for bit as Bullet's own world makes
// them, step after step, while bodies fall asleep, are woken, come and go.
#include <gtest/gtest.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/physics/PhysicsWorldImpl.hpp"

namespace rideout::testing {
namespace {

template <typename T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// One Bullet world with what it needs around it.
template <typename World>
struct Rig {
    Rig() {
        world.setForceUpdateAllAabbs(false);
        world.setGravity(btVector3(0, -9.81f, 0));
    }
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    World world{&dispatcher, &broadphase, &solver, &config};
};

// The same objects, calls and steps given to Bullet's world and to ours.
class Twin {
public:
    enum class Kind { Static, Trigger, RidingTrigger, Dynamic, Kinematic };

    ~Twin() {
        for (auto& [a, b] : hinges) {
            bullet.world.removeConstraint(a.get());
            ours.world.removeConstraint(b.get());
        }
        for (std::size_t i = 0; i < objects.size(); ++i)
            if (objects[i].first) remove(i);
    }

    std::size_t add(Kind kind, const btCollisionShape& shape, const btVector3& at, float mass = 1.0f) {
        const std::size_t id = objects.size();
        objects.emplace_back(make(kind, shape, at, mass), make(kind, shape, at, mass));
        ids[objects.back().first.get()] = ids[objects.back().second.get()] = static_cast<int>(id);
        insert(id, kind);
        return id;
    }
    void remove(std::size_t id) {
        for (auto* o : {objects[id].first.get(), objects[id].second.get()}) {
            btDiscreteDynamicsWorld& w = o == objects[id].first.get() ? static_cast<btDiscreteDynamicsWorld&>(bullet.world)
                                                                         : ours.world;
            if (btRigidBody* b = btRigidBody::upcast(o)) w.removeRigidBody(b);
            else w.removeCollisionObject(o);
        }
        objects[id] = {};
    }
    /// Calls `act` on both copies of an object.
    void both(std::size_t id, const std::function<void(btCollisionObject&)>& act) {
        act(*objects[id].first);
        act(*objects[id].second);
    }
    void bothBodies(std::size_t id, const std::function<void(btRigidBody&)>& act) {
        both(id, [&](btCollisionObject& o) { act(*btRigidBody::upcast(&o)); });
    }
    /// Takes a body out and puts it back kinematic or dynamic, as the physics world does.
    void setKinematic(std::size_t id, bool kinematic, float mass) {
        for (int side = 0; side < 2; ++side) {
            btRigidBody& b = *btRigidBody::upcast(side == 0 ? objects[id].first.get() : objects[id].second.get());
            btDiscreteDynamicsWorld& w = side == 0 ? static_cast<btDiscreteDynamicsWorld&>(bullet.world) : ours.world;
            w.removeRigidBody(&b);
            btVector3 inertia(0, 0, 0);
            if (!kinematic) b.getCollisionShape()->calculateLocalInertia(mass, inertia);
            b.setCollisionFlags(kinematic ? b.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT
                                          : b.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            b.setMassProps(kinematic ? 0.0f : mass, inertia);
            b.updateInertiaTensor();
            w.addRigidBody(&b);
            b.forceActivationState(kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
        }
    }
    void hinge(std::size_t a, std::size_t b, const btVector3& pivotA, const btVector3& pivotB, const btVector3& axis) {
        auto make = [&](btCollisionObject& oa, btCollisionObject& ob) {
            return std::make_unique<btHingeConstraint>(*btRigidBody::upcast(&oa), *btRigidBody::upcast(&ob), pivotA, pivotB, axis, axis);
        };
        hinges.emplace_back(make(*objects[a].first, *objects[b].first), make(*objects[a].second, *objects[b].second));
        bullet.world.addConstraint(hinges.back().first.get(), true);
        ours.world.addConstraint(hinges.back().second.get(), true);
    }
    /// Poses a trigger riding a body and sets its box, as the physics world does between steps:
    /// Bullet's world sets it again in its box update, ours leaves it as set.
    void poseRider(std::size_t id, const btTransform& pose) {
        objects[id].first->setWorldTransform(pose);
        bullet.world.updateSingleAabb(objects[id].first.get());
        objects[id].second->setWorldTransform(pose);
        ours.world.updateRiderBox(objects[id].second.get());
    }
    bool sleeping(std::size_t id) const { return objects[id].first->getActivationState() == ISLAND_SLEEPING; }

    void step() {
        bullet.world.stepSimulation(1.0f / 50.0f, 0);
        ours.world.stepSimulation(1.0f / 50.0f, 0);
    }

    /// Both worlds hold the same objects in the same order in the same state, the same contacts
    /// and the same pairs.
    ::testing::AssertionResult same() const {
        const btCollisionObjectArray& a = bullet.world.getCollisionObjectArray();
        const btCollisionObjectArray& b = ours.world.getCollisionObjectArray();
        if (a.size() != b.size()) return ::testing::AssertionFailure() << a.size() << " objects and " << b.size();
        for (int i = 0; i < a.size(); ++i) {
            std::string what = differs(*a[i], *b[i]);
            if (!what.empty()) return ::testing::AssertionFailure() << "object " << id(a[i]) << ": " << what;
        }
        const btDispatcher& da = bullet.dispatcher;
        const btDispatcher& db = ours.dispatcher;
        if (da.getNumManifolds() != db.getNumManifolds())
            return ::testing::AssertionFailure() << da.getNumManifolds() << " manifolds and " << db.getNumManifolds();
        for (int i = 0; i < da.getNumManifolds(); ++i) {
            const btPersistentManifold& ma = *const_cast<btDispatcher&>(da).getManifoldByIndexInternal(i);
            const btPersistentManifold& mb = *const_cast<btDispatcher&>(db).getManifoldByIndexInternal(i);
            if (id(ma.getBody0()) != id(mb.getBody0()) || id(ma.getBody1()) != id(mb.getBody1()) ||
                ma.getNumContacts() != mb.getNumContacts())
                return ::testing::AssertionFailure() << "manifold " << i << " is between other objects or has other contacts";
            for (int c = 0; c < ma.getNumContacts(); ++c) {
                const btManifoldPoint& pa = ma.getContactPoint(c);
                const btManifoldPoint& pb = mb.getContactPoint(c);
                if (!sameBits(pa.m_positionWorldOnB, pb.m_positionWorldOnB) || !sameBits(pa.m_normalWorldOnB, pb.m_normalWorldOnB) ||
                    !sameBits(pa.m_distance1, pb.m_distance1) || !sameBits(pa.m_appliedImpulse, pb.m_appliedImpulse) ||
                    pa.getLifeTime() != pb.getLifeTime())
                    return ::testing::AssertionFailure() << "manifold " << i << ", contact " << c << " differs";
            }
        }
        const btBroadphasePairArray& pa = const_cast<btDbvtBroadphase&>(bullet.broadphase).getOverlappingPairCache()->getOverlappingPairArray();
        const btBroadphasePairArray& pb = const_cast<btDbvtBroadphase&>(ours.broadphase).getOverlappingPairCache()->getOverlappingPairArray();
        if (pa.size() != pb.size()) return ::testing::AssertionFailure() << pa.size() << " pairs and " << pb.size();
        for (int i = 0; i < pa.size(); ++i) {
            auto of = [this](const btBroadphaseProxy* p) { return id(static_cast<const btCollisionObject*>(p->m_clientObject)); };
            if (of(pa[i].m_pProxy0) != of(pb[i].m_pProxy0) || of(pa[i].m_pProxy1) != of(pb[i].m_pProxy1))
                return ::testing::AssertionFailure() << "pair " << i << " differs";
        }
        return ::testing::AssertionSuccess();
    }

    Rig<btDiscreteDynamicsWorld> bullet;
    Rig<SteppedWorld> ours;

private:
    static std::unique_ptr<btCollisionObject> make(Kind kind, const btCollisionShape& shape, const btVector3& at, float mass) {
        auto* s = const_cast<btCollisionShape*>(&shape);
        std::unique_ptr<btCollisionObject> o;
        if (kind == Kind::Dynamic || kind == Kind::Kinematic) {
            btVector3 inertia(0, 0, 0);
            if (kind == Kind::Dynamic) s->calculateLocalInertia(mass, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(kind == Kind::Dynamic ? mass : 0.0f, nullptr, s, inertia);
            info.m_startWorldTransform.setOrigin(at);
            auto body = std::make_unique<btRigidBody>(info);
            body->setSleepingThresholds(0.3f, 0.3f);
            body->setUserIndex(kBodyKind);
            if (kind == Kind::Kinematic) body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            o = std::move(body);
        } else {
            o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(s);
            o->setUserIndex(kColliderKind);
            o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
            int flags = kind == Kind::RidingTrigger ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
            if (kind != Kind::Static) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            o->setCollisionFlags(flags);
        }
        return o;
    }
    void insert(std::size_t id, Kind kind) {
        for (int side = 0; side < 2; ++side) {
            btCollisionObject& o = side == 0 ? *objects[id].first : *objects[id].second;
            btDiscreteDynamicsWorld& w = side == 0 ? static_cast<btDiscreteDynamicsWorld&>(bullet.world) : ours.world;
            if (btRigidBody* b = btRigidBody::upcast(&o)) {
                w.addRigidBody(b);
                if (kind == Kind::Kinematic) b->setActivationState(DISABLE_DEACTIVATION);
            } else {
                o.setActivationState(kind == Kind::RidingTrigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
                w.addCollisionObject(&o);
            }
        }
    }
    int id(const btCollisionObject* o) const { return ids.at(o); }
    std::string differs(const btCollisionObject& a, const btCollisionObject& b) const {
        if (id(&a) != id(&b)) return "another object in its place";
        if (!sameBits(a.getWorldTransform(), b.getWorldTransform())) return "pose";
        if (!sameBits(a.getInterpolationWorldTransform(), b.getInterpolationWorldTransform())) return "predicted pose";
        if (!sameBits(a.getInterpolationLinearVelocity(), b.getInterpolationLinearVelocity()) ||
            !sameBits(a.getInterpolationAngularVelocity(), b.getInterpolationAngularVelocity()))
            return "predicted velocity";
        if (a.getActivationState() != b.getActivationState()) return "activation state";
        if (!sameBits(a.getDeactivationTime(), b.getDeactivationTime())) return "time at rest";
        if (a.getIslandTag() != b.getIslandTag()) return "island";
        if (a.getCompanionId() != b.getCompanionId()) return "solver place";
        if (!sameBits(a.getHitFraction(), b.getHitFraction())) return "hit fraction";
        if (!sameBits(a.getBroadphaseHandle()->m_aabbMin, b.getBroadphaseHandle()->m_aabbMin) ||
            !sameBits(a.getBroadphaseHandle()->m_aabbMax, b.getBroadphaseHandle()->m_aabbMax))
            return "box";
        const btRigidBody* ra = btRigidBody::upcast(&a);
        const btRigidBody* rb = btRigidBody::upcast(&b);
        if (ra) {
            if (!sameBits(ra->getLinearVelocity(), rb->getLinearVelocity()) || !sameBits(ra->getAngularVelocity(), rb->getAngularVelocity()))
                return "velocity";
            if (!sameBits(ra->getTotalForce(), rb->getTotalForce()) || !sameBits(ra->getTotalTorque(), rb->getTotalTorque()))
                return "force";
        }
        return {};
    }

    std::vector<std::pair<std::unique_ptr<btCollisionObject>, std::unique_ptr<btCollisionObject>>> objects;
    std::vector<std::pair<std::unique_ptr<btHingeConstraint>, std::unique_ptr<btHingeConstraint>>> hinges;
    std::unordered_map<const btCollisionObject*, int> ids;  // an object's number, the same in both worlds
};

btTransform at(const btVector3& p, float yaw = 0.0f) { return btTransform(btQuaternion(btVector3(0, 1, 0), yaw), p); }

TEST(SteppedWorld, StepsBodiesContactsAndIslandsAsBulletsWorldDoes) {
    Twin twin;
    btBoxShape ground(btVector3(60, 0.5f, 60));
    btBoxShape crate(btVector3(0.5f, 0.5f, 0.5f));
    btBoxShape plank(btVector3(1.0f, 0.1f, 0.3f));
    btSphereShape ball(0.4f);
    btCapsuleShape post(0.3f, 1.2f);
    btBoxShape zone(btVector3(2, 2, 2));

    twin.add(Twin::Kind::Static, ground, btVector3(0, -0.5f, 0));
    // Triggers and walls all over the yard, as waypoints and kerbs are on a track.
    for (int i = 0; i < 40; ++i) {
        const btVector3 p(-50.0f + 2.5f * static_cast<float>(i), 1.0f, (i % 2 == 0) ? 12.0f : -12.0f);
        twin.add(i % 4 == 0 ? Twin::Kind::Static : Twin::Kind::Trigger, i % 4 == 0 ? static_cast<btCollisionShape&>(crate) : zone, p);
    }
    // Crates in a row and in a stack, a capsule lying down, a damped plank on top.
    std::vector<std::size_t> props;
    for (int i = 0; i < 6; ++i) props.push_back(twin.add(Twin::Kind::Dynamic, crate, btVector3(2.0f * static_cast<float>(i), 0.5f, 0), 20.0f));
    for (int i = 0; i < 3; ++i) props.push_back(twin.add(Twin::Kind::Dynamic, crate, btVector3(-6.0f, 0.5f + 1.0f * static_cast<float>(i), 0), 10.0f));
    const std::size_t capsule = twin.add(Twin::Kind::Dynamic, post, btVector3(-10, 0.3f, 3), 8.0f);
    twin.bothBodies(capsule, [](btRigidBody& b) { b.setWorldTransform(btTransform(btQuaternion(btVector3(0, 0, 1), SIMD_HALF_PI), btVector3(-10, 0.3f, 3))); });
    const std::size_t damped = twin.add(Twin::Kind::Dynamic, plank, btVector3(-6.0f, 3.2f, 0), 4.0f);
    twin.bothBodies(damped, [](btRigidBody& b) { b.setDamping(0.3f, 0.4f); });
    // Two boards joined by a hinge: one island for the solver.
    const std::size_t board = twin.add(Twin::Kind::Dynamic, plank, btVector3(10, 2, -4), 3.0f);
    const std::size_t leaf = twin.add(Twin::Kind::Dynamic, plank, btVector3(12, 2, -4), 3.0f);
    twin.hinge(board, leaf, btVector3(1, 0, 0), btVector3(-1, 0, 0), btVector3(0, 0, 1));
    // And two held a metre apart by one: joined by the hinge only, their boxes never meet.
    const std::size_t arm = twin.add(Twin::Kind::Dynamic, plank, btVector3(20, 2, -4), 3.0f);
    const std::size_t hand = twin.add(Twin::Kind::Dynamic, plank, btVector3(23, 2, -4), 3.0f);
    twin.hinge(arm, hand, btVector3(1.5f, 0, 0), btVector3(-1.5f, 0, 0), btVector3(0, 0, 1));
    // A kinematic sweeper and a trigger riding it.
    const std::size_t sweeper = twin.add(Twin::Kind::Kinematic, crate, btVector3(-30, 0.5f, 6));
    const std::size_t rider = twin.add(Twin::Kind::RidingTrigger, zone, btVector3(-30, 1.5f, 6));
    std::size_t thrown = 0;
    ASSERT_TRUE(twin.same()) << "as placed";

    for (int step = 1; step <= 700; ++step) {
        // The sweeper crosses the yard along z = 6 and comes back through the row of crates.
        const float x = step < 350 ? -30.0f + 0.2f * static_cast<float>(step) : 40.0f - 0.2f * static_cast<float>(step - 350);
        const float z = step < 350 ? 6.0f : 0.0f;
        twin.bothBodies(sweeper, [&](btRigidBody& b) { b.setWorldTransform(at(btVector3(x, 0.5f, z), 0.01f * static_cast<float>(step))); });
        // The rider follows the sweeper: every other step with its box set at once, as the physics
        // world poses its riding triggers, else left to the box update before the step.
        if (step % 2 == 0) twin.poseRider(rider, at(btVector3(x, 1.5f, z)));
        else twin.both(rider, [&](btCollisionObject& o) { o.setWorldTransform(at(btVector3(x, 1.5f, z))); });
        if (step == 200) {
            EXPECT_TRUE(twin.sleeping(props[0]) && twin.sleeping(props[8]) && twin.sleeping(capsule)) << "the yard is asleep";
            // A ball thrown into the stack wakes it through a contact.
            thrown = twin.add(Twin::Kind::Dynamic, ball, btVector3(-12, 1.5f, 0), 5.0f);
            twin.bothBodies(thrown, [](btRigidBody& b) { b.setLinearVelocity(btVector3(14, 0, 0)); });
        }
        if (step == 260) {
            EXPECT_FALSE(twin.sleeping(props[7])) << "the ball woke the stack";
            twin.bothBodies(props[2], [](btRigidBody& b) {  // a sleeping crate teleported
                b.activate(true);
                b.setWorldTransform(at(btVector3(4, 2.5f, 2), 0.4f));
            });
        }
        if (step == 300) twin.setKinematic(props[1], true, 20.0f);   // asleep, taken over
        if (step == 330) twin.setKinematic(props[1], false, 20.0f);  // and let go
        if (step == 380) {  // one goes, another comes
            twin.remove(props[4]);
            props[4] = twin.add(Twin::Kind::Dynamic, crate, btVector3(8, 3, 1), 20.0f);
            twin.add(Twin::Kind::Static, crate, btVector3(20, 0.5f, -8));
            twin.add(Twin::Kind::Trigger, zone, btVector3(-20, 1, -8));
        }
        if (step == 420) twin.bothBodies(props[5], [](btRigidBody& b) {  // a push on a sleeping crate
            b.activate(true);
            b.applyCentralImpulse(btVector3(0, 60, 30));
        });
        if (step == 450) {
            EXPECT_TRUE(twin.sleeping(arm) && twin.sleeping(hand)) << "the far pair is asleep";
            // One of each pair woken: its partner, still asleep, is joined to it by the hinge alone.
            for (std::size_t woken : {board, arm})
                twin.bothBodies(woken, [](btRigidBody& b) { b.activate(true); b.setAngularVelocity(btVector3(0, 0, 3)); });
        }
        twin.step();
        ASSERT_TRUE(twin.same()) << "step " << step;
    }
}

}  // namespace
}  // namespace rideout::testing
