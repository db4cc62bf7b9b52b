#pragma once
// Mark emitter on a wheel collider's object: every physics step a wheel sliding sideways past
// startSlipValue adds a section to the scene's Skidmarks, joined to its previous one.
#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"

namespace rideout {

class SceneObject;
class Skidmarks;
class WheelCollider;

class WheelSkidmarks : public Component {
public:
    Ref<SceneObject> skidCaller;    ///< top of the wheel's hierarchy: the vehicle, whose body gives the velocity
    float startSlipValue = 0.4f;    ///< sideways slip (unitless) above which the wheel marks
    Ref<Skidmarks> skidmarks;       ///< the scene's mark mesh
    int lastSkidmark = -1;          ///< absolute index of this wheel's previous section, −1 with no open strip
    Ref<WheelCollider> wheel_col;   ///< the wheel on this object

    void start() override;
    void fixedUpdate() override;
};

}  // namespace rideout
