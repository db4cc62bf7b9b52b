/*
 * Gathers the registration functions of the traffic components into one call, handing the same
 * registry to each in turn. The functions are declared here by hand, so their signatures must
 * match the definitions in the other files.
 */
#include "traffic/TrafficTypes.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

// Each file of the folder registers its own types.
void registerAIContollerTypes(TypeRegistry& types);
void registerAIVehicleTypes(TypeRegistry& types);
void registerAIVehicleBodyTypes(TypeRegistry& types);
void registerCarControllerTypes(TypeRegistry& types);
void registerCreateAIVehicleTypes(TypeRegistry& types);
void registerTrafficLightTypes(TypeRegistry& types);
void registerVehicleParkedTypes(TypeRegistry& types);
void registerVehiclePathTypes(TypeRegistry& types);
void registerVehicleWayTypes(TypeRegistry& types);
void registerVehicleWaysTypes(TypeRegistry& types);

// A new component needs both a declaration above and a call here. A declared function that is
// called but not defined fails at link time, while a forgotten call builds quietly and leaves that
// type out of this pass.
void registerTrafficTypes(TypeRegistry& types) {
    registerAIContollerTypes(types);
    registerAIVehicleTypes(types);
    registerAIVehicleBodyTypes(types);
    registerCarControllerTypes(types);
    registerCreateAIVehicleTypes(types);
    registerTrafficLightTypes(types);
    registerVehicleParkedTypes(types);
    registerVehiclePathTypes(types);
    registerVehicleWayTypes(types);
    registerVehicleWaysTypes(types);
}

}  // namespace rideout
