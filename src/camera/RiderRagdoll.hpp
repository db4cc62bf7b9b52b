#pragma once
// Builds a seated rider under its own object from the shared skeleton (data/rig/rider.json): the
// bones, the rig on this object, and the ragdoll, one capsule body a skeleton body on the "Rider"
// layer with cone-twist and hinge joints between them. The player's rider also gets its ragdoll
// colliders tagged "PlayerBody" and a small trigger of that tag at head height on the object it sits
// on (the motorcycle's MainBody), which stays on while the ragdoll's colliders are off, so the water
// still finds a rider who never leaves the saddle.
//
// The object carrying this is the rider's root that BikeAnimation calls `player`. It builds when it
// wakes; BikeAnimation builds it first if it wakes earlier, so their order in a template is free.
#include "platform/core/Component.hpp"

namespace rideout {

class SphereCollider;

class RiderRagdoll : public Component {
public:
    bool playerRider = true;       ///< tag the ragdoll "PlayerBody" and add the seated head sensor
    Ref<Transform> sensorParent;   ///< carries the head sensor (MainBody); unset: this object's parent

    /// Builds once; later calls do nothing.
    void build();
    bool built() const { return built_; }
    /// The head sensor, once built (null for a rider that is not the player's).
    SphereCollider* sensor() const { return sensor_.get(); }
    /// The bone of the skeleton's first body (the hips), once built: where the thrown rider is.
    Transform* body() const { return body_.get(); }

    void awake() override { build(); }

private:
    bool built_ = false;
    Ref<SphereCollider> sensor_;
    Ref<Transform> body_;
};

}  // namespace rideout
