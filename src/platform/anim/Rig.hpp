#pragma once
// The animation of a rider (or of a widget, see RigClip). Each frame, in the rig pass (frame step 5)
// and while enabled, it
//   1. poses the rider's bones procedurally from the parameters "speed" (km/h, negative
//      backwards), "right" (steering −1..1) and "grounded";
//   2. calls onRigIk(Rig&) of the live components on its object, on its ancestors and of those
//      that asked with listen(), so they can set the hand and foot goals;
//   3. bends the arm and leg chains toward the goals with two-bone inverse kinematics, each by its
//      position and rotation weights;
//   4. advances its widget clips and fires their events.
// Goals keep their values and weights from frame to frame until changed.
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/anim/Limb.hpp"
#include "platform/anim/RigClip.hpp"
#include "platform/anim/TwoBoneIk.hpp"
#include "platform/core/Component.hpp"

namespace rideout {

class Transform;

class Rig : public Component {
public:
    struct Goal {
        glm::vec3 position{0.0f};                 ///< world metres
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  ///< world orientation of the hand or foot
        float positionWeight = 0.0f;              ///< 0..1: 0 leaves the pose, 1 reaches the goal
        float rotationWeight = 0.0f;              ///< 0..1
        /// The position or rotation is to be the limb's animated one, taken when the pass comes to
        /// the limbs (see holdAnimatedPose).
        bool positionHeld = false, rotationHeld = false;
    };

    bool riderPose = true;           ///< pose the rider's bones from the parameters (when it has them)
    float leanPerSteer = 18.0f;      ///< degrees the upper body leans into a full-lock turn
    float baseCrouch = 20.0f;        ///< degrees the spine bends forward at a standstill (reaching the bars)
    float crouchAtSpeed = 25.0f;     ///< degrees the spine bends forward at `crouchSpeed`
    float crouchSpeed = 120.0f;      ///< km/h of full crouch
    float airborneRise = 12.0f;      ///< degrees the spine straightens up while airborne
    std::vector<RigClip> clips;      ///< widget clips (fades)

    // ---- parameters ----
    void setFloat(std::string_view name, float value);
    float getFloat(std::string_view name) const;
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;
    /// Stays set until a clip starting on it consumes it (or resetTrigger).
    void setTrigger(const std::string& name);
    void resetTrigger(const std::string& name) { triggers_.erase(name); }
    bool isTriggerSet(const std::string& name) const { return triggers_.count(name) != 0; }

    // ---- goals ----
    const Goal& goal(Limb limb) const { return goals_[static_cast<std::size_t>(limb)]; }
    void setGoalPosition(Limb limb, const glm::vec3& world);
    void setGoalRotation(Limb limb, const glm::quat& world);
    void setGoalPositionWeight(Limb limb, float weight);
    void setGoalRotationWeight(Limb limb, float weight);
    /// The goal of this pass is where the rider pose puts the hand or foot and how it turns it: the
    /// end bone's world pose, as reading it now would give while nothing moves the rider's bones
    /// before the limbs are bent. It is taken then, from the chain's local poses (no bone is read),
    /// and kept as the goal until set again; a later setGoalPosition or setGoalRotation in the same
    /// pass replaces its part.
    void holdAnimatedPose(Limb limb);

    /// Asks for onRigIk although not on the rig's object or its ancestors.
    void listen(Component& component);

    /// A bone by the skeleton's name ("LeftHand") anywhere under the rig's object; null if absent.
    Transform* bone(const std::string& name) const;
    /// The clip playing now; empty when none.
    std::string playingClip() const;

    /// The rig pass's work for this rig, with `delta` seconds of scaled time.
    void evaluate(float delta);

    void onEnable() override;

private:
    void findBones() const;
    void poseRider();
    void applyGoals();
    /// The bones of a limb's chain, linked upper to lower to end, or false.
    bool chainBones(std::size_t limb, std::array<Transform*, 3>& bones) const;
    /// The chain's world frame and its joints as the solve takes them, from the bones as they are.
    TwoBoneIk::Frame chainPoses(std::size_t limb, const std::array<Transform*, 3>& bones);
    /// Gives the held goals the animated poses of their limbs.
    void takeHeldPoses();
    void startClip(std::size_t index);
    void advanceClip(float delta);
    void applyClipAlpha(const RigClip& clip, float alpha);

    /// A rig has a handful of parameters, set and read every frame: kept side by side.
    template <typename V>
    using Parameters = std::vector<std::pair<std::string, V>>;
    Parameters<float> floats_;
    Parameters<bool> bools_;
    std::map<std::string, bool> triggers_;
    std::array<Goal, kLimbCount> goals_{};
    std::vector<Ref<Component>> listeners_;

    struct BoneCache {
        Ref<Transform> transform;
        glm::quat rest{1.0f, 0.0f, 0.0f, 0.0f};
    };
    mutable std::map<std::string, BoneCache> bones_;
    mutable bool bonesFound_ = false;
    /// The entry for a name, or null; entries stay put until findBones runs again.
    BoneCache* entry(const std::string& name) const;
    /// The bone of an entry (null for none); a bone gone means looking again next time.
    Transform* boneAt(const BoneCache* entry) const;
    /// A copy of a bone's entry that the rider pose and the limb chains keep with the rig, so a
    /// frame's passes read their bones without walking the map. `named`: the skeleton has it.
    struct BoneLink {
        BoneCache bone;
        bool named = false;
        static BoneLink of(const BoneCache* entry) { return entry ? BoneLink{*entry, true} : BoneLink{}; }
    };
    // The links the rider pose and the limb chains use, made again after every findBones.
    mutable std::uint64_t findings_ = 0;  ///< findBones runs so far
    mutable std::uint64_t posedAt_ = 0, limbsAt_ = 0;
    /// A bone the rider pose turns, with the rotation it was last given and what that came from:
    /// most of the pose stays put from frame to frame, and its trigonometry with it.
    struct PosedBone {
        BoneLink link;
        glm::vec2 angles{0.0f};  ///< the degrees the rotation was made from
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        bool made = false;
    };
    mutable std::array<PosedBone, 10> posed_{};
    mutable std::array<std::array<BoneLink, 3>, kLimbCount> limbs_{};
    /// Each chain's upper and lower joint as last solved from, with its local matrix: the rider
    /// pose gives them the same local rotations frame after frame.
    struct ChainJoints {
        TwoBoneIk::Joint upper, lower;
        TwoBoneIk::Joint end;  ///< as chainPoses last read it (no matrix)
        bool known = false;
    };
    std::array<ChainJoints, kLimbCount> chainJoints_{};

    /// Who onRigIk goes to, gathered again when the engine's structure or the listeners change.
    std::vector<Ref<Component>> callees_;
    std::uint64_t calleesAt_ = 0;  ///< structure generation of the gathering; 0: never gathered

    int playing_ = -1;    ///< index into clips, -1 none
    float clipTime_ = 0.0f;
    std::size_t nextEvent_ = 0;
};

}  // namespace rideout
