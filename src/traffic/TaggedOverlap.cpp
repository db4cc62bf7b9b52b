#include "traffic/TaggedOverlap.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Engine.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/SphereCollider.hpp"

namespace rideout {

namespace {

/// m beyond which no tagged object's collider reaches from its object's origin (a vehicle is a few
/// metres long): objects farther than this past the radius are not measured.
constexpr float kColliderReach = 25.0f;

/// Distance from `p` to a box collider as its object's transform places it (0 inside).
float boxDistance(const BoxCollider& box, const glm::vec3& p) {
    const glm::mat4 m = box.transform().localToWorld();
    const glm::vec3 centre = glm::vec3(m * glm::vec4(box.center(), 1.0f));
    const glm::vec3 d = p - centre;
    glm::vec3 outside{0.0f};
    for (int i = 0; i < 3; ++i) {
        const glm::vec3 axis = glm::vec3(m[i]);
        const float length = glm::length(axis);
        if (length <= 0.0f) continue;
        const float half = 0.5f * box.size()[i] * length;
        const float along = glm::dot(d, axis / length);
        outside[i] = std::max(0.0f, std::abs(along) - half);
    }
    return glm::length(outside);
}

float sphereDistance(const SphereCollider& sphere, const glm::vec3& p) {
    const Transform& t = sphere.transform();
    const glm::vec3 scale = glm::abs(t.lossyScale());
    const float r = sphere.radius() * std::max({scale.x, scale.y, scale.z});
    return std::max(0.0f, glm::distance(p, t.toWorldPoint(sphere.center())) - r);
}

/// m added round a shape before a ray is said to miss it, besides its body's travel in a step (see
/// poseSlack): turns and rounding.
constexpr float kPoseSlack = 0.5f;

/// How far a collider may stand from where the world's rays meet it: they meet the bodies where the
/// last physics step left them, while an interpolated body's transform shows it between its last
/// two steps, up to a step's travel behind. A kinematic body's transform leads instead, by whatever
/// its mover wrote since the last step (its velocity is the last step's motion, none when the
/// mover writes once a frame and the frame held two steps): the slack is that lead itself.
float poseSlack(const Collider& collider) {
    const RigidBody* body = collider.attachedBody();
    if (!body) return kPoseSlack;
    if (!body->kinematic) return kPoseSlack + glm::length(body->velocity()) * Time::kPhysicsStep;
    const Transform& shown = body->transform();
    const glm::vec3 centre = collider.transform().toWorldPoint(collider.center());
    const glm::vec3 held =
        body->position() + body->rotation() * (glm::inverse(shown.rotation()) * (centre - shown.position()));
    return kPoseSlack + glm::distance(centre, held);
}

/// Whether the segment origin + t·direction, t in [0, length], meets the box (slabs on its axes)
/// grown by `slack` on every side.
bool boxMeetsRay(const BoxCollider& box, const glm::vec3& origin, const glm::vec3& direction, float length,
                 float slack) {
    const glm::mat4 m = box.transform().localToWorld();
    const glm::vec3 centre = glm::vec3(m * glm::vec4(box.center(), 1.0f));
    float lo = 0.0f, hi = length;
    for (int i = 0; i < 3; ++i) {
        glm::vec3 axis = glm::vec3(m[i]);
        const float scale = glm::length(axis);
        if (scale <= 0.0f) return true;  // a flattened box: let the world say
        axis /= scale;
        const float half = 0.5f * box.size()[i] * scale + slack;
        const float o = glm::dot(origin - centre, axis);
        const float d = glm::dot(direction, axis);
        if (std::abs(d) < 1e-9f) {
            if (std::abs(o) > half) return false;
            continue;
        }
        float t0 = (-half - o) / d, t1 = (half - o) / d;
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        if (lo > hi) return false;
    }
    return true;
}

bool sphereMeetsRay(const SphereCollider& sphere, const glm::vec3& origin, const glm::vec3& direction, float length,
                    float slack) {
    const Transform& t = sphere.transform();
    const glm::vec3 scale = glm::abs(t.lossyScale());
    const float r = sphere.radius() * std::max({scale.x, scale.y, scale.z}) + slack;
    const glm::vec3 c = t.toWorldPoint(sphere.center());
    const float along = std::clamp(glm::dot(c - origin, direction), 0.0f, length);
    return glm::distance(origin + direction * along, c) <= r;
}

}  // namespace

bool taggedColliderMayMeetRay(Engine& engine, TaggedPlaces& places, const glm::vec3& origin,
                              const glm::vec3& direction, float length, const SceneObject* skip) {
    places.refresh(engine);
    const glm::vec3 middle = origin + direction * (0.5f * length);
    const float reach = 0.5f * length + kColliderReach;
    const auto& positions = places.positions();
    const auto [first, last] = places.alongX(middle.x - reach, middle.x + reach);
    for (const std::size_t* at = first; at != last; ++at) {
        const std::size_t i = *at;
        const glm::vec3 d = positions[i] - middle;
        if (glm::dot(d, d) > reach * reach) continue;
        SceneObject* o = places.objects()[i];
        if (skip && (o == skip || o->transform().isChildOf(skip->transform()))) continue;
        for (const TaggedPlaces::Shape* s = places.shapesBegin(i); s != places.shapesEnd(i); ++s) {
            const Collider* c = s->collider;
            if (!c->isLive() || c->pendingDestroy()) continue;
            if (const BoxCollider* box = s->box) {
                if (!box->trigger() && boxMeetsRay(*box, origin, direction, length, poseSlack(*box))) return true;
            } else if (const SphereCollider* sphere = s->sphere) {
                if (!sphere->trigger() && sphereMeetsRay(*sphere, origin, direction, length, poseSlack(*sphere)))
                    return true;
            } else {
                return true;
            }
        }
    }
    return false;
}

void TaggedPlaces::refresh(Engine& engine) {
    const std::uint64_t frame = engine.time().frameCount();
    // The gathering reads no component's switch (the queries test isLive()), so a light flashing
    // on a tagged vehicle leaves it.
    const std::uint64_t generation = engine.layoutGeneration();
    if (gathered_ && frame == frame_ && generation == generation_) return;
    bool fresh = !gathered_;
    if (!gathered_ || generation != generation_) {
        std::vector<SceneObject*> found = engine.findAllWithTag(tag_);
        if (!gathered_ || !asSorted(found)) {
            objects_ = std::move(found);
            sortShapes();
            fresh = true;
        }
    }
    gathered_ = true;
    frame_ = frame;
    generation_ = generation;
    // Only the poses that may have changed since they were read are read again (most tagged
    // objects stand still); with none moved the order along x stands too.
    bool moved = fresh;
    if (fresh) {
        positions_.resize(objects_.size());
        revisions_.resize(objects_.size());
        byX_.resize(objects_.size());
        for (std::size_t i = 0; i < byX_.size(); ++i) byX_[i] = i;
    }
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        const Transform& t = objects_[i]->transform();
        if (!fresh && t.worldRevision() == revisions_[i]) continue;
        positions_[i] = t.position();
        revisions_[i] = t.worldRevision();
        moved = true;
    }
    if (!moved) return;
    sortedX_.clear();
    if (objects_.size() < kOrderFrom) return;
    // An object lost to NaN sorts last, beyond every range asked for.
    auto key = [this](std::size_t i) {
        const float x = positions_[i].x;
        return std::isnan(x) ? std::numeric_limits<float>::infinity() : x;
    };
    auto before = [&key](std::size_t a, std::size_t b) { return key(a) < key(b) || (key(a) == key(b) && a < b); };
    if (fresh) std::sort(byX_.begin(), byX_.end(), before);
    // Else from the last order: the objects have moved a little, so it is nearly sorted.
    else
        for (std::size_t k = 1; k < byX_.size(); ++k) {
            const std::size_t i = byX_[k];
            std::size_t j = k;
            for (; j > 0 && before(i, byX_[j - 1]); --j) byX_[j] = byX_[j - 1];
            byX_[j] = i;
        }
    sortedX_.resize(byX_.size());
    for (std::size_t k = 0; k < byX_.size(); ++k) sortedX_[k] = key(byX_[k]);
}

bool TaggedPlaces::asSorted(const std::vector<SceneObject*>& found) const {
    if (found != objects_) return false;
    std::size_t k = 0;
    for (const SceneObject* o : objects_)
        for (const auto& component : o->components()) {
            const Component* c = component.get();
            if (k == sortedComponents_.size() || sortedComponents_[k].first != c ||
                *sortedComponents_[k].second != typeid(*c))
                return false;
            ++k;
        }
    return k == sortedComponents_.size();
}

void TaggedPlaces::sortShapes() {
    shapes_.clear();
    firstShape_.clear();
    sortedComponents_.clear();
    for (const SceneObject* o : objects_) {
        firstShape_.push_back(shapes_.size());
        for (const auto& component : o->components()) {
            // Most components are none of these, which each cast remembers by type.
            Component* c = component.get();
            sortedComponents_.emplace_back(c, &typeid(*c));
            if (auto* box = componentCast<BoxCollider>(c)) shapes_.push_back({box, box, nullptr});
            else if (auto* sphere = componentCast<SphereCollider>(c)) shapes_.push_back({sphere, nullptr, sphere});
            else if (auto* other = componentCast<Collider>(c)) shapes_.push_back({other, nullptr, nullptr});
        }
    }
    firstShape_.push_back(shapes_.size());
}

std::pair<const std::size_t*, const std::size_t*> TaggedPlaces::alongX(float lo, float hi) const {
    const std::size_t* base = byX_.data();
    if (sortedX_.size() != byX_.size()) return {base, base + byX_.size()};  // too few to order: all of them
    const auto first = std::lower_bound(sortedX_.begin(), sortedX_.end(), lo);
    const auto last = std::upper_bound(first, sortedX_.end(), hi);
    return {base + (first - sortedX_.begin()), base + (last - sortedX_.begin())};
}

bool taggedColliderWithin(Engine& engine, const std::string& tag, const glm::vec3& at, float radius,
                          const SceneObject* skip) {
    TaggedPlaces places(tag);
    return taggedColliderWithin(engine, places, at, radius, skip);
}

bool taggedColliderWithin(Engine& engine, TaggedPlaces& places, const glm::vec3& at, float radius,
                          const SceneObject* skip) {
    places.refresh(engine);
    const std::string& tag = places.tag();
    auto skipped = [skip](const SceneObject& o) {
        return skip && (&o == skip || o.transform().isChildOf(skip->transform()));
    };
    bool askWorld = false;
    std::uint32_t layers = 0;
    const float reach = radius + kColliderReach;
    const auto& positions = places.positions();
    const auto [first, last] = places.alongX(at.x - reach, at.x + reach);
    for (const std::size_t* k = first; k != last; ++k) {
        const std::size_t i = *k;
        const glm::vec3 d = positions[i] - at;
        if (glm::dot(d, d) > reach * reach) continue;
        SceneObject* o = places.objects()[i];
        if (skipped(*o)) continue;
        for (const TaggedPlaces::Shape* s = places.shapesBegin(i); s != places.shapesEnd(i); ++s) {
            const Collider* c = s->collider;
            // Live: what the world holds, or places at its next look.
            if (!c->isLive() || c->pendingDestroy()) continue;
            if (const BoxCollider* box = s->box) {
                if (boxDistance(*box, at) <= radius) return true;
            } else if (const SphereCollider* sphere = s->sphere) {
                if (sphereDistance(*sphere, at) <= radius) return true;
            } else {
                askWorld = true;
                layers |= LayerTable::bit(o->layer());
            }
        }
    }
    if (!askWorld) return false;
    for (const Collider* c : PhysicsWorld::of(engine).overlapSphere(at, radius, layers))
        if (c->object().tag() == tag && !skipped(c->object())) return true;
    return false;
}

}  // namespace rideout
