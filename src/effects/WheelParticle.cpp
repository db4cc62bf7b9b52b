/*
 * Hands back the effect a slot already holds, or makes one and stores it; the slot is filled only
 * after a successful copy, so a failed one is tried again on the next call.
 */
#include "effects/WheelParticle.hpp"

#include "platform/audio/AudioSource.hpp"
#include "platform/core/Engine.hpp"

namespace rideout {

SceneObject* wheelParticle(Ref<SceneObject>& slot, const TemplateRef& effect, Transform& vehicle,
                           const Transform* wheel) {
    if (SceneObject* fx = slot.get()) return fx;
    const glm::vec3 at = wheel ? wheel->position() : vehicle.position();
    SceneObject* fx = vehicle.object().engine().instantiate(effect.name, at, glm::quat(1, 0, 0, 0), &vehicle);
    if (!fx) return nullptr;
    fx->setName("WheelParticle");
    fx->add<AudioSource>();
    slot.reset(fx);
    return fx;
}

}  // namespace rideout
