/*
 * Looks up the ride manager once in start, then calls its FadeAnim whenever a collider tagged
 * "PlayerBody" enters.
 */
#include "ride/WaterTrigger.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/physics/Collider.hpp"
#include "ride/GameManager.hpp"

namespace rideout {

void registerWaterTriggerTypes(TypeRegistry& types) {
    types.component<WaterTrigger>("WaterTrigger", [](auto& t) { t.fields(RIDEOUT_FIELDS(gm)); });
}

void WaterTrigger::start() {
    SceneObject* holder = engine().find("GameManager");
    // A missing object and a missing component both leave gm empty, and onTriggerEnter then does
    // nothing.
    gm.reset(holder ? holder->get<GameManager>() : nullptr);
}

void WaterTrigger::onTriggerEnter(Collider& other) {
    if (other.object().tag() != "PlayerBody") return;
    if (GameManager* manager = gm.get()) manager->FadeAnim();
}

}  // namespace rideout
