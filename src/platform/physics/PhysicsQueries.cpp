// Queries on the world as of the last step: the ray cast (also the wheels' ground probe) and the
// sphere overlap, exact against each shape (ShapeQueries) among the broadphase's candidates.
#include <algorithm>
#include <functional>
#include <vector>

#include "platform/physics/Collider.hpp"
#include "platform/physics/PhysicsWorldImpl.hpp"
#include "platform/physics/RigidBody.hpp"

namespace rideout {

namespace {

constexpr float kMaxRayLength = 1.0e5f;

// The broadphase's ray walk, done here: the same leaves in the same order as
// btDbvtBroadphase::rayTest (the moving set, then the fixed one; each depth first, the second child
// first), with one addition: a node whose box lies clear of the ray's own box is passed over before
// the slab test. Such a node holds nothing the ray can touch, so the candidates that can be hit, and
// their order (which settles ties), are Bullet's; the walk costs a third of Bullet's, which also
// makes and frees its stack on every call.
class RayWalk {
public:
    RayWalk(const btVector3& from, const btVector3& to) : from_(from) {
        btVector3 dir = to - from;
        const float length = dir.length();
        dir = length > 0 ? dir / length : btVector3(1, 0, 0);
        for (int i = 0; i < 3; ++i) {
            inverse_[i] = dir[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir[i];
            signs_[i] = inverse_[i] < 0.0f;
        }
        lambdaMax_ = length;
        low_ = from;
        low_.setMin(to);
        high_ = from;
        high_.setMax(to);
    }

    template <typename Visit>
    void walk(const btDbvtBroadphase& broadphase, Visit&& visit) {
        for (const btDbvt& set : broadphase.m_sets) {
            if (!set.m_root) continue;
            stack().clear();
            stack().push_back(set.m_root);
            while (!stack().empty()) {
                const btDbvtNode* node = stack().back();
                stack().pop_back();
                const btVector3& mins = node->volume.Mins();
                const btVector3& maxs = node->volume.Maxs();
                if (maxs.x() < low_.x() || maxs.y() < low_.y() || maxs.z() < low_.z() || mins.x() > high_.x() ||
                    mins.y() > high_.y() || mins.z() > high_.z())
                    continue;
                const btVector3 bounds[2] = {mins, maxs};
                btScalar tmin = 1.0f, lambdaMin = 0.0f;
                if (!btRayAabb2(from_, inverse_, signs_, bounds, tmin, lambdaMin, lambdaMax_)) continue;
                if (node->isinternal()) {
                    stack().push_back(node->childs[0]);
                    stack().push_back(node->childs[1]);
                } else {
                    visit(*static_cast<const btCollisionObject*>(static_cast<const btBroadphaseProxy*>(node->data)->m_clientObject));
                }
            }
        }
    }

private:
    static std::vector<const btDbvtNode*>& stack() {
        static thread_local std::vector<const btDbvtNode*> nodes;
        return nodes;
    }

    btVector3 from_, inverse_, low_, high_;
    unsigned int signs_[3];
    btScalar lambdaMax_;
};

struct BoxCandidates : btBroadphaseAabbCallback {
    std::function<void(const btCollisionObject&)> visit;
    bool process(const btBroadphaseProxy* proxy) override {
        visit(*static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

// The test of one candidate of a ray: what the ray may hit on it and the exact shape test, keeping
// the nearest hit. `World` is the world's insides.
template <typename World>
struct RayTest {
    const World& m;
    const btVector3& from;
    const btVector3& to;
    std::uint32_t mask;
    bool insideHits;
    const RigidBody* skipBody;
    float lighterPassed;
    ShapeQueries::RayResult& result;
    Collider*& hitCollider;
    bool hit = false;

    void operator()(const btCollisionObject& o) {
        if (o.getUserIndex() == kBodyKind) {
            const auto* k = static_cast<const RigidBody*>(o.getUserPointer());
            const BodyRecord* b = m.record(*k);
            if (k == skipBody || !b || !b->solid) return;
            if (!k->kinematic && k->mass < lighterPassed) return;
            const auto* compound = static_cast<const btCompoundShape*>(o.getCollisionShape());
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                if (i >= static_cast<int>(b->parts.size())) break;
                Collider* c = b->parts[static_cast<std::size_t>(i)];
                if (!(mask & LayerTable::bit(std::clamp(m.record(*c)->builtLayer, 0, 31)))) continue;
                const btTransform place = o.getWorldTransform() * compound->getChildTransform(i);
                if (ShapeQueries::ray(*compound->getChildShape(i), place, from, to, insideHits, result)) {
                    hit = true;
                    hitCollider = c;
                }
            }
        } else if (o.getUserIndex() == kColliderKind) {
            auto* c = static_cast<Collider*>(o.getUserPointer());
            const ColliderRecord* r = m.record(*c);
            if (!r || r->builtTrigger || (skipBody && r->body == skipBody)) return;
            if (!(mask & LayerTable::bit(std::clamp(r->builtLayer, 0, 31)))) return;
            if (useLeaves ? ShapeQueries::rayMesh(static_cast<const btBvhTriangleMeshShape&>(*o.getCollisionShape()), leaves,
                                                  leavesEnd, o.getWorldTransform(), from, to, result)
                       : ShapeQueries::ray(*o.getCollisionShape(), o.getWorldTransform(), from, to, insideHits, result)) {
                hit = true;
                hitCollider = c;
            }
        }
    }
    // A static triangle mesh's leaves near the ray (`ShapeQueries::meshLeaves`), for the next call.
    bool useLeaves = false;
    const ShapeQueries::MeshLeaf* leaves = nullptr;
    const ShapeQueries::MeshLeaf* leavesEnd = nullptr;
};

bool boxesMeet(const btVector3& lowA, const btVector3& highA, const btVector3& lowB, const btVector3& highB) {
    return !(highA.x() < lowB.x() || highA.y() < lowB.y() || highA.z() < lowB.z() || lowA.x() > highB.x() ||
             lowA.y() > highB.y() || lowA.z() > highB.z());
}

// How far round a wheel's probe its static colliders are gathered: the probe moves this far
// before they are gathered again.
const btVector3 kGroundReach(1.5f, 1.0f, 1.5f);

struct StaticGather : btBroadphaseAabbCallback {
    std::vector<StaticNear>* out = nullptr;
    bool process(const btBroadphaseProxy* proxy) override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // Static colliders only: a trigger riding a body moves every step, and no ray hits a trigger.
        if (o->getUserIndex() == kColliderKind && o->isStaticObject() && !o->isKinematicObject())
            out->push_back({proxy->m_aabbMin, proxy->m_aabbMax, o});
        return true;
    }
};

}  // namespace

bool PhysicsWorld::Impl::castRay(const btVector3& from, const btVector3& to, std::uint32_t mask, bool insideHits,
                                 const RigidBody* skipBody, ShapeQueries::RayResult& result,
                                 Collider*& hitCollider, float lighterPassed) const {
    RayTest<Impl> test{*this, from, to, mask, insideHits, skipBody, lighterPassed, result, hitCollider};
    RayWalk(from, to).walk(broadphase, [&test](const btCollisionObject& o) { test(o); });
    return test.hit;
}

void PhysicsWorld::Impl::gatherBodyBoxes() {
    // By their low x, so a probe looks only at the boxes starting within the widest box's width of
    // it; two boxes starting at the same x by their place in Bullet's array, so no two are tied and
    // there is one sorted order, whichever sort finds it.
    auto before = [](const StaticNear& x, const StaticNear& y) {
        return x.low.x() < y.low.x() ||
               (x.low.x() == y.low.x() && x.object->getWorldArrayIndex() < y.object->getWorldArrayIndex());
    };
    // Each body's box goes where the last step's order put it, while the same bodies come in the
    // same order; an insertion from that order then sorts them, most already in place.
    bool sameBodies = true;
    std::size_t gathered = 0;
    bodyBoxesWidest = 0.0f;
    for (const BodyRecord* r : stepBodies)
        if (r && r->solid)
            if (const btBroadphaseProxy* proxy = r->body->getBroadphaseHandle()) {
                if (sameBodies && gathered < bodyBoxPlace.size()) {
                    StaticNear& box = bodyBoxes[bodyBoxPlace[gathered]];
                    sameBodies = box.object == r->body.get();
                    box.low = proxy->m_aabbMin;
                    box.high = proxy->m_aabbMax;
                } else {
                    sameBodies = false;
                }
                ++gathered;
                bodyBoxesWidest = std::max(bodyBoxesWidest, proxy->m_aabbMax.x() - proxy->m_aabbMin.x());
            }
    if (sameBodies && gathered == bodyBoxPlace.size()) {
        for (std::size_t i = 1; i < bodyBoxes.size(); ++i) {
            if (!before(bodyBoxes[i], bodyBoxes[i - 1])) continue;
            const StaticNear moving = bodyBoxes[i];
            const std::uint32_t from = bodyBoxFrom[i];
            std::size_t j = i;
            for (; j > 0 && before(moving, bodyBoxes[j - 1]); --j) {
                bodyBoxes[j] = bodyBoxes[j - 1];
                bodyBoxFrom[j] = bodyBoxFrom[j - 1];
                bodyBoxPlace[bodyBoxFrom[j]] = static_cast<std::uint32_t>(j);
            }
            bodyBoxes[j] = moving;
            bodyBoxFrom[j] = from;
            bodyBoxPlace[from] = static_cast<std::uint32_t>(j);
        }
        return;
    }
    // Other bodies than at the last step: gathered again and sorted.
    bodyBoxesGathered.clear();
    for (const BodyRecord* r : stepBodies)
        if (r && r->solid)
            if (const btBroadphaseProxy* proxy = r->body->getBroadphaseHandle())
                bodyBoxesGathered.push_back({proxy->m_aabbMin, proxy->m_aabbMax, r->body.get()});
    bodyBoxFrom.resize(bodyBoxesGathered.size());
    for (std::size_t i = 0; i < bodyBoxFrom.size(); ++i) bodyBoxFrom[i] = static_cast<std::uint32_t>(i);
    std::sort(bodyBoxFrom.begin(), bodyBoxFrom.end(), [&](std::uint32_t x, std::uint32_t y) {
        return before(bodyBoxesGathered[x], bodyBoxesGathered[y]);
    });
    bodyBoxes.resize(bodyBoxesGathered.size());
    bodyBoxPlace.resize(bodyBoxesGathered.size());
    for (std::size_t i = 0; i < bodyBoxes.size(); ++i) {
        bodyBoxes[i] = bodyBoxesGathered[bodyBoxFrom[i]];
        bodyBoxPlace[bodyBoxFrom[i]] = static_cast<std::uint32_t>(i);
    }
}

bool PhysicsWorld::Impl::castWheelRay(WheelRecord& wheel, const btVector3& from, const btVector3& to,
                                      std::uint32_t mask, const RigidBody* skipBody,
                                      ShapeQueries::RayResult& result, Collider*& hitCollider, float lighterPassed) {
    btVector3 low = from, high = from;
    low.setMin(to);
    high.setMax(to);
    if (wheel.groundRevision != colliderRevision ||
        !(low.x() >= wheel.groundLow.x() && low.y() >= wheel.groundLow.y() && low.z() >= wheel.groundLow.z() &&
          high.x() <= wheel.groundHigh.x() && high.y() <= wheel.groundHigh.y() && high.z() <= wheel.groundHigh.z())) {
        wheel.groundLow = low - kGroundReach;
        wheel.groundHigh = high + kGroundReach;
        wheel.groundRevision = colliderRevision;
        wheel.groundStatics.clear();
        wheel.groundLeaves.clear();
        StaticGather gather;
        gather.out = &wheel.groundStatics;
        broadphase.aabbTest(wheel.groundLow, wheel.groundHigh, gather);
        // A triangle mesh keeps its leaves near the probe, so the probe tests those instead of
        // walking the whole mesh's tree.
        for (StaticNear& s : wheel.groundStatics) {
            const btCollisionShape* shape = s.object->getCollisionShape();
            if (shape->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) continue;
            const btTransform& place = s.object->getWorldTransform();
            const btVector3 centre = place.invXform((wheel.groundLow + wheel.groundHigh) * 0.5f);
            const btVector3 half = place.getBasis().absolute().transpose() * ((wheel.groundHigh - wheel.groundLow) * 0.5f);
            s.firstLeaf = static_cast<std::uint32_t>(wheel.groundLeaves.size());
            s.meshLeaves = ShapeQueries::meshLeaves(static_cast<const btBvhTriangleMeshShape&>(*shape), centre - half,
                                                    centre + half, wheel.groundLeaves);
            s.leafCount = static_cast<std::uint32_t>(wheel.groundLeaves.size()) - s.firstLeaf;
        }
    }
    RayTest<Impl> test{*this, from, to, mask, true, skipBody, lighterPassed, result, hitCollider};
    for (const StaticNear& s : wheel.groundStatics)
        if (boxesMeet(s.low, s.high, low, high)) {
            test.useLeaves = s.meshLeaves;
            if (s.meshLeaves) {
                test.leaves = wheel.groundLeaves.data() + s.firstLeaf;
                test.leavesEnd = test.leaves + s.leafCount;
            }
            test(*s.object);
            test.useLeaves = false;
        }
    // Boxes that reach the probe start no farther left of it than the widest box is wide.
    auto first = std::lower_bound(bodyBoxes.begin(), bodyBoxes.end(), low.x() - bodyBoxesWidest,
                                  [](const StaticNear& b, float x) { return b.low.x() < x; });
    for (auto it = first; it != bodyBoxes.end() && it->low.x() <= high.x(); ++it)
        if (boxesMeet(it->low, it->high, low, high)) test(*it->object);
    return test.hit;
}

std::uint64_t PhysicsWorld::colliderRevision() const {
    Impl& m = *impl_;
    if (m.structureDirty) m.refresh();
    return m.colliderRevision;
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
            const BodyRecord* b = m.record(*static_cast<const RigidBody*>(o.getUserPointer()));
            if (!b || !b->solid) return;
            const auto* compound = static_cast<const btCompoundShape*>(o.getCollisionShape());
            for (int i = 0; i < compound->getNumChildShapes() && i < static_cast<int>(b->parts.size()); ++i) {
                Collider* part = b->parts[static_cast<std::size_t>(i)];
                if (!(mask & LayerTable::bit(std::clamp(m.record(*part)->builtLayer, 0, 31)))) continue;
                const btTransform place = o.getWorldTransform() * compound->getChildTransform(i);
                if (ShapeQueries::sphereTouches(*compound->getChildShape(i), place, c, radius)) out.push_back(part);
            }
        } else if (o.getUserIndex() == kColliderKind) {
            auto* col = static_cast<Collider*>(o.getUserPointer());
            const ColliderRecord* r = m.record(*col);
            if (!r || !(mask & LayerTable::bit(std::clamp(r->builtLayer, 0, 31)))) return;
            if (ShapeQueries::sphereTouches(*o.getCollisionShape(), o.getWorldTransform(), c, radius)) out.push_back(col);
        }
    };
    const btVector3 e(radius, radius, radius);
    m.broadphase.aabbTest(c - e, c + e, candidates);
    std::sort(out.begin(), out.end(), [&m](const Collider* a, const Collider* b) { return m.record(*a)->id < m.record(*b)->id; });
}

}  // namespace rideout
