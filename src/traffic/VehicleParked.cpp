/*
 * Places a parked vehicle at this object's own position and rotation when asked, unless a tagged
 * collider lies within stopDistance. awake() finds the registry on the hierarchy's root, and
 * InstantiateCar() takes both the parked places and the template from it.
 */
#include "traffic/VehicleParked.hpp"

#include "platform/core/Engine.hpp"
#include "platform/debug/DebugDraw.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "traffic/AIContoller.hpp"
#include "traffic/TaggedOverlap.hpp"

namespace rideout {

void registerVehicleParkedTypes(TypeRegistry& types) {
    types.component<VehicleParked>("VehicleParked", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(AIController, aiCar, ACScript, stopDistance, InstantiateTime, random));
        t.ops(RIDEOUT_OPS(InstantiateCar));
    });
}

namespace {
const std::string kParkedTag = "carcollider";
}  // namespace

void VehicleParked::awake() {
    SceneObject* root = object().root();
    AIController.reset(root);
    ACScript.reset(root ? root->get<AIContoller>() : nullptr);
}

void VehicleParked::InstantiateCar() {
    Engine& e = engine();
    const glm::vec3 at = transform().position();
    AIContoller* registry = ACScript.get();
    // Without a registry the test falls back to a search by tag, but the draw below then yields an
    // empty template and nothing spawns.
    const bool blocked = registry ? taggedColliderWithin(e, registry->parkedPlaces(), at, stopDistance)
                                  : taggedColliderWithin(e, kParkedTag, at, stopDistance);
    // Drawn before the blocked result is acted on, so aiCar can change on an attempt that spawns
    // nothing.
    aiCar = registry ? registry->drawTemplate(e.random()) : TemplateRef{};
    if (aiCar.empty() || blocked) return;
    if (SceneObject* car = e.instantiate(aiCar.name, at, transform().rotation())) car->setName(kSpawnName);
}

void VehicleParked::onDebugDraw(DebugDraw& draw) {
    draw.setColour({0.0f, 1.0f, 1.0f, 1.0f});
    draw.ray(transform().position(), transform().forward());
    draw.sphere(transform().position(), 0.5f);
}

}  // namespace rideout
