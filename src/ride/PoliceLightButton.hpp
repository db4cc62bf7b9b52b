#pragma once
// Shows the heads-up display's light-bar button only while the chase camera follows a motorcycle
// that carries a light bar, so the other motorcycles show no button that does nothing.
#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"

namespace rideout {

class BikeCamera;
class SceneObject;

class PoliceLightButton : public Component {
public:
    Ref<BikeCamera> chaseCamera;  ///< whose followed motorcycle is looked at
    Ref<SceneObject> button;      ///< shown or hidden

    void update() override;
};

}  // namespace rideout
