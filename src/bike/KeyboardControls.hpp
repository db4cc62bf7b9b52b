#pragma once
// Rides with the keyboard through the on-screen controls: a key press and release call the same
// CanvasController operations as the buttons' press and release. W/S or the up/down arrows are
// throttle and back, A/D or the left/right arrows steer, space is the hand brake, either Shift the
// power shift. With tilt steering on, the steer keys tilt the simulated accelerometer instead.
#include "platform/core/Component.hpp"

namespace rideout {

class CanvasController;

class KeyboardControls : public Component {
public:
    float tiltAmount = 0.5f;            ///< accelerometer x (in g) given while a steer key is held
    Ref<CanvasController> controller;   ///< found on "CanvasCotroller" while empty

    void update() override;

private:
    bool forward_ = false, back_ = false, left_ = false, right_ = false, brake_ = false, nitro_ = false;
    bool tilting_ = false;
};

}  // namespace rideout
