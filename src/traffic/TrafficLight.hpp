#pragma once
// A traffic light: its lamp shows the red texture while its lane node's `stop` is set, else the green.
#include <memory>

#include "platform/core/Component.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/render/Texture.hpp"

namespace rideout {

class MeshRenderer;
class VehicleWay;

class TrafficLight : public Component {
public:
    Ref<SceneObject> Way;           ///< the lane node whose stop flag is shown
    Ref<SceneObject> renderObject;  ///< the lamp mesh
    std::shared_ptr<Texture> redLight;
    std::shared_ptr<Texture> greenLight;

    void update() override;

private:
    // The node's and the lamp's components, found again whenever Way or renderObject changes.
    const SceneObject* resolvedWay_ = nullptr;
    const SceneObject* resolvedLamp_ = nullptr;
    Ref<VehicleWay> node_;
    Ref<MeshRenderer> lamp_;
    // What the lamp was last given, so an unchanged light writes nothing.
    const MeshRenderer* shownOn_ = nullptr;
    const Texture* shown_ = nullptr;
};

}  // namespace rideout
