#include "bike/BikePaint.hpp"

#include "platform/core/Reflection.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/MeshRenderer.hpp"

namespace rideout {

RIDEOUT_COMPONENT(BikePaint, {
    t.field("colour", &BikePaint::colour);
    t.field("emission", &BikePaint::emission);
    t.field("lit", &BikePaint::lit);
})

void BikePaint::awake() {
    for (MeshRenderer* r : object().getAll<MeshRenderer>()) {
        Material& m = r->editMaterial(0);
        m.colour = colour;
        m.emission = emission;
        m.lit = lit;
    }
}

}  // namespace rideout
