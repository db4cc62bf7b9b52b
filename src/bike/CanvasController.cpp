/*
 * Keeps the held state of the riding controls, written by the registered button operations and
 * then overridden each frame by automatic throttle and tilt. start() reads both modes from the
 * preferences, and update() works from the stored flags.
 */
#include "bike/CanvasController.hpp"

#include <glm/geometric.hpp>

#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"
#include "settings/PreferenceKeys.hpp"

namespace rideout {

void registerCanvasControllerTypes(TypeRegistry& types) {
    types.component<CanvasController>("CanvasController", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(moveLeft, moveRight, handBrake, moveForward, moveBack, nitro, autoGas, tilt,
                                canRotate));
        t.ops(RIDEOUT_OPS(MoveLeftOn, MoveLeftOff, MoveRightOn, MoveRightOff, HandBrakeOn, HandBrakeOff,
                          MoveForwardOn, MoveForwardOff, MoveBackOn, MoveBackOff, NitroOn, NitroOff,
                          CanRotateOn, CanRotateOff, ResetToDefault));
    });
}

void CanvasController::ResetToDefault() {
    moveBack = false;
    moveLeft = false;
    moveRight = false;
    handBrake = false;
    moveForward = false;
}

void CanvasController::start() {
    const Preferences& prefs = engine().prefs();
    tilt = prefkeys::get(prefs, prefkeys::kControl) == 2;
    autoGas = prefkeys::get(prefs, prefkeys::kAutoGas) == 1;
}

void CanvasController::update() {
    // Overwrites the throttle button each frame, so after ResetToDefault() the throttle comes back
    // on at the next update.
    if (autoGas) moveForward = !moveBack;
    if (tilt) {
        const glm::vec3 reading = engine().input().accelerometer();
        const float length = glm::length(reading);
        // A zero reading (no sensor) counts as level.
        const float a = length > 0.0f ? reading.x / length : 0.0f;
        // Dividing by the length leaves only direction: x 0.3 at length 1.5 gives 0.2 and steers
        // right. At rest, the 0.1 dead zone is about 5.7 degrees of tilt either way.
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
