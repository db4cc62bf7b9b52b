#include "traffic/TrafficLight.hpp"

#include "platform/core/SceneObject.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "traffic/VehicleWay.hpp"

namespace rideout {

RIDEOUT_COMPONENT(TrafficLight, {
    t.field("Way", &TrafficLight::Way);
    t.field("renderObject", &TrafficLight::renderObject);
    t.field("redLight", &TrafficLight::redLight);
    t.field("greenLight", &TrafficLight::greenLight);
})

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
