/*
 * Turns the player's surroundings into spawn requests. Start finds the registry; each update then
 * refreshes a cached list of nearby colliders, stops if the registry is full, and asks the lane
 * nodes and parking spots inside the ring to spawn. The cache's two lists share an index, so they
 * must be refilled together.
 */
#include "traffic/CreateAIVehicle.hpp"

#include "platform/core/Engine.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "traffic/AIContoller.hpp"
#include "traffic/VehicleParked.hpp"
#include "traffic/VehicleWay.hpp"

namespace rideout {

void registerCreateAIVehicleTypes(TypeRegistry& types) {
    types.component<CreateAIVehicle>("CreateAIVehicle", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(PointMask, ACScript));
    });
}

void CreateAIVehicle::start() {
    // Without that root object, a reference set beforehand stays; without any registry, update
    // does nothing.
    if (SceneObject* root = engine().findPath("/AIContoller")) ACScript.reset(root->get<AIContoller>());
}

void CreateAIVehicle::update() {
    const AIContoller* registry = ACScript.get();
    if (!registry) return;
    const glm::vec3 at = transform().position();
    gather(at);
    if (registry->numVehicles >= registry->AIVehicle.maxVehicles) return;
    for (std::size_t i = 0; i < found_.size(); ++i) {
        const glm::vec3 offset = foundAt_[i] - at;
        // The 1% margins leave borderline points to the exact test: squared limits 10100 and 6336
        // mean about 100.5 and 79.6 m.
        const float d2 = glm::dot(offset, offset);
        // A squared test for the far ones first; the ring itself is measured as the distance.
        if (d2 >= 1.01f * kOuterRadius * kOuterRadius || d2 <= 0.99f * kInnerRadius * kInnerRadius) continue;
        const float d = glm::length(offset);
        if (!(d > kInnerRadius && d < kOuterRadius)) continue;
        SceneObject& point = found_[i]->object();
        if (VehicleWay* node = point.get<VehicleWay>()) node->InstantiateCar();
        else if (VehicleParked* spot = point.get<VehicleParked>()) spot->InstantiateCar();
    }
}

void CreateAIVehicle::gather(const glm::vec3& at) {
    PhysicsWorld& world = PhysicsWorld::of(engine());
    const std::uint64_t revision = world.colliderRevision();
    // After 15 m of travel, a point 100 m away lies at most 115 m from the old centre, inside the
    // 120 m gathered.
    if (gatheredRevision_ == revision && gatheredMask_ == PointMask && glm::distance(at, gatheredAt_) <= kReuseReach)
        return;
    world.overlapSphere(at, kOuterRadius + kReuseReach, found_, PointMask);
    foundAt_.clear();
    for (const Collider* c : found_) foundAt_.push_back(c->object().transform().position());
    gatheredAt_ = at;
    gatheredRevision_ = revision;
    gatheredMask_ = PointMask;
}

}  // namespace rideout
