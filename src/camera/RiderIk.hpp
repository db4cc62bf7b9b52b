#pragma once

#include "platform/anim/Limb.hpp"

namespace rideout {

class Rig;
class Transform;

/// Where a seated rider's hands and feet go: the handlebar grips and the pegs of his motorcycle.
struct RiderLimbTargets {
    const Transform* leftHand = nullptr;
    const Transform* rightHand = nullptr;
    const Transform* rightFoot = nullptr;
    const Transform* leftFoot = nullptr;
};

/// How far the rider's limbs reach for their targets in this pass.
struct RiderReach {
    bool ikActive = true;    ///< false: the right hand lets go and the rest keep the animated pose
    bool riding = true;      ///< false (backing up): only the left hand keeps its grip
    bool leftFootUp = true;  ///< the left foot on its peg; off it, it takes the animated pose
};

/// One IK pass of the rider's rig: every limb with a target this pass reaches for it at full
/// weight, every other one follows its animated pose, so nothing stays pinned to where its target
/// used to be. Shared by the player's rider and the computer riders.
void aimRiderLimbs(Rig& rig, const RiderLimbTargets& targets, const RiderReach& reach);

}  // namespace rideout
