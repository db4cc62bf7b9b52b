#pragma once
// Builds a rider's objects under a parent: one object a bone at its rest offset, a Rig on the root.
// The ragdoll's bodies and joints are physics components, which the caller adds through `onBody`
// and `onJoint` (the content layer knows the physics types); the player's rider gets its body
// objects tagged with the skeleton's sensor tag ("PlayerBody").
#include <functional>
#include <string>

#include "platform/anim/RiderSkeleton.hpp"

namespace rideout {

class Engine;
class SceneObject;
class Transform;

class RiderBuilder {
public:
    struct Options {
        std::string rootName = "Rider";   ///< name of the object that carries the rig
        bool player = false;              ///< tag the body objects for the water trigger
        bool addRig = true;               ///< put a Rig on the root
        std::function<void(SceneObject& bone, const RiderSkeleton::Body&)> onBody;
        std::function<void(SceneObject& bone, SceneObject& connected, const RiderSkeleton::Joint&)> onJoint;
    };

    /// Returns the rider's root object (the hips are its first child).
    static SceneObject& build(Engine& engine, Transform* parent, const RiderSkeleton& skeleton, const Options& options);
};

}  // namespace rideout
