/*
 * Fans one call out to nine registration functions, handing each the same registry in turn.
 */
#include "platform/physics/PhysicsTypes.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

// Each file of the folder registers its own types.
void registerBoxColliderTypes(TypeRegistry& types);
// No header carries these declarations, so a parameter list that differs from its definition shows
// up only at link time.
void registerCapsuleColliderTypes(TypeRegistry& types);
void registerConeTwistJointTypes(TypeRegistry& types);
void registerFrictionCurveTypes(TypeRegistry& types);
void registerHingeJointTypes(TypeRegistry& types);
void registerMeshColliderTypes(TypeRegistry& types);
void registerRigidBodyTypes(TypeRegistry& types);
void registerSphereColliderTypes(TypeRegistry& types);
void registerWheelColliderTypes(TypeRegistry& types);

// A new function needs both a declaration above and a call here; without the call everything still
// builds, but this function leaves its types unregistered.
void registerPhysicsTypes(TypeRegistry& types) {
    registerBoxColliderTypes(types);
    registerCapsuleColliderTypes(types);
    registerConeTwistJointTypes(types);
    registerFrictionCurveTypes(types);
    registerHingeJointTypes(types);
    registerMeshColliderTypes(types);
    registerRigidBodyTypes(types);
    registerSphereColliderTypes(types);
    registerWheelColliderTypes(types);
}

}  // namespace rideout
