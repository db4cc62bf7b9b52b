// Built as part of the physics module by the Layers.UpwardInclude test, which passes only when this
// file fails to build because the bike's header cannot be found from there.
#include "bike/BikeControl.hpp"
#include "platform/physics/RigidBody.hpp"
