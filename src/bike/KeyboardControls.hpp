#pragma once
// Rides with the keyboard and a gamepad through the on-screen controls: a key press and release call
// the same CanvasController operations as the buttons' press and release. W/S, the up/down arrows,
// the triggers or the pad's up/down are throttle and back; A/D, the left/right arrows, the left
// stick or the pad's left/right steer; space or pad A is the hand brake, either Shift or pad B the
// power shift. With tilt steering on, the steer keys and the stick tilt the simulated accelerometer.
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
