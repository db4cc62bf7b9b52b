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

namespace {

// One side of a manifold: the collider of each of its points (a body's points name their compound
// child, with a body of one part that part; any other object is its own collider) and its record,
// looked up once for the points that share it. `World` is the world's insides.
template <typename World>
class ManifoldSide {
public:
    ManifoldSide(const World& world, const btCollisionObject* o) : world_(world) {
        if (o->getUserIndex() == kColliderKind) only_ = static_cast<Collider*>(o->getUserPointer());
        else if (o->getUserIndex() == kBodyKind) body_ = world.record(*static_cast<const RigidBody*>(o->getUserPointer()));
    }

    /// The collider of a point with this side's child index, and its record.
    Collider* at(int index, const ColliderRecord*& record) {
        Collider* c = only_;
        if (body_) {
            if (index >= 0 && index < static_cast<int>(body_->parts.size())) c = body_->parts[static_cast<std::size_t>(index)];
            else if (body_->parts.size() == 1) c = body_->parts[0];
        }
        if (c != last_) {
            last_ = c;
            lastRecord_ = c ? world_.record(*c) : nullptr;
        }
        record = lastRecord_;
        return c;
    }

private:
    const World& world_;
    Collider* only_ = nullptr;
    const BodyRecord* body_ = nullptr;
    Collider* last_ = nullptr;
    const ColliderRecord* lastRecord_ = nullptr;
};

}  // namespace

void PhysicsWorld::Impl::collectEvents() {
    scratch.clear();
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* pm = dispatcher.getManifoldByIndexInternal(i);
        const int points = pm->getNumContacts();
        if (points == 0) continue;
        ManifoldSide<Impl> side0(*this, pm->getBody0()), side1(*this, pm->getBody1());
        for (int k = 0; k < points; ++k) {
            const btManifoldPoint& p = pm->getContactPoint(k);
            const ColliderRecord* ra = nullptr;
            const ColliderRecord* rb = nullptr;
            Collider* a = side0.at(p.m_index0, ra);
            Collider* b = side1.at(p.m_index1, rb);
            if (!a || !b || a == b) continue;
            if (!ra || !rb) continue;
            const bool trig = ra->builtTrigger || rb->builtTrigger;
            const float d = p.getDistance();
            const bool swap = ra->id > rb->id;
            Touch& t = scratch.emplace_back();
            t.key = swap ? Key{rb->id, ra->id} : Key{ra->id, rb->id};
            t.first = swap ? b : a;
            t.second = swap ? a : b;
            t.trigger = trig;
            t.now = trig ? d < 0.0f : d <= kTouchDistance;
            t.hasPoint = !trig && t.now;
            if (t.hasPoint) {
                t.point.point = toGlm(swap ? p.getPositionWorldOnA() : p.getPositionWorldOnB());
                t.point.normal = toGlm(swap ? -p.m_normalWorldOnB : p.m_normalWorldOnB);
                t.point.separation = d;
            }
        }
    }
    // By kind and pair, each pair's points in the order found (the order is the index's tie-break,
    // so the points come out as a stable sort would leave them, without its buffer). Most steps
    // find the same pairs in the same places as the last one: the same order, kept.
    bool samePlaces = scratch.size() == touchOrder.size();
    for (std::size_t i = 0; samePlaces && i < scratch.size(); ++i)
        samePlaces = scratch[i].key == touchPlaces[i].key && scratch[i].trigger == touchPlaces[i].trigger;
    if (!samePlaces) {
        touchPlaces.clear();
        for (std::size_t i = 0; i < scratch.size(); ++i)
            touchPlaces.push_back({scratch[i].key, static_cast<std::uint32_t>(i), scratch[i].trigger});
        touchOrder = touchPlaces;
        std::sort(touchOrder.begin(), touchOrder.end(), [](const TouchOrder& x, const TouchOrder& y) {
            return std::tie(x.trigger, x.key, x.index) < std::tie(y.trigger, y.key, y.index);
        });
    }
    // Each pair's points together: the pair touches now if any point does.
    nextTouching.clear();
    nextOverlapping.clear();
    for (std::size_t i = 0; i < touchOrder.size();) {
        const Touch& t = scratch[touchOrder[i].index];
        std::size_t end = i + 1;
        bool now = t.now;
        for (; end < touchOrder.size() && touchOrder[end].key == t.key && touchOrder[end].trigger == t.trigger; ++end)
            now = now || scratch[touchOrder[end].index].now;
        std::vector<Key>& previous = t.trigger ? overlapping : touching;
        std::vector<Key>& next = t.trigger ? nextOverlapping : nextTouching;
        const bool was = std::binary_search(previous.begin(), previous.end(), t.key);
        if (now || was) next.push_back(t.key);
        if (now && !was) {
            std::vector<ContactPoint> contacts;
            for (std::size_t k = i; k < end; ++k)
                if (const Touch& point = scratch[touchOrder[k].index]; point.hasPoint) contacts.push_back(point.point);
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
