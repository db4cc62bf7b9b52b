#pragma once
// Places the motorcycle chosen in the menu (preference "Car") at this object's pose when the scene
// starts: the test track's stand-in for the ride manager's spawn.
#include <string>

#include "platform/core/Component.hpp"

namespace rideout {

class BikeSpawner : public Component {
public:
    std::string templatePrefix = "Motorbike";  ///< template name before the motorcycle's number
    int bikeCount = 4;                         ///< motorcycles on offer; "Car" outside 0..count−1 picks 0
    Ref<SceneObject> spawned;                  ///< the motorcycle placed, once started

    void start() override;
};

}  // namespace rideout
