#pragma once
// Puts a rider's ragdoll in and out of the physics world, for the player's rider and the computer
// riders alike. A seated rider follows the motorcycle out of the world; his bodies and joints enter
// it when he is thrown, and when he is seated again his bones return to the seat pose recorded at
// build time.
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "platform/core/Ref.hpp"

namespace rideout {

class Collider;
class Engine;
class Joint;
class RigidBody;
class SceneObject;
class Transform;

class RagdollSwitch {
public:
    /// Records every bone below `rider` at its present local pose: the seat the rider returns to.
    void recordSeat(const Transform& rider);
    /// true: the bodies under `root` fall and collide; false: kinematic, out of the world, seated.
    void set(Engine& engine, SceneObject& root, bool active);

private:
    struct SeatPose {
        Ref<Transform> bone;
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };

    std::vector<SeatPose> seatPoses_;
    bool on_ = false;
    // The parts under the root, as found when the engine's structure generation was `foundAt_`
    // (the switch is set every frame; a rider's parts seldom change).
    std::uint64_t foundAt_ = 0;
    const SceneObject* root_ = nullptr;
    std::vector<RigidBody*> bodies_;
    std::vector<Collider*> colliders_;
    std::vector<Joint*> joints_;
    /// The structure generation after the rider was last seated; 0 while he is not.
    std::uint64_t seatedAt_ = 0;
};

}  // namespace rideout
