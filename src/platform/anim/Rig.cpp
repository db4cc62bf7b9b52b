/*
 * Drives a rider's bones or a widget's fade once per pass, starting from evaluate. The procedural
 * pose is written first, components then set limb goals in their callbacks, the limbs are bent
 * toward those goals, and clips advance last. That order matters because the goals are solved
 * against the pose just written. Bones are looked up by name into a cache, and a run counter tells
 * the pose slots and limb chains when their copied links are stale. Losing a bone clears the found
 * flag, so a later lookup rebuilds everything.
 */
#include "platform/anim/Rig.hpp"

#include <algorithm>
#include <cmath>

#include "platform/anim/RiderSkeleton.hpp"
#include "platform/anim/TwoBoneIk.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/math/SameBits.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Widget.hpp"

namespace rideout {

// Only tuning values and the clip list are registered as fields; parameters, goals and playback
// position are running state and stay out.
void registerRigTypes(TypeRegistry& types) {
    types.component<Rig>("Rig", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(riderPose, leanPerSteer, baseCrouch, crouchAtSpeed, crouchSpeed, airborneRise,
                                clips));
        t.op("SetTrigger", &Rig::setTrigger);
    });
}

namespace {

glm::quat about(float degrees, const glm::vec3& axis) { return glm::angleAxis(glm::radians(degrees), axis); }
const glm::vec3 kPitch(1.0f, 0.0f, 0.0f);  // +X: positive bends forward (top toward +Z)
const glm::vec3 kRoll(0.0f, 0.0f, 1.0f);   // +Z: negative leans right

// Searches depth first, so with duplicate names the first one met wins, and a child's whole
// subtree is searched before its next sibling. The starting transform itself is not tested.
Transform* findNamed(Transform& t, const std::string& name) {
    for (Transform* c : t.children()) {
        if (c->object().name() == name) return c;
        if (Transform* found = findNamed(*c, name)) return found;
    }
    return nullptr;
}

// The pointer returned points into the vector, so it holds only until a new parameter is appended.
template <typename V>
V* parameter(std::vector<std::pair<std::string, V>>& parameters, std::string_view name) {
    for (auto& [n, v] : parameters)
        if (n == name) return &v;
    return nullptr;
}

template <typename V>
const V* parameter(const std::vector<std::pair<std::string, V>>& parameters, std::string_view name) {
    for (const auto& [n, v] : parameters)
        if (n == name) return &v;
    return nullptr;
}

template <typename V>
void setParameter(std::vector<std::pair<std::string, V>>& parameters, std::string_view name, V value) {
    if (V* v = parameter(parameters, name))
        *v = value;
    else
        parameters.emplace_back(std::string(name), value);
}

}  // namespace

void Rig::setFloat(std::string_view name, float value) { setParameter(floats_, name, value); }

// A parameter that was never set reads as 0, so a rig nobody feeds is posed as standing still and
// steering straight.
float Rig::getFloat(std::string_view name) const {
    const float* v = parameter(floats_, name);
    return v ? *v : 0.0f;
}

// The old value has to be read before the new one is stored, since only the change from false to
// true counts. Setting true on every frame raises the trigger once; the value must go back to
// false before it can raise it again. A bool never set counts as false.
void Rig::setBool(std::string_view name, bool value) {
    const bool was = getBool(name);
    setParameter(bools_, name, value);
    // A bool turning on starts the clips waiting on it, as a trigger would.
    if (value && !was)
        for (const RigClip& clip : clips)
            if (clip.startOn == name) triggers_[std::string(name)] = true;
}

bool Rig::getBool(std::string_view name) const {
    const bool* v = parameter(bools_, name);
    return v && *v;
}

// The presence of the name is what marks a trigger as set; the stored value is not consulted. A
// name no clip starts on simply stays in the map.
void Rig::setTrigger(const std::string& name) { triggers_[name] = true; }

// Clearing the held flag keeps takeHeldPoses from overwriting this position later in the pass. The
// rotation's flag is left alone, so a hold can still supply that half.
void Rig::setGoalPosition(Limb limb, const glm::vec3& world) {
    Goal& g = goals_[static_cast<std::size_t>(limb)];
    g.position = world;
    g.positionHeld = false;
}
void Rig::setGoalRotation(Limb limb, const glm::quat& world) {
    Goal& g = goals_[static_cast<std::size_t>(limb)];
    g.rotation = world;
    g.rotationHeld = false;
}
void Rig::setGoalPositionWeight(Limb limb, float w) {
    goals_[static_cast<std::size_t>(limb)].positionWeight = std::clamp(w, 0.0f, 1.0f);
}
void Rig::setGoalRotationWeight(Limb limb, float w) {
    goals_[static_cast<std::size_t>(limb)].rotationWeight = std::clamp(w, 0.0f, 1.0f);
}

// Asking twice has no further effect. Resetting the stamp to 0 makes the next evaluate gather the
// callees again even if the structure has not changed.
void Rig::listen(Component& component) {
    for (const Ref<Component>& l : listeners_)
        if (l.get() == &component) return;
    listeners_.emplace_back(component);
    calleesAt_ = 0;
}

// The local rotation a bone has at this moment is kept as its rest, which poseRider multiplies its
// turns onto. Skeleton bones absent under this object get no entry. Raising the counter makes the
// pose slots and limb links copy the new entries before their next use.
void Rig::findBones() const {
    bones_.clear();
    for (const RiderSkeleton::Bone& b : RiderSkeleton::standard().bones)
        if (Transform* t = findNamed(transform(), b.name)) bones_[b.name] = {Ref<Transform>(t), t->localRotation()};
    bonesFound_ = true;
    ++findings_;
}

Rig::BoneCache* Rig::entry(const std::string& name) const {
    auto it = bones_.find(name);
    return it == bones_.end() ? nullptr : &it->second;
}

// A missing entry returns null without asking for a new search, so a bone that was never there
// does not cause a lookup on every frame. Only an entry whose transform has gone does.
Transform* Rig::boneAt(const BoneCache* found) const {
    if (!found) return nullptr;
    if (Transform* t = found->transform.get()) return t;
    bonesFound_ = false;  // a bone went away: look again next time
    return nullptr;
}

Transform* Rig::bone(const std::string& name) const {
    if (!bonesFound_) findBones();
    return boneAt(entry(name));
}

std::string Rig::playingClip() const {
    return playing_ >= 0 && playing_ < static_cast<int>(clips.size()) ? clips[static_cast<std::size_t>(playing_)].name : "";
}

// Only the first clip without a start name begins here, since one clip plays at a time. It starts
// from the beginning on each enabling.
void Rig::onEnable() {
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (clips[i].startOn.empty()) {
            startClip(i);
            break;
        }
}

void Rig::evaluate(float delta) {
    poseRider();

    // Who sets goals: this object's components, its ancestors', and those that asked, each once.
    // Components come and go, and objects change parents, only with a new structure generation.
    if (calleesAt_ != engine().structureGeneration()) {
        // Listeners whose component is gone are dropped first, so the references added below are
        // live when gathered.
        std::erase_if(listeners_, [](const Ref<Component>& l) { return !l; });
        callees_.clear();
        auto add = [this](Component* c) {
            for (const Ref<Component>& known : callees_)
                if (known.get() == c) return;
            callees_.emplace_back(*c);
        };
        for (Transform* t = &transform(); t; t = t->parent())
            for (const auto& c : t->object().components())
                if (c.get() != this) add(c.get());
        for (const Ref<Component>& l : listeners_) add(l.get());
        calleesAt_ = engine().structureGeneration();
    }
    // A callee that listens or changes the structure has the list gathered again next time, not now.
    for (const Ref<Component>& ref : callees_)
        if (Component* c = ref.get(); c && c->receivesHooks()) c->onRigIk(*this);

    applyGoals();

    // The first clip in list order consumes a trigger, so a second clip with the same start name
    // does not start from it. If two different triggers are set, both clips start in turn and the
    // later one is left playing. A clip started here also advances by this pass's delta.
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const std::string& on = clips[i].startOn;
        if (!on.empty() && triggers_.count(on)) {
            triggers_.erase(on);
            startClip(i);
        }
    }
    advanceClip(delta);
}

void Rig::poseRider() {
    if (!riderPose) return;
    if (!bonesFound_) findBones();
    if (bones_.empty()) return;
    static const char* const kPosed[] = {"Spine",     "Neck",       "LeftUpperArm", "RightUpperArm", "LeftForearm",
                                         "RightForearm", "RightThigh", "RightShin",    "LeftThigh",     "LeftShin"};
    static_assert(std::size(kPosed) == std::tuple_size_v<decltype(posed_)>);
    if (posedAt_ != findings_) {
        // Assigning a fresh slot also clears `made`, so the rotation is rebuilt from the new rest.
        for (std::size_t i = 0; i < posed_.size(); ++i) posed_[i] = {BoneLink::of(entry(kPosed[i]))};
        posedAt_ = findings_;
    }
    // `turn` makes the bone's turn from its rest pose out of `angles` (the degrees it uses).
    auto pose = [this](std::size_t slot, const glm::vec2& angles, auto turn) {
        PosedBone& p = posed_[slot];
        Transform* t = p.link.bone.transform.get();
        if (!t) return;
        if (!p.made || !math::sameBits(angles, p.angles)) {
            p.rotation = p.link.bone.rest * turn();
            p.angles = angles;
            p.made = true;
        }
        // Written even when the cached rotation is reused, because applyGoals may have bent the
        // same bone after the previous pose.
        t->setLocalRotation(p.rotation);
    };
    const float speed = getFloat("speed");
    const float steer = std::clamp(getFloat("right"), -1.0f, 1.0f);
    // Looked up directly rather than through getBool, so that a parameter never set means on the
    // ground instead of airborne.
    const bool* groundedSet = parameter(bools_, "grounded");
    const bool grounded = groundedSet ? *groundedSet : true;
    const float speedShare = crouchSpeed > 0.0f ? std::clamp(std::abs(speed) / crouchSpeed, 0.0f, 1.0f) : 0.0f;
    // With the default fields, 60 km/h on the ground gives 20 + 25 * 0.5 = 32.5 degrees, and 20.5
    // in the air. Going backwards crouches the same, as the speed's sign is dropped.
    const float crouch = baseCrouch + crouchAtSpeed * speedShare - (grounded ? 0.0f : airborneRise);
    // The left foot goes down to the road as the motorcycle slows to a stop.
    const float footDown = std::clamp((10.0f - std::abs(speed)) / 5.0f, 0.0f, 1.0f);

    const float lean = -leanPerSteer * steer, neck = -0.6f * crouch;
    // footDown is 0 from 10 km/h up and 1 at 5 km/h or below. At 7.5 km/h it is 0.5, which gives a
    // roll of -7.5, a thigh of -50 and a shin of 52.5 degrees.
    const float footRoll = -15.0f * footDown, thigh = -80.0f + 60.0f * footDown, shin = 95.0f - 85.0f * footDown;
    auto pitch = [](float degrees) { return [degrees] { return about(degrees, kPitch); }; };
    // Slot numbers follow the order of kPosed. The angles passed must include each changing value
    // the turn uses, or a stale rotation would be kept. The product applies the crouch first and
    // then the lean.
    pose(0, {lean, crouch}, [&] { return about(lean, kRoll) * about(crouch, kPitch); });
    pose(1, {neck, 0.0f}, pitch(neck));
    pose(2, glm::vec2(0.0f), pitch(-50.0f));
    pose(3, glm::vec2(0.0f), pitch(-50.0f));
    pose(4, glm::vec2(0.0f), pitch(-30.0f));
    pose(5, glm::vec2(0.0f), pitch(-30.0f));
    pose(6, glm::vec2(0.0f), pitch(-80.0f));
    pose(7, glm::vec2(0.0f), pitch(95.0f));
    pose(8, {footRoll, thigh}, [&] { return about(footRoll, kRoll) * about(thigh, kPitch); });
    pose(9, {shin, 0.0f}, pitch(shin));
}

// `bones` is filled even when the result is false, and takeHeldPoses relies on that for the end
// bone. The found flag is tested for each joint because boneAt may clear it partway through.
bool Rig::chainBones(std::size_t limb, std::array<Transform*, 3>& bones) const {
    // As bone(name) for each, with the entries looked up once per findBones.
    for (std::size_t k = 0; k < 3; ++k) {
        if (!bonesFound_) findBones();
        if (limbsAt_ != findings_) {
            const RiderSkeleton& skeleton = RiderSkeleton::standard();
            for (std::size_t l = 0; l < kLimbCount; ++l) {
                const RiderSkeleton::Chain* c = skeleton.chain(static_cast<Limb>(l));
                limbs_[l] = c ? std::array<BoneLink, 3>{BoneLink::of(entry(c->upper)), BoneLink::of(entry(c->lower)),
                                                        BoneLink::of(entry(c->end))}
                              : std::array<BoneLink, 3>{};
            }
            limbsAt_ = findings_;
        }
        const BoneLink& link = limbs_[limb][k];
        bones[k] = boneAt(link.named ? &link.bone : nullptr);
    }
    const auto [upper, lower, end] = bones;
    // Each joint must be the direct child of the one before, since the solve chains their local
    // poses with nothing in between.
    return upper && lower && end && lower->parent() == upper && end->parent() == lower;
}

// Call only after chainBones has returned true, as the bones are dereferenced unchecked. The upper
// and lower joints are rebuilt only when they differ from the stored ones; the end is read each
// time.
TwoBoneIk::Frame Rig::chainPoses(std::size_t limb, const std::array<Transform*, 3>& bones) {
    const auto [upper, lower, end] = bones;
    ChainJoints& joints = chainJoints_[limb];
    if (!joints.known || !joints.upper.sameAs(*upper)) joints.upper = TwoBoneIk::Joint::of(*upper);
    if (!joints.known || !joints.lower.sameAs(*lower)) joints.lower = TwoBoneIk::Joint::of(*lower);
    joints.known = true;
    joints.end = TwoBoneIk::Joint::at(*end);
    return TwoBoneIk::Frame::of(upper->parent());
}

void Rig::holdAnimatedPose(Limb limb) {
    Goal& g = goals_[static_cast<std::size_t>(limb)];
    g.positionHeld = g.rotationHeld = true;
}

// Runs for all limbs before any chain is bent, so the poses taken are the animated ones.
void Rig::takeHeldPoses() {
    const RiderSkeleton& skeleton = RiderSkeleton::standard();
    for (std::size_t i = 0; i < kLimbCount; ++i) {
        Goal& g = goals_[i];
        if (!g.positionHeld && !g.rotationHeld) continue;
        TwoBoneIk::Pose pose;
        bool posed = false;
        if (skeleton.chain(static_cast<Limb>(i))) {
            std::array<Transform*, 3> bones{};
            if (chainBones(i, bones)) {
                const TwoBoneIk::Frame parent = chainPoses(i, bones);
                const ChainJoints& joints = chainJoints_[i];
                pose = TwoBoneIk::endPose(parent, joints.upper, joints.lower, joints.end);
                posed = true;
            } else if (const Transform* end = bones[2]) {
                // The chain is not linked as the solve needs, but the end bone exists, so its
                // world pose is read directly.
                pose = {end->position(), end->rotation()};
                posed = true;
            }
        }
        if (posed && g.positionHeld) g.position = pose.position;
        if (posed && g.rotationHeld) g.rotation = pose.rotation;
        // The request ends here even if no pose could be taken; the goal then keeps its earlier
        // values.
        g.positionHeld = g.rotationHeld = false;
    }
}

void Rig::applyGoals() {
    takeHeldPoses();
    const RiderSkeleton& skeleton = RiderSkeleton::standard();
    // The bend hints turn with the rig's object, which bending the limbs below it does not move.
    bool faced = false;
    glm::quat facing{1.0f, 0.0f, 0.0f, 0.0f};
    for (std::size_t i = 0; i < kLimbCount; ++i) {
        const Goal& g = goals_[i];
        // One weight above zero is enough to solve the chain; with both at zero the limb keeps its
        // procedural pose.
        if (g.positionWeight <= 0.0f && g.rotationWeight <= 0.0f) continue;
        const RiderSkeleton::Chain* chain = skeleton.chain(static_cast<Limb>(i));
        if (!chain) continue;
        std::array<Transform*, 3> bones{};
        if (!chainBones(i, bones)) continue;
        if (!faced) {
            facing = transform().rotation();
            faced = true;
        }
        // The chain is solved on its local poses and its parent's world frame, read once, and
        // each bone is written once.
        const TwoBoneIk::Frame parent = chainPoses(i, bones);
        const ChainJoints& joints = chainJoints_[i];
        const TwoBoneIk::Turns turns = TwoBoneIk::solve(parent, joints.upper, joints.lower, joints.end, g.position,
                                                        g.rotation, g.positionWeight, g.rotationWeight,
                                                        facing * chain->bendHint);
        if (turns.turnsUpper) bones[0]->setLocalRotation(turns.upper);
        if (turns.turnsLower) bones[1]->setLocalRotation(turns.lower);
        if (turns.turnsEnd) bones[2]->setLocalRotation(turns.end);
    }
}

// Replaces whatever clip was playing, whose remaining events then do not fire. Events are sorted
// because advanceClip stops at the first one still ahead, and the stable sort keeps events of
// equal time in their listed order. The starting alpha is applied at once.
void Rig::startClip(std::size_t index) {
    playing_ = static_cast<int>(index);
    clipTime_ = 0.0f;
    nextEvent_ = 0;
    RigClip& clip = clips[index];
    std::stable_sort(clip.events.begin(), clip.events.end(),
                     [](const RigEvent& a, const RigEvent& b) { return a.time < b.time; });
    applyClipAlpha(clip, clip.alphaAt(0.0f));
}

void Rig::advanceClip(float delta) {
    if (playing_ < 0 || playing_ >= static_cast<int>(clips.size())) return;
    const int index = playing_;
    clipTime_ += std::max(0.0f, delta);
    {
        // The reference is confined to this block because an event's call below may change the
        // clip list.
        const RigClip& clip = clips[static_cast<std::size_t>(index)];
        applyClipAlpha(clip, clip.alphaAt(clipTime_));
    }
    // The length is the last event's time at least, so every event has fired once the clip ends.
    // An event may start another clip, which ends this loop.
    while (playing_ == index && nextEvent_ < clips[static_cast<std::size_t>(index)].events.size()) {
        // Copied so that the call stays valid while it runs, even if it alters the clips. The
        // index moves on before the call, so a clip started from within keeps its own reset to 0.
        const RigEvent ev = clips[static_cast<std::size_t>(index)].events[nextEvent_];
        if (ev.time > clipTime_) break;
        ++nextEvent_;
        ev.call.invoke();
    }
    // The alpha for the final time was already applied above, so the target keeps it after the
    // clip ends.
    if (playing_ == index && clipTime_ >= clips[static_cast<std::size_t>(index)].length()) playing_ = -1;
}

// A clip without a live target fades the rig's own object. Only the first kind found is changed,
// in the order widget, image, text; an object with none of them is left as it is.
void Rig::applyClipAlpha(const RigClip& clip, float alpha) {
    SceneObject* target = clip.target.get();
    if (!target) target = &object();
    if (Widget* w = target->get<Widget>()) {
        w->alpha = alpha;
    } else if (Image* image = target->get<Image>()) {
        image->colour.a = alpha;
    } else if (Text* text = target->get<Text>()) {
        text->colour.a = alpha;
    }
}

}  // namespace rideout
