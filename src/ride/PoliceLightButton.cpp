#include "ride/PoliceLightButton.hpp"

#include "camera/BikeCamera.hpp"
#include "effects/PoliceLights.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/core/Transform.hpp"

namespace rideout {

void registerPoliceLightButtonTypes(TypeRegistry& types) {
    types.component<PoliceLightButton>("PoliceLightButton",
                                       [](auto& t) { t.fields(RIDEOUT_FIELDS(chaseCamera, button)); });
}

void PoliceLightButton::update() {
    SceneObject* shown = button.get();
    if (!shown) return;
    const BikeCamera* camera = chaseCamera.get();
    // The camera's switch looks for the light bar on the followed object itself; so does this.
    const bool lightBar = camera && camera->target && camera->target->object().get<PoliceLights>();
    if (shown->activeSelf() != lightBar) shown->setActive(lightBar);
}

}  // namespace rideout
