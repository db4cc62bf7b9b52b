#pragma once
// A traffic light: its lamp shows the red texture while its lane node's `stop` is set, else the green.
// It watches the node from its start (and again whenever it is switched back on): the node tells it
// when the flag changes, so nothing runs while the signal holds.
#include <memory>

#include "platform/core/Component.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/render/Texture.hpp"

namespace rideout {

class MeshRenderer;
class VehicleWay;

class TrafficLight : public Component {
public:
    Ref<SceneObject> Way;           ///< the lane node whose stop flag is shown, taken at start
    Ref<SceneObject> renderObject;  ///< the lamp mesh
    std::shared_ptr<Texture> redLight;
    std::shared_ptr<Texture> greenLight;

    /// Gives the lamp the texture of the node's flag as it stands now.
    void show();

    void start() override;
    void onEnable() override;
    void onDisable() override;

private:
    /// Watches the node `Way` names now (none once it names none) and shows its flag.
    void watchWay();

    Ref<VehicleWay> node_;  ///< the node watched
    // The lamp's renderer, found again whenever renderObject changes.
    const SceneObject* resolvedLamp_ = nullptr;
    Ref<MeshRenderer> lamp_;
    // What the lamp was last given, so an unchanged light writes nothing.
    const MeshRenderer* shownOn_ = nullptr;
    const Texture* shown_ = nullptr;
};

}  // namespace rideout
