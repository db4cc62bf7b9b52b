/*
 * Copies the three paint fields into material 0 of the object's mesh renderers once, at awake, so
 * a field changed later does not show until awake runs again.
 */
#include "bike/BikePaint.hpp"

#include "platform/core/Reflection.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/MeshRenderer.hpp"

namespace rideout {

void registerBikePaintTypes(TypeRegistry& types) {
    types.component<BikePaint>("BikePaint", [](auto& t) { t.fields(RIDEOUT_FIELDS(colour, emission, lit)); });
}

void BikePaint::awake() {
    for (MeshRenderer* r : object().getAll<MeshRenderer>()) {
        Material& m = r->editMaterial(0);
        m.colour = colour;
        m.emission = emission;
        m.lit = lit;
    }
}

}  // namespace rideout
