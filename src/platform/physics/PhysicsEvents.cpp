// The pair filter, and the events of a step: contacts and trigger overlaps found in Bullet's
// manifolds after the step, delivered to the components once the step is over.
#include <algorithm>
#include <tuple>

#include "platform/core/SceneObject.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/PhysicsWorldImpl.hpp"
#include "platform/physics/RigidBody.hpp"

namespace rideout {

namespace {

constexpr float kTouchDistance = 0.01f;  // m: closer than this, two solids count as touching

struct ObjectInfo {
    RigidBody* body = nullptr;      // the body it is, or the body a trigger rides on
    const ColliderRecord* collider = nullptr;  // for a collider's own object
    bool trigger = false;
    bool solid = false;
    bool dynamic = false;
    std::uint32_t layers = 0;
};

}  // namespace

bool PhysicsWorld::Impl::pairAllowed(const btCollisionObject* a, const btCollisionObject* b) const {
    // Layers and riders are read from the records, which the refresh keeps current.
    auto infoOf = [this](const btCollisionObject* o) {
        ObjectInfo info;
        if (o->getUserIndex() == kBodyKind) {
            auto* k = static_cast<RigidBody*>(o->getUserPointer());
            info.body = k;
            info.solid = o->getCollisionShape()->getShapeType() == COMPOUND_SHAPE_PROXYTYPE;
            info.dynamic = !o->isStaticOrKinematicObject();
            if (const BodyRecord* r = record(*k)) info.layers = r->layerMask;
        } else if (o->getUserIndex() == kColliderKind) {
            const ColliderRecord* c = record(*static_cast<Collider*>(o->getUserPointer()));
            info.collider = c;
            info.solid = true;
            info.trigger = (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
            if (c) {
                info.layers = LayerTable::bit(std::clamp(c->builtLayer, 0, 31));
                info.body = c->body;
                const BodyRecord* br = c->body ? record(*c->body) : nullptr;
                info.dynamic = br && !br->appliedKinematic;
            }
        }
        return info;
    };
    const ObjectInfo ia = infoOf(a), ib = infoOf(b);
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

Collider* PhysicsWorld::Impl::colliderAt(const btCollisionObject* o, int index) const {
    if (o->getUserIndex() == kColliderKind) return static_cast<Collider*>(o->getUserPointer());
    if (o->getUserIndex() == kBodyKind) {
        const BodyRecord* b = record(*static_cast<const RigidBody*>(o->getUserPointer()));
        if (!b) return nullptr;
        if (index >= 0 && index < static_cast<int>(b->parts.size())) return b->parts[static_cast<std::size_t>(index)];
        if (b->parts.size() == 1) return b->parts[0];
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
            const ColliderRecord* ra = record(*a);
            const ColliderRecord* rb = record(*b);
            if (!ra || !rb) continue;
            const bool trig = ra->builtTrigger || rb->builtTrigger;
            const float d = p.getDistance();
            const bool swap = ra->id > rb->id;
            Touch t{swap ? Key{rb->id, ra->id} : Key{ra->id, rb->id}, swap ? b : a, swap ? a : b, trig,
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

void PhysicsWorld::Impl::forget(std::uint64_t id) {
    auto drop = [&](std::vector<Key>& keys) {
        keys.erase(std::remove_if(keys.begin(), keys.end(), [&](const Key& k) { return k.first == id || k.second == id; }),
                   keys.end());
    };
    drop(touching);
    drop(overlapping);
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

}  // namespace rideout
