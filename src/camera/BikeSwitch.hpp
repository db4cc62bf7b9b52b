#pragma once
// Hands the controls and the chase camera from one motorcycle to another: keys 1 to 4 pick the
// first four, and `CurrentBikeActive` is the entry point for a selection widget. Given a spawner, it
// takes the motorcycles that one placed as `Bikes` when the scene starts and hands the controls and
// the camera to the chosen one.
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"

namespace rideout {

class BikeSpawner;

class BikeSwitch : public Component {
public:
    std::vector<Ref<Transform>> Bikes;  ///< the motorcycles that can be switched
    Ref<Transform> MyCamera;            ///< carries the chase camera
    Ref<BikeSpawner> spawner;           ///< optional: `Bikes` are what it placed (it must start first)

    /// Makes motorcycle `current` (an index into `Bikes`) the controlled and followed one; every
    /// other one ignores input. An index outside `Bikes` leaves the camera alone and none controlled.
    void CurrentBikeActive(int current);

    void start() override;
    void update() override;
};

}  // namespace rideout
