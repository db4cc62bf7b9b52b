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
    /// The points within kOuterRadius + kReuseReach of where they were gathered, in the overlap's
    /// order. Nodes and spots stand still, so while the spawner stays within kReuseReach of that
    /// place and no collider came or went (the world's collider revision), every point of this
    /// frame's 100 m overlap is among them.
    void gather(const glm::vec3& at);
    static constexpr float kReuseReach = 20.0f;  ///< m
    std::vector<Collider*> found_;
    std::vector<glm::vec3> foundAt_;  ///< where each found point's object stands
    glm::vec3 gatheredAt_{0.0f};
    std::uint64_t gatheredRevision_ = 0;
    std::uint32_t gatheredMask_ = 0;
};

}  // namespace rideout
