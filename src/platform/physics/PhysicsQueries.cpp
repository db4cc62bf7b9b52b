// Queries on the world as of the last step: the ray cast (also the wheels' ground probe) and the
// sphere overlap, exact against each shape (ShapeQueries) among the broadphase's candidates.
#include <algorithm>
#include <functional>

#include "platform/physics/Collider.hpp"
#include "platform/physics/PhysicsWorldImpl.hpp"
#include "platform/physics/RigidBody.hpp"

namespace rideout {

namespace {

constexpr float kMaxRayLength = 1.0e5f;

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
            const auto* k = static_cast<const RigidBody*>(o.getUserPointer());
            const BodyRecord* b = record(*k);
            if (k == skipBody || !b || !b->solid) return;
            if (!k->kinematic && k->mass < lighterPassed) return;
            const auto* compound = static_cast<const btCompoundShape*>(o.getCollisionShape());
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                if (i >= static_cast<int>(b->parts.size())) break;
                Collider* c = b->parts[static_cast<std::size_t>(i)];
                if (!(mask & LayerTable::bit(std::clamp(record(*c)->builtLayer, 0, 31)))) continue;
                const btTransform place = o.getWorldTransform() * compound->getChildTransform(i);
                if (ShapeQueries::ray(*compound->getChildShape(i), place, from, to, insideHits, result)) {
                    hit = true;
                    hitCollider = c;
                }
            }
        } else if (o.getUserIndex() == kColliderKind) {
            auto* c = static_cast<Collider*>(o.getUserPointer());
            const ColliderRecord* r = record(*c);
            if (!r || r->builtTrigger || (skipBody && r->body == skipBody)) return;
            if (!(mask & LayerTable::bit(std::clamp(r->builtLayer, 0, 31)))) return;
            if (ShapeQueries::ray(*o.getCollisionShape(), o.getWorldTransform(), from, to, insideHits, result)) {
                hit = true;
                hitCollider = c;
            }
        }
    };
    const_cast<btDbvtBroadphase&>(broadphase).rayTest(from, to, candidates);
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
