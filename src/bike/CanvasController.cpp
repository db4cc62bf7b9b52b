#include "bike/CanvasController.hpp"

#include <glm/geometric.hpp>

#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"
#include "ride/PreferenceKeys.hpp"

namespace rideout {

RIDEOUT_COMPONENT(CanvasController, {
    t.field("moveLeft", &CanvasController::moveLeft);
    t.field("moveRight", &CanvasController::moveRight);
    t.field("handBrake", &CanvasController::handBrake);
    t.field("moveForward", &CanvasController::moveForward);
    t.field("moveBack", &CanvasController::moveBack);
    t.field("nitro", &CanvasController::nitro);
    t.field("autoGas", &CanvasController::autoGas);
    t.field("tilt", &CanvasController::tilt);
    t.field("canRotate", &CanvasController::canRotate);
    t.op("MoveLeftOn", &CanvasController::MoveLeftOn);
    t.op("MoveLeftOff", &CanvasController::MoveLeftOff);
    t.op("MoveRightOn", &CanvasController::MoveRightOn);
    t.op("MoveRightOff", &CanvasController::MoveRightOff);
    t.op("HandBrakeOn", &CanvasController::HandBrakeOn);
    t.op("HandBrakeOff", &CanvasController::HandBrakeOff);
    t.op("MoveForwardOn", &CanvasController::MoveForwardOn);
    t.op("MoveForwardOff", &CanvasController::MoveForwardOff);
    t.op("MoveBackOn", &CanvasController::MoveBackOn);
    t.op("MoveBackOff", &CanvasController::MoveBackOff);
    t.op("NitroOn", &CanvasController::NitroOn);
    t.op("NitroOff", &CanvasController::NitroOff);
    t.op("CanRotateOn", &CanvasController::CanRotateOn);
    t.op("CanRotateOff", &CanvasController::CanRotateOff);
    t.op("ResetToDefault", &CanvasController::ResetToDefault);
})

void CanvasController::ResetToDefault() {
    moveBack = false;
    moveLeft = false;
    moveRight = false;
    handBrake = false;
    moveForward = false;
}

void CanvasController::start() {
    const Preferences& prefs = engine().prefs();
    tilt = prefs.getInt(prefkeys::kControl, prefkeys::kControlDefault) == 2;
    autoGas = prefs.getInt(prefkeys::kAutoGas, prefkeys::kAutoGasDefault) == 1;
}

void CanvasController::update() {
    if (autoGas) moveForward = !moveBack;
    if (tilt) {
        const glm::vec3 reading = engine().input().accelerometer();
        const float length = glm::length(reading);
        // A zero reading (no sensor) counts as level.
        const float a = length > 0.0f ? reading.x / length : 0.0f;
        if (a > 0.1f) {
            moveLeft = false;
            moveRight = true;
        } else if (a < -0.1f) {
            moveLeft = true;
            moveRight = false;
        } else {
            moveLeft = false;
            moveRight = false;
        }
    }
}

}  // namespace rideout
