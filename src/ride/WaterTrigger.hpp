#pragma once
// A water volume: when the rider's body ("PlayerBody") enters it, the ride manager mutes the sound
// and shows the fade panel, whose animation then respawns the motorcycle.
#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"

namespace rideout {

class GameManager;

class WaterTrigger : public Component {
public:
    Ref<GameManager> gm;  ///< the ride manager on the scene object "GameManager", found at start

    void start() override;
    void onTriggerEnter(Collider& other) override;
};

}  // namespace rideout
