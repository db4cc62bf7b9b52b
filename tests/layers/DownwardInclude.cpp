// Built as part of the physics module by the Layers.DownwardInclude test: headers of the module and
// of those below it are found.
#include "platform/core/Engine.hpp"
#include "platform/math/Euler.hpp"
#include "platform/physics/RigidBody.hpp"
