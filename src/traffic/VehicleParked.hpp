#pragma once
// A parked-car spot: spawns a vehicle standing at its own pose when the traffic spawner asks and no
// parked car ("carcollider") is within 50 m.
#include "platform/core/Component.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {

class AIContoller;

class VehicleParked : public Component {
public:
    Ref<SceneObject> AIController;  ///< root of the spot's hierarchy
    TemplateRef aiCar;              ///< template drawn by the last attempt
    Ref<AIContoller> ACScript;      ///< the traffic registry
    float stopDistance = 50.0f;     ///< m, a parked car this near blocks spawning
    float InstantiateTime = 0.0f;   ///< nothing reads it: spots are not timed
    int random = 0;                 ///< nothing reads it

    static constexpr const char* kSpawnName = "AICarPark";

    /// One spawn attempt, called by the traffic spawner every frame the spot is in its ring.
    void InstantiateCar();

    void awake() override;
    void onDebugDraw(DebugDraw& draw) override;
};

}  // namespace rideout
