#pragma once
// Hands the controls and the chase camera from one motorcycle to another: keys 1 to 4 pick the
// first four, and `CurrentBikeActive` is the entry point for a selection widget.
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"

namespace rideout {

class BikeSwitch : public Component {
public:
    std::vector<Ref<Transform>> Bikes;  ///< the motorcycles that can be switched
    Ref<Transform> MyCamera;            ///< carries the chase camera

    /// Makes motorcycle `current` (an index into `Bikes`) the controlled and followed one; every
    /// other one ignores input. An index outside `Bikes` leaves the camera alone and none controlled.
    void CurrentBikeActive(int current);

    void update() override;
};

}  // namespace rideout
