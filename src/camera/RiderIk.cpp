/*
 * Sets the goals of the rider's two hands and two feet for one IK pass. All weights go to full
 * first, then each limb that should reach takes its target's pose and is marked, and the unmarked
 * ones are handed back to the animation.
 */
#include "camera/RiderIk.hpp"

#include <cstddef>

#include "platform/anim/Rig.hpp"
#include "platform/core/Transform.hpp"

namespace rideout {

void aimRiderLimbs(Rig& r, const RiderLimbTargets& targets, const RiderReach& reach) {
    if (!reach.ikActive) {
        r.setGoalPositionWeight(Limb::RightHand, 0.0f);
        r.setGoalRotationWeight(Limb::RightHand, 0.0f);
        for (Limb limb : {Limb::LeftHand, Limb::RightFoot, Limb::LeftFoot}) r.holdAnimatedPose(limb);
        return;
    }
    for (Limb limb : {Limb::RightHand, Limb::LeftHand, Limb::RightFoot, Limb::LeftFoot}) {
        r.setGoalPositionWeight(limb, 1.0f);
        r.setGoalRotationWeight(limb, 1.0f);
    }
    bool aimed[kLimbCount] = {};
    auto take = [&](Limb limb, const Transform* t) {
        if (t) {
            r.setGoalPosition(limb, t->position());
            r.setGoalRotation(limb, t->rotation());
            aimed[static_cast<std::size_t>(limb)] = true;
        }
    };
    take(Limb::LeftHand, targets.leftHand);
    if (reach.riding) {
        take(Limb::RightHand, targets.rightHand);
        take(Limb::RightFoot, targets.rightFoot);
        if (reach.leftFootUp) take(Limb::LeftFoot, targets.leftFoot);
    }
    // Catches limbs not asked to reach as well as those whose target is null: while backing up,
    // the right hand and both feet end here.
    for (std::size_t i = 0; i < kLimbCount; ++i)
        if (!aimed[i]) r.holdAnimatedPose(static_cast<Limb>(i));
}

}  // namespace rideout
