#include "traffic/TrafficLight.hpp"

#include "platform/core/SceneObject.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "traffic/VehicleWay.hpp"

namespace rideout {

void registerTrafficLightTypes(TypeRegistry& types) {
    types.component<TrafficLight>("TrafficLight", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(Way, renderObject, redLight, greenLight));
    });
}

void TrafficLight::update() {
    const SceneObject* way = Way.get();
    const VehicleWay* node = way ? way->get<VehicleWay>() : nullptr;
    SceneObject* lamp = renderObject.get();
    MeshRenderer* renderer = lamp ? lamp->get<MeshRenderer>() : nullptr;
    if (!node || !renderer) return;
    const std::shared_ptr<Texture>& wanted = node->stop ? redLight : greenLight;
    // Written only on a change: the first write gives the lamp its own material.
    if (!renderer->hasInstance() || renderer->mainTexture() != wanted) renderer->setMainTexture(wanted);
}

}  // namespace rideout
