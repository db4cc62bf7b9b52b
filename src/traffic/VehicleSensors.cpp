#include "traffic/VehicleSensors.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Engine.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/math/Smoothing.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/SphereCollider.hpp"
#include "traffic/AIContoller.hpp"
#include "traffic/TaggedOverlap.hpp"

namespace rideout {

namespace {

struct ObstacleRay {
    glm::vec3 origin;     ///< in the sensor's frame, its scale applying
    glm::vec3 direction;  ///< in the sensor's frame, rotated only
    float length;         ///< m
    float dodge;          ///< steerEvent target in degrees; 0 = the centre ray, which brakes
};
constexpr ObstacleRay kRays[] = {
    {{-10.0f, 0.0f, 0.0f}, {-1.5f, 0.0f, 6.0f}, 6.0f, 60.0f},
    {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 3.0f}, 3.0f, 0.0f},
    {{10.0f, 0.0f, 0.0f}, {1.5f, 0.0f, 6.0f}, 6.0f, -60.0f},
};

glm::vec2 ground(const glm::vec3& v) { return {v.x, v.z}; }

/// An object's shape on the ground: the middle of its own box (or sphere) and the half edges
/// from it to its corners; an object of neither has none.
struct Footprint {
    glm::vec2 centre{0.0f};
    glm::vec2 halfX{0.0f}, halfZ{0.0f};
};

Footprint boxFootprint(const BoxCollider& box) {
    const glm::mat4 m = box.transform().localToWorld();
    return {ground(glm::vec3(m * glm::vec4(box.center(), 1.0f))), ground(glm::vec3(m[0])) * (0.5f * box.size().x),
            ground(glm::vec3(m[2])) * (0.5f * box.size().z)};
}

Footprint sphereFootprint(const SphereCollider& sphere) {
    const Transform& t = sphere.transform();
    const glm::vec3 scale = glm::abs(t.lossyScale());
    const float r = sphere.radius() * std::max({scale.x, scale.y, scale.z});
    return {ground(t.toWorldPoint(sphere.center())), {r, 0.0f}, {0.0f, r}};
}

bool footprintOf(const SceneObject& o, Footprint& out) {
    for (const auto& component : o.components()) {
        Component* c = component.get();
        if (!c->isLive() || c->pendingDestroy()) continue;
        if (const auto* box = componentCast<BoxCollider>(c)) {
            out = boxFootprint(*box);
            return true;
        }
        if (const auto* sphere = componentCast<SphereCollider>(c)) {
            out = sphereFootprint(*sphere);
            return true;
        }
    }
    return false;
}

/// The footprint of objects()[i] of gathered places, from the shapes they keep.
bool footprintOf(const TaggedPlaces& places, std::size_t i, Footprint& out) {
    for (const TaggedPlaces::Shape* s = places.shapesBegin(i); s != places.shapesEnd(i); ++s) {
        if (!s->collider->isLive() || s->collider->pendingDestroy()) continue;
        if (s->box) {
            out = boxFootprint(*s->box);
            return true;
        }
        if (s->sphere) {
            out = sphereFootprint(*s->sphere);
            return true;
        }
    }
    return false;
}

/// A footprint in a vehicle's ground frame: the middle's offsets (x to the right, z ahead) and
/// the half extents along them.
struct Placed {
    float x, z, halfX, halfZ;
    /// Whether part of it lies within `band` m either side of the path's middle line.
    bool inPath(float band) const { return x + halfX > -band && x - halfX < band; }
    /// m of ground between `me`'s front and its near side.
    float gapAhead(const Placed& me) const { return z - halfZ - me.halfZ; }
};

Placed place(const Footprint& f, const glm::vec2& origin, const glm::vec2& right, const glm::vec2& ahead) {
    const glm::vec2 d = f.centre - origin;
    return {glm::dot(d, right), glm::dot(d, ahead),
            std::abs(glm::dot(f.halfX, right)) + std::abs(glm::dot(f.halfZ, right)),
            std::abs(glm::dot(f.halfX, ahead)) + std::abs(glm::dot(f.halfZ, ahead))};
}

glm::vec2 groundDirection(const glm::vec3& v) {
    const glm::vec2 g = ground(v);
    const float length = glm::length(g);
    return length > 1e-6f ? g / length : glm::vec2(0.0f);
}

glm::vec2 groundVelocity(const SceneObject& o) {
    const RigidBody* body = o.get<RigidBody>();
    return body ? ground(body->velocity()) : glm::vec2(0.0f);
}

/// m beyond the stopping reach within which an object's middle may lie and still reach into it.
constexpr float kObjectReach = 6.0f;
constexpr float kBesideHeading = 0.7071f;  // cos 45°

}  // namespace

float VehicleSensors::stoppingReach(float speed, float closing) {
    const float c = std::max(closing, 0.0f);
    return c * c / (2.0f * kStopDeceleration) + kStopMargin + kHeadway * std::max(speed, 0.0f);
}

namespace {
/// The look-round from `mine`, `self`'s footprint.
VehicleSensors::TrafficReading lookRoundFrom(Engine& engine, const SceneObject& self, const Footprint& mine,
                                             AIContoller* registry, VehicleSensors::Looking looking) {
    using VS = VehicleSensors;
    VS::TrafficReading reading;
    const glm::vec2 ahead = groundDirection(self.transform().forward());
    const glm::vec2 right = groundDirection(self.transform().right());
    if (ahead == glm::vec2(0.0f) || right == glm::vec2(0.0f)) return reading;
    const Placed me = place(mine, mine.centre, right, ahead);
    const glm::vec2 velocity = groundVelocity(self);
    const float speed = glm::dot(velocity, ahead);
    const float band = me.halfX + VS::kPathMargin;
    const float farthest = me.halfZ + VS::stoppingReach(speed, speed) + kObjectReach;

    TaggedPlaces vehiclesHere("Vehicle"), obstaclesHere("Collider");
    TaggedPlaces& vehicles = registry ? registry->vehiclePlaces() : vehiclesHere;
    TaggedPlaces& obstacles = registry ? registry->obstaclePlaces() : obstaclesHere;
    const bool withObstacles = looking == VS::Looking::everything;
    vehicles.refresh(engine);
    if (withObstacles) obstacles.refresh(engine);
    const glm::vec3 at = self.transform().position();
    auto consider = [&](TaggedPlaces& places, auto&& judge) {
        const auto& positions = places.positions();
        const auto [first, last] = places.alongX(at.x - farthest, at.x + farthest);
        for (const std::size_t* k = first; k != last; ++k) {
            const std::size_t i = *k;
            const glm::vec3 d = positions[i] - at;
            if (d.x * d.x + d.z * d.z > farthest * farthest) continue;
            const SceneObject* o = places.objects()[i];
            if (o == &self || o->transform().isChildOf(self.transform())) continue;
            Footprint f;
            if (footprintOf(places, i, f)) judge(*o, place(f, mine.centre, right, ahead));
        }
    };

    consider(vehicles, [&](const SceneObject& o, const Placed& p) {
        const bool middleAhead = p.z > 0.0f || (p.z == 0.0f && o.id() < self.id());
        if (!middleAhead) return;
        if (p.inPath(band)) {
            const float closing = speed - glm::dot(groundVelocity(o), ahead);
            if (p.gapAhead(me) <= VS::stoppingReach(speed, closing)) reading.vehicleAhead = true;
            return;
        }
        const float apart = std::max(p.x - p.halfX - me.halfX, -me.halfX - (p.x + p.halfX));
        const bool alongside = p.z - p.halfZ < me.halfZ && apart < VS::kBesideGap;
        if (alongside && glm::dot(groundDirection(o.transform().forward()), ahead) > kBesideHeading)
            reading.yieldBeside = true;
    });

    if (!withObstacles) return reading;
    float nearest = VS::stoppingReach(speed, speed);
    consider(obstacles, [&](const SceneObject&, const Placed& p) {
        const float gap = p.gapAhead(me);
        if (!p.inPath(band) || p.z <= 0.0f || gap > nearest) return;
        nearest = gap;
        reading.obstacleAhead = true;
        reading.obstacleSide = p.x;
    });
    return reading;
}
}  // namespace

VehicleSensors::TrafficReading VehicleSensors::lookRound(Engine& engine, const SceneObject& self,
                                                         AIContoller* registry) {
    Footprint mine;
    if (!footprintOf(self, mine)) return {};
    return lookRoundFrom(engine, self, mine, registry, Looking::everything);
}

VehicleSensors::TrafficReading VehicleSensors::lookRound(Engine& engine, const SceneObject& self,
                                                         const BoxCollider& footprint, AIContoller* registry,
                                                         Looking looking) {
    return lookRoundFrom(engine, self, boxFootprint(footprint), registry, looking);
}

bool VehicleSensors::playerNear(const SceneObject* player, const Transform* front, float frontReach,
                                const Transform* right, const Transform* left, float sideReach, bool turning) {
    if (!player) return false;
    const glm::vec3 at = player->transform().position();
    auto within = [&](const Transform* sensor, float reach) {
        return sensor && glm::distance(at, sensor->position()) < reach;
    };
    return within(front, frontReach) || (turning && (within(right, sideReach) || within(left, sideReach)));
}

VehicleSensors::RayReading VehicleSensors::castObstacleRays(Engine& engine, const Transform& sensor,
                                                            const SceneObject& self, AIContoller* registry,
                                                            ObstacleTest isObstacle,
                                                            std::span<TaggedPlaces* const> counted, float dt,
                                                            float& steerEvent, RayHit& hit) {
    RayReading reading;
    // A ray counts only on a tagged collider, and none reaches farther from the sensor than its
    // start's offset plus its length: with no tagged object that near (the vehicle's own aside)
    // none can count, so none is cast.
    const glm::vec3 sensorAt = sensor.position();
    float reach = 0.0f;
    for (const ObstacleRay& ray : kRays)
        reach = std::max(reach, glm::distance(sensor.toWorldPoint(ray.origin), sensorAt) + ray.length);
    static const std::string vehicleTag = "Vehicle", colliderTag = "Collider";
    const bool near = registry ? taggedColliderWithin(engine, registry->vehiclePlaces(), sensorAt, reach, &self) ||
                                     taggedColliderWithin(engine, registry->obstaclePlaces(), sensorAt, reach, &self)
                               : taggedColliderWithin(engine, vehicleTag, sensorAt, reach, &self) ||
                                     taggedColliderWithin(engine, colliderTag, sensorAt, reach, &self);
    if (!near) return reading;
    const PhysicsWorld& world = PhysicsWorld::of(engine);
    for (const ObstacleRay& ray : kRays) {
        const glm::vec3 origin = sensor.toWorldPoint(ray.origin);
        const glm::vec3 direction = glm::normalize(sensor.toWorldDirection(ray.direction));
        // The ray counts only on a collider of the counted places; where none of them may lie on
        // it (a vehicle near, but beside it), it is not cast.
        bool given = false, mayCount = false;
        for (TaggedPlaces* places : counted)
            if (places) {
                given = true;
                if ((mayCount = taggedColliderMayMeetRay(engine, *places, origin, direction, ray.length, &self))) break;
            }
        if (given && !mayCount) continue;
        if (!world.raycast(origin, direction, hit, ray.length) || !isObstacle(hit.object())) continue;
        if (ray.dodge == 0.0f) {
            reading.centre = true;
            reading.centreHit = hit.object();
        } else {
            reading.dodged = true;
            steerEvent = math::smoothstep(steerEvent, ray.dodge, dt * 8.0f);
        }
    }
    return reading;
}

}  // namespace rideout
