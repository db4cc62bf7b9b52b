#include "platform/render/Light.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

RIDEOUT_ENUM(Light::Kind, {{"Directional", 0}, {"Point", 1}, {"Spot", 2}})

RIDEOUT_COMPONENT(Light, {
    t.field("kind", &Light::kind);
    t.field("intensity", &Light::intensity);
    t.field("colour", &Light::colour);
    t.field("range", &Light::range);
    t.field("spotAngle", &Light::spotAngle);
})

}  // namespace rideout
