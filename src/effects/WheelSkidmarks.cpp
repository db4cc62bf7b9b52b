/*
 * Looks up vehicle, wheel and mark mesh at start, then turns the sideways slip of each physics
 * step into a new section or a break in the strip. lastSkidmark links the steps: it takes the
 * index AddSkidMark() returns into the next call.
 */
#include "effects/WheelSkidmarks.hpp"

#include <cmath>

#include "effects/Skidmarks.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/WheelCollider.hpp"

namespace rideout {

void registerWheelSkidmarksTypes(TypeRegistry& types) {
    types.component<WheelSkidmarks>("WheelSkidmarks", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(skidCaller, startSlipValue, skidmarks, lastSkidmark, wheel_col));
    });
}

void WheelSkidmarks::start() {
    skidCaller.reset(object().root());
    wheel_col.reset(object().get<WheelCollider>());
    skidmarks.reset(engine().findComponent<Skidmarks>());
    if (!skidmarks) Log::info("No skidmarks object found. Skidmarks will not be drawn");
}

void WheelSkidmarks::fixedUpdate() {
    WheelCollider* wheel = wheel_col.get();
    Skidmarks* marks = skidmarks.get();
    if (!wheel || !marks) return;
    WheelHit hit;
    // Off the ground the hit is reset, so nothing a failed query left in it is read.
    if (!wheel->groundHit(hit)) hit = WheelHit{};
    const float slip = std::fabs(hit.sidewaysSlip);
    if (slip <= startSlipValue) {
        lastSkidmark = -1;
        return;
    }
    glm::vec3 velocity(0.0f);
    if (SceneObject* caller = skidCaller.get())
        if (auto* body = caller->get<RigidBody>()) velocity = body->velocity();
    // Laid two steps ahead of the contact point.
    const glm::vec3 pos = hit.point + 2.0f * velocity * engine().time().fixedDelta();
    // Half the slip is the opacity: 0.5 gives 0.25, and from 2 upwards AddSkidMark() caps it at 1.
    lastSkidmark = marks->AddSkidMark(pos, hit.normal, slip * 0.5f, lastSkidmark);
}

}  // namespace rideout
