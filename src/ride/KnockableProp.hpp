#pragma once
// Scenery (a sign, a bin) that stays frozen in place until the player's motorcycle hits it, then
// falls and tumbles freely for good. Traffic and other bodies leave it standing.
#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"

namespace rideout {

class RigidBody;

class KnockableProp : public Component {
public:
    Ref<RigidBody> myrigidbody;  ///< the rigid body on the same object, found at creation

    void awake() override;
    void onCollisionBegin(const Collision& collision) override;
};

}  // namespace rideout
