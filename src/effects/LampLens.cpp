/*
 * Reduces the lamp to 0 or 1 on each update and writes the materials only when that differs from
 * shown_, whose initial -1 makes the first update write as well.
 */
#include "effects/LampLens.hpp"

#include "platform/core/Reflection.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/Light.hpp"
#include "platform/render/MeshRenderer.hpp"

namespace rideout {

void registerLampLensTypes(TypeRegistry& types) {
    types.component<LampLens>("LampLens", [](auto& t) { t.fields(RIDEOUT_FIELDS(glow)); });
}

void LampLens::update() {
    const Light* lamp = object().get<Light>();
    // A missing lamp counts as dark.
    const int lit = lamp && lamp->enabled() && lamp->intensity > 0.0f ? 1 : 0;
    if (lit == shown_) return;
    shown_ = lit;
    for (MeshRenderer* r : object().getAll<MeshRenderer>()) r->editMaterial(0).emission = lit ? glow : glm::vec3(0.0f);
}

}  // namespace rideout
