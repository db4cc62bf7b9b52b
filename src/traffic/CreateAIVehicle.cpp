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
    if (SceneObject* root = engine().findPath("/AIContoller")) ACScript.reset(root->get<AIContoller>());
}

void CreateAIVehicle::update() {
    const AIContoller* registry = ACScript.get();
    if (!registry) return;
    const glm::vec3 at = transform().position();
    gather(at);
    if (registry->numVehicles >= registry->AIVehicle.maxVehicles) return;
    for (Collider* c : found_) {
        SceneObject& point = c->object();
        const float d = glm::distance(at, point.transform().position());
        if (!(d > kInnerRadius && d < kOuterRadius)) continue;
        if (VehicleWay* node = point.get<VehicleWay>()) node->InstantiateCar();
        else if (VehicleParked* spot = point.get<VehicleParked>()) spot->InstantiateCar();
    }
}

void CreateAIVehicle::gather(const glm::vec3& at) {
    const std::uint64_t generation = engine().structureGeneration();
    if (gatheredGeneration_ == generation && gatheredMask_ == PointMask &&
        glm::distance(at, gatheredAt_) <= kReuseReach)
        return;
    PhysicsWorld::of(engine()).overlapSphere(at, kOuterRadius + kReuseReach, found_, PointMask);
    gatheredAt_ = at;
    gatheredGeneration_ = generation;
    gatheredMask_ = PointMask;
}

}  // namespace rideout
