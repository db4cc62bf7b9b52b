#pragma once
// The traffic spawner. It rides on the player's motorcycle (a child object of its template) and
// every frame asks the lane nodes and parked-car spots 80 to 100 m away to spawn while the
// registry is under its limit.
#include <cstdint>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/physics/LayerTable.hpp"

namespace rideout {

class AIContoller;
class Collider;

class CreateAIVehicle : public Component {
public:
    std::uint32_t PointMask = LayerTable::kAllLayers;  ///< layers searched for nodes and spots
    Ref<AIContoller> ACScript;                         ///< the traffic registry

    static constexpr float kInnerRadius = 80.0f;  ///< m, nearer points are not asked (strict)
    static constexpr float kOuterRadius = 100.0f; ///< m, farther points are not asked (strict)

    void start() override;
    void update() override;

private:
    std::vector<Collider*> found_;  ///< the overlap's answer, reused every frame
};

}  // namespace rideout
