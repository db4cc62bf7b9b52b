// The world's refresh before each step and query: which body each collider belongs to, the
// shapes (a compound of the solid parts for each body, an object of its own for static colliders
// and triggers), masses and inertia, the settings handed to Bullet, and the joints.
#include <algorithm>
#include <cmath>

#include "platform/core/Log.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Joint.hpp"
#include "platform/physics/PhysicsWorldImpl.hpp"
#include "platform/physics/RelativePose.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/WheelCollider.hpp"

namespace rideout {

namespace {

// A body slower than these for Bullet's deactivation time (2 s) falls asleep.
constexpr float kSleepSpeed = 0.05f;  // m/s
constexpr float kSleepSpin = 0.05f;   // rad/s

bool sameKey(const Collider::ShapeKey& a, const Collider::ShapeKey& b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

}  // namespace

void PhysicsWorld::Impl::refresh() {
    if (owner.layers_.revision() != layersRevision) {
        layersRevision = owner.layers_.revision();
        refilterAll();
    }
    if (!writeOrderKnown) {
        for (RigidBody* b : bodies) {
            int depth = 0;
            for (const Transform* t = b->transform().parent(); t; t = t->parent()) ++depth;
            record(*b)->depth = depth;
        }
        writeOrder = bodies;
        std::stable_sort(writeOrder.begin(), writeOrder.end(), [this](const RigidBody* a, const RigidBody* b) {
            return record(*a)->depth < record(*b)->depth;
        });
        writeOrderKnown = true;
    }
    if (!wheelsKnown) {
        resolveWheels();
        wheelsKnown = true;
    }
    for (RigidBody* b : bodies) updateBody(*record(*b));
    // Most colliders are static and unmoved: their transforms are watched and their setters tell
    // the world, so besides the colliders riding a body (or not placed) only those stirred since
    // the last refresh and those a body that came may own are looked at, in the order of
    // `colliders` (placing them changes Bullet's order of objects). Any other collider would find
    // itself as it was.
    const auto byId = [this](const Collider* a, const Collider* b) { return record(*a)->id < record(*b)->id; };
    if (!followedKnown) {
        followed.clear();
        for (Collider* k : colliders)
            if (!record(*k)->watched) followed.push_back(k);
        followedKnown = true;
    }
    const std::vector<Collider*>* order = &followed;
    if (!stirred.empty() || !reowning.empty()) {
        std::sort(stirred.begin(), stirred.end(), byId);
        std::sort(reowning.begin(), reowning.end(), byId);
        merged.clear();
        std::merge(followed.begin(), followed.end(), stirred.begin(), stirred.end(), std::back_inserter(merged), byId);
        visit.clear();
        std::merge(merged.begin(), merged.end(), reowning.begin(), reowning.end(), std::back_inserter(visit), byId);
        visit.erase(std::unique(visit.begin(), visit.end()), visit.end());  // a body's collider may be in two
        order = &visit;
    }
    stirred.clear();  // each one visited is settled (or unwatched) again
    reowning.clear();
    // Settling may regather `followed` for the next refresh but never changes it during the walk.
    for (Collider* k : *order) updateCollider(*record(*k));
    structureDirty = false;
    for (RigidBody* b : bodies) {
        BodyRecord& r = *record(*b);
        if (r.shapeDirty || (r.centerMoved && !moveCenter(r))) rebuildCompound(r);
    }
    shiftContacts();
    buildJoints();
}

void PhysicsWorld::Impl::resolveWheels() {
    for (RigidBody* b : bodies) record(*b)->wheels.clear();
    for (WheelCollider* w : wheels) {
        WheelRecord& wr = *record(*w);
        wr.body = nullptr;
        for (Transform* t = &w->transform(); t; t = t->parent())
            if (auto* b = t->object().get<RigidBody>()) {
                if (BodyRecord* br = record(*b)) {
                    wr.body = b;
                    br->wheels.push_back(w);
                }
                break;
            }
    }
}

// Most of a city never moves: a placed static collider whose transform (and everything above it)
// is unwritten and not re-parented since, and whose settings are as built, has nothing to do.
bool PhysicsWorld::Impl::settled(const ColliderRecord& c) const {
    const Collider& k = *c.component;
    const SceneObject& o = k.object();
    return c.placement == Placement::Standalone && !c.owner && !c.body && c.shape &&
           c.settledRevision == o.transform().worldRevision() && k.trigger() == c.builtTrigger &&
           o.layer() == c.builtLayer && k.center() == c.builtCenter && sameKey(k.shapeKey(), c.builtKey);
}

void PhysicsWorld::Impl::reownBelow(SceneObject& object) {
    // Every registered collider there, inactive objects and components about to go included.
    std::vector<const Transform*> open{&object.transform()};
    while (!open.empty()) {
        const Transform* t = open.back();
        open.pop_back();
        for (const auto& component : t->object().components())
            if (auto* k = componentCast<Collider>(component.get()))
                if (ColliderRecord* c = record(*k); c && !c->reown) {
                    c->reown = true;
                    reowning.push_back(k);
                }
        open.insert(open.end(), t->children().begin(), t->children().end());
    }
}

// Checked for each collider riding a body at every step. Its owner changes only when a body comes
// on its object or above it (it is then reowned) or its owner goes (which leaves it with none);
// whether the owner is kinematic matters only to a solid triangle mesh, which takes the full look.
bool PhysicsWorld::Impl::ridingUnchanged(const ColliderRecord& c) const {
    if (!c.owner || c.body != c.owner || c.settingsWritten) return false;
    const Collider& k = *c.component;
    if (!c.movable && !k.trigger()) return false;
    if (k.object().layer() != c.builtLayer) return false;
    if (c.chain.size() == 1) return c.chainRevision == 0;  // on the body's own object: no links to check
    return chainMatches(c) && chainRevision(c) == c.chainRevision;
}

void PhysicsWorld::Impl::watchedChanged(Transform& transform) {
    const auto it = watchers.find(&transform);
    if (it == watchers.end()) return;
    for (Collider* k : it->second) stir(*record(*k));
}

void PhysicsWorld::Impl::stir(ColliderRecord& c) {
    if (!c.watched || c.stirred) return;
    c.stirred = true;
    stirred.push_back(c.component);
}

void PhysicsWorld::Impl::unstir(ColliderRecord& c) {
    if (!c.stirred) return;
    c.stirred = false;
    stirred.erase(std::remove(stirred.begin(), stirred.end(), c.component), stirred.end());
}

void PhysicsWorld::Impl::watch(ColliderRecord& c) {
    unstir(c);
    Transform& t = c.component->transform();
    if (c.watched == &t) return;
    unwatch(c);
    watchers[&t].push_back(c.component);
    t.setWatcher(this);
    c.watched = &t;
    followedKnown = false;
}

void PhysicsWorld::Impl::unwatch(ColliderRecord& c) {
    unstir(c);
    Transform* t = c.watched;
    if (!t) return;
    c.watched = nullptr;
    followedKnown = false;
    const auto it = watchers.find(t);
    if (it == watchers.end()) return;
    std::vector<Collider*>& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), c.component), list.end());
    if (!list.empty()) return;
    watchers.erase(it);
    if (t->watcher() == this) t->setWatcher(nullptr);
}

bool PhysicsWorld::Impl::chainMatches(const ColliderRecord& c) const {
    if (c.chain.empty()) return false;
    const Transform* t = &c.component->transform();
    for (const Transform* link : c.chain) {
        if (t != link) return false;
        t = t->parent();
    }
    // A static collider's chain runs to the root.
    return c.owner || t == nullptr;
}

void PhysicsWorld::Impl::resolveOwner(ColliderRecord& c) {
    c.chain.clear();
    c.owner = nullptr;
    for (const Transform* t = &c.component->transform(); t; t = t->parent()) {
        c.chain.push_back(t);
        if (auto* b = t->object().get<RigidBody>()) {
            c.owner = b;
            break;
        }
    }
}

std::uint64_t PhysicsWorld::Impl::chainRevision(const ColliderRecord& c) const {
    std::uint64_t sum = 0;
    const std::size_t n = c.owner ? c.chain.size() - 1 : c.chain.size();  // a body's own pose is not ours
    for (std::size_t i = 0; i < n; ++i) sum += c.chain[i]->revision();
    return sum;
}

void PhysicsWorld::Impl::updateCollider(ColliderRecord& c) {
    if (!c.reown && ridingUnchanged(c)) return;
    if (!c.reown && settled(c)) {
        unstir(c);  // stirred, but back as it was (a layer or a setting set and set back)
        return;
    }
    settle(c);
    if (!c.owner && c.placement == Placement::Standalone && c.shape) {
        // A world revision only moves on while the pose is computed; computing it now makes the
        // next write here or above show, and tells the watcher.
        c.component->transform().position();
        c.settledRevision = c.component->transform().worldRevision();
        watch(c);
    } else {
        unwatch(c);
    }
}

void PhysicsWorld::Impl::settle(ColliderRecord& c) {
    Collider& k = *c.component;
    c.settingsWritten = false;  // every setting is read below
    c.movable = k.movable();
    if (c.reown || !chainMatches(c)) resolveOwner(c);
    c.reown = false;
    RigidBody* ownerBody = c.owner;
    const BodyRecord* ownerRecord = ownerBody ? live(ownerBody) : nullptr;
    Placement want = Placement::Standalone;
    if (ownerBody) {
        if (!ownerRecord) want = Placement::None;
        else if (k.trigger()) want = Placement::Standalone;
        else if (k.movable() || ownerBody->kinematic) want = Placement::Part;
        else {
            want = Placement::None;
            if (!c.warned)
                Log::warning("triangle mesh collider on " + k.object().name() +
                             " is under a moving body and is left out; give it a box, sphere or capsule instead");
            c.warned = true;
        }
    }
    const std::uint64_t revision = chainRevision(c);
    const int layer = k.object().layer();
    const glm::vec3 ownerScale = ownerBody ? ownerBody->transform().lossyScale() : glm::vec3(1.0f);
    const bool moved = revision != c.chainRevision || k.center() != c.builtCenter || ownerScale != c.bodyScale;
    const bool rebuild = want != c.placement || (want != Placement::None && !c.shape) ||
                         k.shapeKey() != c.builtKey || k.trigger() != c.builtTrigger ||
                         (ownerBody != c.body && want != Placement::None);
    if (!rebuild && !moved && layer == c.builtLayer) return;

    // Pose (relative to the owner when part of a body, else world) and the lossy scale.
    RelativePose rel = RelativePose::of(k.transform(), ownerBody ? &ownerBody->transform() : nullptr);
    if (ownerBody) {
        rel.position *= ownerScale;
        rel.scale *= ownerScale;
    }
    c.localPosition = rel.position + rel.rotation * (rel.scale * k.center());
    c.localRotation = rel.rotation;
    const bool rescaled = glm::any(glm::greaterThan(glm::abs(rel.scale - c.builtScale), glm::vec3(1e-5f)));
    c.chainRevision = revision;
    c.builtCenter = k.center();
    c.bodyScale = ownerScale;

    if (rebuild || rescaled || layer != c.builtLayer) {
        unplaceCollider(c, false);
        c.builtKey = k.shapeKey();
        c.builtTrigger = k.trigger();
        c.builtScale = rel.scale;
        c.builtLayer = layer;
        if (want != Placement::None) {
            c.shape = k.makeShape(rel.scale);
            if (c.shape) placeCollider(c, want);
        }
        return;
    }
    // Only moved: a part's child transform and the body's mass follow it.
    if (c.placement == Placement::Part) {
        record(*c.body)->shapeDirty = true;
    } else if (c.placement == Placement::Standalone && c.object && !c.body) {
        wakeAround(*c.object);
        c.object->setWorldTransform(toBt(c.localPosition, c.localRotation));
        world.updateSingleAabb(c.object.get());
        wakeAround(*c.object);
        ++colliderRevision;
    }
}

void PhysicsWorld::Impl::placeCollider(ColliderRecord& c, Placement want) {
    Collider& k = *c.component;
    ++colliderRevision;
    if (want == Placement::Part) {
        BodyRecord& b = *record(*c.owner);
        c.body = c.owner;
        c.placement = want;
        b.parts.push_back(&k);
        b.shapeDirty = true;
        return;
    }
    // An object of its own: a static collider, or a trigger riding on its body.
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(c.shape.get());
    obj->setUserPointer(&k);
    obj->setUserIndex(kColliderKind);
    int flags = 0;
    if (k.trigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (c.owner) {
        c.body = c.owner;
        // Ids grow with registration, so `colliders` is in id order.
        riders.insert(std::lower_bound(riders.begin(), riders.end(), &k,
                                       [this](const Collider* a, const Collider* b) { return record(*a)->id < record(*b)->id; }),
                      &k);
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        obj->setActivationState(DISABLE_DEACTIVATION);
        const BodyRecord& b = *record(*c.body);
        obj->setWorldTransform(toBt(b.stepPosition + b.stepRotation * c.localPosition, b.stepRotation * c.localRotation));
    } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        obj->setActivationState(ISLAND_SLEEPING);
        obj->setWorldTransform(toBt(c.localPosition, c.localRotation));
    }
    if (c.shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    obj->setCollisionFlags(flags);
    obj->setFriction(0.6f);
    c.object = std::move(obj);
    c.placement = want;
    world.addCollisionObject(c.object.get());
}

void PhysicsWorld::Impl::unplaceCollider(ColliderRecord& c, bool keepShape) {
    if (c.placement != Placement::None) ++colliderRevision;
    if (c.placement == Placement::Part && c.body) {
        if (BodyRecord* b = record(*c.body)) {
            b->parts.erase(std::remove(b->parts.begin(), b->parts.end(), c.component), b->parts.end());
            if (b->shape && c.shape) b->shape->removeChildShape(c.shape.get());
            // Contact caches may hold the child; let them start again.
            if (b->body && b->body->getBroadphaseHandle())
                broadphase.getOverlappingPairCache()->cleanProxyFromPairs(b->body->getBroadphaseHandle(), &dispatcher);
            b->shapeDirty = true;
        }
    }
    if (c.object) {
        if (inBulletWorld(*c.object)) {
            if (!c.body) wakeAround(*c.object);  // what rested on it falls
            world.removeCollisionObject(c.object.get());
        }
        c.object.reset();
        riders.erase(std::remove(riders.begin(), riders.end(), c.component), riders.end());
    }
    if (!keepShape) c.shape.reset();
    unwatch(c);
    c.placement = Placement::None;
    c.body = nullptr;
    c.builtLayer = -1;
}

void PhysicsWorld::Impl::createBody(BodyRecord& b) {
    RigidBody& k = *b.component;
    const glm::vec3 v = k.velocity(), w = k.angularVelocity();  // those it had out of the world
    b.shape = std::make_unique<btCompoundShape>(true);
    b.motion = std::make_unique<KinematicMotion>();
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &placeholder, btVector3(1, 1, 1));
    info.m_friction = 0.6f;
    info.m_restitution = 0.0f;
    info.m_linearDamping = 0.0f;
    info.m_angularDamping = 0.0f;
    b.body = std::make_unique<btRigidBody>(info);
    btRigidBody& rb = *b.body;
    rb.setUserPointer(&k);
    rb.setUserIndex(kBodyKind);
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb.setActivationState(DISABLE_DEACTIVATION);
    rb.setSleepingThresholds(kSleepSpeed, kSleepSpin);
    const RelativePose pose = RelativePose::of(k.transform(), nullptr);
    b.stepPosition = b.previousPosition = pose.position;
    b.stepRotation = b.previousRotation = pose.rotation;
    b.ownWrite = k.transform().revision();
    b.appliedMass = -1.0f;
    b.appliedKinematic = k.kinematic;
    b.appliedFreeze = ~0u;
    b.appliedGravity = glm::vec3(NAN);
    b.appliedWheeled = false;
    b.shapeDirty = true;
    b.solid = false;
    b.layerMask = 0;
    b.centerInUse = k.automaticCenterOfMass ? glm::vec3(0.0f) : k.centerOfMass;
    b.appliedCenter = b.centerInUse;
    b.appliedAutomaticCenter = k.automaticCenterOfMass;
    b.scale = k.transform().localScale();
    for (const Transform* p = k.transform().parent(); p; p = p->parent()) b.scale *= p->localScale();
    rb.setWorldTransform(comPose(b, b.stepPosition, b.stepRotation));
    rb.setInterpolationWorldTransform(rb.getWorldTransform());
    rb.setLinearVelocity(toBt(v));
    rb.setAngularVelocity(toBt(w));
    if (k.kinematic) {
        rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.setMotionState(b.motion.get());
        b.motion->pose = rb.getWorldTransform();
    }
}

void PhysicsWorld::Impl::destroyBody(BodyRecord& b) {
    if (!b.body) return;
    RigidBody& k = *b.component;
    detachJoints(k);
    for (Collider* c : colliders) {
        ColliderRecord& r = *record(*c);
        if (r.body == &k || r.owner == &k) {
            unplaceCollider(r, false);
            r.owner = nullptr;
            r.chain.clear();
        }
    }
    for (WheelCollider* w : b.wheels) {
        record(*w)->body = nullptr;
        WheelModel::lift(*w);
    }
    b.wheels.clear();
    b.parts.clear();
    const glm::vec3 v = toGlm(b.body->getLinearVelocity()), w = toGlm(b.body->getAngularVelocity());
    if (inBulletWorld(*b.body)) world.removeRigidBody(b.body.get());
    b.body.reset();
    b.shape.reset();
    b.motion.reset();
    // The velocities it leaves with are the ones it comes back with.
    k.setVelocity(v);
    k.setAngularVelocity(w);
}

void PhysicsWorld::Impl::updateBody(BodyRecord& b) {
    if (!b.body) return;
    const RigidBody& k = *b.component;
    btRigidBody& rb = *b.body;
    bool readd = false;
    if (k.kinematic != b.appliedKinematic) {
        removeBodyFromWorld(b);
        if (k.kinematic) {
            rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            rb.setMotionState(b.motion.get());
            b.motion->pose = rb.getWorldTransform();
        } else {
            rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            rb.setMotionState(nullptr);
        }
        b.appliedKinematic = k.kinematic;
        b.appliedMass = -1.0f;
        readd = true;
    }
    bool changed = readd;
    // Its own pose is not in its colliders' chains: a change of its scale (its own or one above it)
    // tells them to look again. A dynamic body at the root is written only by the world, unless
    // someone else wrote its transform since (a teleport, or a new scale).
    if (const Transform& t = k.transform(); k.kinematic || t.parent() || t.revision() != b.ownWrite) {
        glm::vec3 scale = t.localScale();
        for (const Transform* p = t.parent(); p; p = p->parent()) scale *= p->localScale();
        if (scale != b.scale) {
            b.scale = scale;
            for (Collider* c : colliders)
                if (ColliderRecord& r = *record(*c); r.owner == &k) r.settingsWritten = true;
        }
    }
    const glm::vec3 center = k.automaticCenterOfMass ? b.centerInUse : k.centerOfMass;
    if (k.mass != b.appliedMass || k.automaticCenterOfMass != b.appliedAutomaticCenter) b.shapeDirty = true;
    else if (!k.automaticCenterOfMass && center != b.appliedCenter) b.centerMoved = true;
    if (k.freeze != b.appliedFreeze) {
        const std::uint32_t f = k.freeze;
        rb.setLinearFactor(btVector3((f & RigidBody::FreezePositionX) ? 0 : 1, (f & RigidBody::FreezePositionY) ? 0 : 1,
                                     (f & RigidBody::FreezePositionZ) ? 0 : 1));
        const bool allRotation = (f & RigidBody::FreezeRotation) == RigidBody::FreezeRotation;
        rb.setAngularFactor(allRotation ? 0.0f : 1.0f);
        b.appliedFreeze = f;
        changed = true;
    }
    bool wheeled = false;
    for (WheelCollider* w : b.wheels)
        if (w->isLive()) wheeled = true;
    if (wheeled != b.appliedWheeled) changed = true;
    b.appliedWheeled = wheeled;
    const glm::vec3 gravity = (!k.kinematic && k.useGravity && !wheeled) ? owner.gravity : glm::vec3(0.0f);
    if (gravity != b.appliedGravity) {
        rb.setGravity(toBt(gravity));
        b.appliedGravity = gravity;
        changed = true;
    }
    if (changed) applySleepRule(b);  // and a changed setting wakes it
    if (readd && !b.shapeDirty) addBodyToWorld(b);
}

void PhysicsWorld::Impl::rebuildCompound(BodyRecord& b) {
    if (!b.body) return;
    const RigidBody& k = *b.component;
    btRigidBody& rb = *b.body;
    btCompoundShape& compound = *b.shape;
    const glm::vec3 oldCenter = b.centerInUse;

    // Centre of mass: set, or the volume-weighted centre of the parts.
    glm::vec3 center = k.centerOfMass;
    if (k.automaticCenterOfMass) {
        double total = 0;
        glm::dvec3 sum(0.0);
        for (Collider* c : b.parts) {
            const ColliderRecord& r = *record(*c);
            const double v = c->volume(r.builtScale);
            total += v;
            sum += glm::dvec3(r.localPosition) * v;
        }
        center = total > 0 ? glm::vec3(sum / total) : glm::vec3(0.0f);
    }
    b.centerInUse = center;
    b.appliedCenter = center;
    b.appliedAutomaticCenter = k.automaticCenterOfMass;

    // The shapes, placed about the centre of mass. Children are only replaced when the parts differ.
    std::uint32_t layers = 0;
    bool sameParts = compound.getNumChildShapes() == static_cast<int>(b.parts.size());
    for (std::size_t i = 0; sameParts && i < b.parts.size(); ++i)
        sameParts = compound.getChildShape(static_cast<int>(i)) == record(*b.parts[i])->shape.get();
    if (!sameParts)
        while (compound.getNumChildShapes() > 0) compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
    for (std::size_t i = 0; i < b.parts.size(); ++i) {
        const ColliderRecord& c = *record(*b.parts[i]);
        const btTransform child = toBt(c.localPosition - center, c.localRotation);
        if (sameParts) compound.updateChildTransform(static_cast<int>(i), child, i + 1 == b.parts.size());
        else compound.addChildShape(child, c.shape.get());
        layers |= LayerTable::bit(std::clamp(c.builtLayer, 0, 31));
    }
    const bool solid = !b.parts.empty();
    const bool readd = solid != b.solid || layers != b.layerMask || !inBulletWorld(rb);
    if (readd) removeBodyFromWorld(b);
    b.solid = solid;
    b.layerMask = layers;
    rb.setCollisionShape(solid ? static_cast<btCollisionShape*>(&compound) : &placeholder);
    measureParts(b);
    placeAboutCenter(b, oldCenter, readd);
}

bool PhysicsWorld::Impl::moveCenter(BodyRecord& b) {
    btRigidBody& rb = *b.body;
    if (!b.solid || !inBulletWorld(rb)) return false;
    const glm::vec3 oldCenter = b.centerInUse;
    const glm::vec3 center = b.component->centerOfMass;
    b.centerInUse = center;
    b.appliedCenter = center;
    btCompoundShape& compound = *b.shape;
    for (std::size_t i = 0; i < b.parts.size(); ++i) {
        const ColliderRecord& c = *record(*b.parts[i]);
        compound.updateChildTransform(static_cast<int>(i), toBt(c.localPosition - center, c.localRotation),
                                      i + 1 == b.parts.size());
    }
    rb.setCollisionShape(&compound);
    placeAboutCenter(b, oldCenter, false);
    return true;
}

void PhysicsWorld::Impl::placeAboutCenter(BodyRecord& b, const glm::vec3& oldCenter, bool readd) {
    const RigidBody& k = *b.component;
    btRigidBody& rb = *b.body;
    const glm::vec3 center = b.centerInUse;
    // Keep the object's pose and the motion of the body as they were; contacts and joint frames
    // are held in the centre-of-mass frame and move with it.
    if (center != oldCenter) {
        const btVector3 shift = rb.getWorldTransform().getBasis() * toBt(center - oldCenter);
        rb.setLinearVelocity(rb.getLinearVelocity() + rb.getAngularVelocity().cross(shift));
        shiftContactsLater(b, toBt(center - oldCenter));
        if (rb.getNumConstraintRefs() > 0) detachJoints(k);
    }
    rb.setWorldTransform(comPose(b, b.stepPosition, b.stepRotation));
    rb.setInterpolationWorldTransform(rb.getWorldTransform());
    if (k.kinematic) b.motion->pose = rb.getWorldTransform();
    applyMass(b);
    b.shapeDirty = false;
    b.centerMoved = false;
    rb.activate(true);  // new shapes or mass: whatever rested may not any more
    if (readd) addBodyToWorld(b);
    else world.updateSingleAabb(&rb);
}

void PhysicsWorld::Impl::measureParts(BodyRecord& b) {
    const float mass = std::max(b.component->mass, 1e-4f);
    b.partInertia.clear();
    double total = 0;
    for (Collider* c : b.parts) total += c->volume(record(*c)->builtScale);
    b.partsHaveVolume = total > 0;
    if (!b.partsHaveVolume) return;
    for (Collider* part : b.parts) {
        const ColliderRecord& c = *record(*part);
        const double share = part->volume(c.builtScale) / total;
        if (share <= 0) continue;
        const double m = mass * share;
        btVector3 principal;
        c.shape->calculateLocalInertia(static_cast<btScalar>(m), principal);
        const glm::dmat3 R = glm::mat3_cast(glm::dquat(c.localRotation));
        const glm::dmat3 D(principal.x(), 0, 0, 0, principal.y(), 0, 0, 0, principal.z());
        b.partInertia.push_back({m, R * D * glm::transpose(R), c.localPosition});
    }
}

void PhysicsWorld::Impl::applyMass(BodyRecord& b) {
    const RigidBody& k = *b.component;
    btRigidBody& rb = *b.body;
    const float mass = std::max(k.mass, 1e-4f);
    // Inertia about the centre of mass in use: each part's own, turned into the body's axes and
    // moved by the parallel-axis rule; the off-diagonal terms are dropped.
    glm::dmat3 I(0.0);
    if (b.partsHaveVolume) {
        for (const BodyRecord::PartInertia& p : b.partInertia) {
            const glm::dvec3 d = glm::dvec3(p.position - b.centerInUse);
            I += p.turned + p.mass * (glm::dot(d, d) * glm::dmat3(1.0) - glm::outerProduct(d, d));
        }
    } else {
        I = glm::dmat3(0.1 * mass);  // a solid ball half a metre across
    }
    b.inertia = glm::max(glm::vec3(I[0][0], I[1][1], I[2][2]), glm::vec3(1e-6f));
    if (k.kinematic) rb.setMassProps(0.0f, btVector3(0, 0, 0));
    else rb.setMassProps(mass, toBt(b.inertia));
    rb.updateInertiaTensor();
    b.appliedMass = k.mass;
}

void PhysicsWorld::Impl::addBodyToWorld(BodyRecord& b) {
    if (!b.body || inBulletWorld(*b.body)) return;
    world.addRigidBody(b.body.get());
    applySleepRule(b);
    b.body->setGravity(toBt(b.appliedGravity));
}

void PhysicsWorld::Impl::applySleepRule(BodyRecord& b) {
    btRigidBody& rb = *b.body;
    // The wheel model moves a wheeled body's velocities itself, and a kinematic body follows its
    // transform: neither sleeps.
    const bool maySleep = !b.component->kinematic && !b.appliedWheeled;
    if (maySleep) rb.forceActivationState(ACTIVE_TAG);
    else rb.forceActivationState(DISABLE_DEACTIVATION);
    rb.setDeactivationTime(0.0f);
}

void PhysicsWorld::Impl::wakeAround(const btCollisionObject& o) {
    struct Wake : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* proxy) override {
            auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (other->getUserIndex() == kBodyKind && !other->isActive()) other->activate(true);
            return true;
        }
    } wake;
    btVector3 lo, hi;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    const btVector3 margin(0.05f, 0.05f, 0.05f);
    broadphase.aabbTest(lo - margin, hi + margin, wake);
}

void PhysicsWorld::Impl::removeBodyFromWorld(BodyRecord& b) {
    if (!b.body || !inBulletWorld(*b.body)) return;
    detachJoints(*b.component);
    world.removeRigidBody(b.body.get());
}

void PhysicsWorld::Impl::detachJoints(const RigidBody& b) {
    // Each constraint built on a body is counted on it.
    if (const BodyRecord* r = live(&b); r && r->body->getNumConstraintRefs() == 0) return;
    for (Joint* j : joints) {
        JointRecord& r = *record(*j);
        if (r.builtA == &b || r.builtB == &b) destroyConstraint(r);
    }
}

void PhysicsWorld::Impl::destroyConstraint(JointRecord& j) {
    if (!j.constraint) return;
    world.removeConstraint(j.constraint.get());
    j.constraint.reset();
    j.builtA = j.builtB = nullptr;
}

void PhysicsWorld::Impl::buildJoints() {
    for (Joint* joint : joints) {
        JointRecord& j = *record(*joint);
        RigidBody* a = joint->object().get<RigidBody>();
        RigidBody* b = joint->connectedBody.get();
        if (j.constraint && (j.builtA != a || j.builtB != b)) destroyConstraint(j);
        if (j.constraint) continue;
        BodyRecord* ra = live(a);
        BodyRecord* rb = live(b);
        if (!ra || !inBulletWorld(*ra->body) || (b && (!rb || !inBulletWorld(*rb->body)))) continue;
        const Joint::Frames& f = joint->frames(*a, b);
        const btTransform fa = toBt(f.positionA - ra->centerInUse, f.rotationA);
        const btTransform fb = b ? toBt(f.positionB - rb->centerInUse, f.rotationB) : toBt(f.positionB, f.rotationB);
        j.constraint = joint->makeConstraint(*ra->body, b ? rb->body.get() : nullptr, fa, fb);
        if (!j.constraint) continue;
        world.addConstraint(j.constraint.get(), !joint->enableCollision);
        j.builtA = a;
        j.builtB = b;
    }
}

void PhysicsWorld::Impl::shiftContactsLater(BodyRecord& b, const btVector3& localShift) {
    b.contactShift = localShift;
    contactShifts.push_back(b.component);
}

// One walk over the manifolds for all the bodies whose centre moved in this refresh; no manifold
// comes between their moves and this, and each point is moved as it would be body by body.
void PhysicsWorld::Impl::shiftContacts() {
    if (contactShifts.empty()) return;
    for (RigidBody* k : contactShifts) record(*k)->shiftPending = true;
    const auto shiftOf = [this](const btCollisionObject* o) -> const BodyRecord* {
        if (o->getUserIndex() != kBodyKind) return nullptr;
        const BodyRecord* r = record(*static_cast<const RigidBody*>(o->getUserPointer()));
        return r && r->shiftPending ? r : nullptr;
    };
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* pm = dispatcher.getManifoldByIndexInternal(i);
        const BodyRecord* a = shiftOf(pm->getBody0());
        const BodyRecord* b = shiftOf(pm->getBody1());
        if (!a && !b) continue;
        for (int k = 0; k < pm->getNumContacts(); ++k) {
            btManifoldPoint& p = pm->getContactPoint(k);
            if (a) p.m_localPointA -= a->contactShift;
            if (b) p.m_localPointB -= b->contactShift;
        }
    }
    for (RigidBody* k : contactShifts) record(*k)->shiftPending = false;
    contactShifts.clear();
}

void PhysicsWorld::Impl::refilterAll() {
    // Pairs already found are not filtered again; taking everything out and back finds them anew.
    for (RigidBody* b : bodies)
        if (BodyRecord* r = live(b); r && inBulletWorld(*r->body)) {
            removeBodyFromWorld(*r);
            addBodyToWorld(*r);
        }
    for (Collider* c : colliders)
        if (ColliderRecord& r = *record(*c); r.object && inBulletWorld(*r.object)) {
            world.removeCollisionObject(r.object.get());
            world.addCollisionObject(r.object.get());
        }
    ++colliderRevision;
}

}  // namespace rideout
