/*
 * Keeps a lamp's texture in step with the stop flag of a lane node by subscription. watchWay()
 * puts the light on the node's list, the flag calls show() when its value changes, and onDisable()
 * takes the light off again. show() caches the renderer and the last texture given, so repeated
 * calls cost little.
 */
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

void TrafficLight::start() { watchWay(); }

void TrafficLight::onEnable() {
    // Before its start the light has no node yet; its start watches one.
    if (hasStarted()) watchWay();
}

void TrafficLight::onDisable() {
    if (VehicleWay* node = node_.get()) node->stop.unwatch(*this);
    // With node_ empty, a show() call on a disabled light returns before it touches the lamp.
    node_.reset();
}

void TrafficLight::watchWay() {
    // Way may name another node by now; without this the old node would go on calling show().
    if (VehicleWay* old = node_.get()) old->stop.unwatch(*this);
    const SceneObject* way = Way.get();
    node_.reset(way ? way->get<VehicleWay>() : nullptr);
    if (VehicleWay* node = node_.get()) node->stop.watch(*this);
    show();
}

void TrafficLight::show() {
    SceneObject* lamp = renderObject.get();
    // The second test repeats the lookup while the lamp object exists but no live renderer is held
    // for it.
    if (lamp != resolvedLamp_ || (lamp && !lamp_)) {
        resolvedLamp_ = lamp;
        lamp_.reset(lamp ? lamp->get<MeshRenderer>() : nullptr);
    }
    const VehicleWay* node = node_.get();
    MeshRenderer* renderer = lamp_.get();
    if (!node || !renderer) return;
    const std::shared_ptr<Texture>& wanted = node->stop ? redLight : greenLight;
    // Written only on a change: the first write gives the lamp its own material.
    if (renderer == shownOn_ && wanted.get() == shown_) return;
    // A lamp still without its own material is written even when its texture already matches.
    if (!renderer->hasInstance() || renderer->mainTexture() != wanted) renderer->setMainTexture(wanted);
    shownOn_ = renderer;
    shown_ = wanted.get();
}

}  // namespace rideout
