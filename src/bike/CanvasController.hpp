#pragma once
// State of the on-screen riding controls: which steer, throttle, back, hand-brake
// and power-shift buttons are held. The layout buttons call its operations; with tilt steering the
// accelerometer replaces the steer buttons, and with automatic throttle the throttle stays pressed
// unless back is held. Sits on the scene object "CanvasCotroller".
#include "platform/core/Component.hpp"

namespace rideout {

class CanvasController : public Component {
public:
    bool moveLeft = false;     ///< steer-left button held (or tilt to the left)
    bool moveRight = false;    ///< steer-right button held (or tilt to the right)
    bool handBrake = false;    ///< hand-brake button held
    bool moveForward = false;  ///< throttle button held (or automatic throttle)
    bool moveBack = false;     ///< back/brake button held
    bool nitro = false;        ///< power-shift button held
    bool autoGas = false;      ///< automatic throttle on
    bool tilt = false;         ///< tilt steering on
    bool canRotate = false;    ///< set and cleared by its two operations only

    void MoveLeftOn() { moveLeft = true; }
    void MoveLeftOff() { moveLeft = false; }
    void MoveRightOn() { moveRight = true; }
    void MoveRightOff() { moveRight = false; }
    void HandBrakeOn() { handBrake = true; }
    void HandBrakeOff() { handBrake = false; }
    void MoveForwardOn() { moveForward = true; }
    void MoveForwardOff() { moveForward = false; }
    void MoveBackOn() { moveBack = true; }
    void MoveBackOff() { moveBack = false; }
    void NitroOn() { nitro = true; }
    void NitroOff() { nitro = false; }
    void CanRotateOn() { canRotate = true; }
    void CanRotateOff() { canRotate = false; }
    /// Releases the held buttons; `nitro` and `canRotate` are left as they are.
    void ResetToDefault();

    /// Step S: reads "Control" and "AutoGas" once, when first enabled.
    void start() override;
    /// Step U: automatic throttle, then tilt steering.
    void update() override;
};

}  // namespace rideout
