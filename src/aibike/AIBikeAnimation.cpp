/*
 * Switches a motorcycle's rider between seated and thrown, and feeds his animation rig while he is
 * seated. start takes the references and the seat pose; each update then runs down the rest timer,
 * casts a short ray ahead, and throws or restores the rider. timer links the parts: throwRider
 * sets it to RestTime, restore runs while it is zero, and onGui fades the rest picture by it. The
 * rig's enabled flag, read through riderOn, holds back the animation inputs after a throw.
 */
#include "aibike/AIBikeAnimation.hpp"

#include "aibike/BikeController.hpp"
#include "camera/RiderIk.hpp"
#include "camera/RiderRagdoll.hpp"
#include "platform/anim/RiderSkeleton.hpp"
#include "platform/anim/Rig.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/core/Engine.hpp"
#include "platform/debug/DebugDraw.hpp"
#include "platform/gui/Gui.hpp"
#include "platform/math/Smoothing.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Joint.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/RigidBody.hpp"

namespace rideout {

void registerAIBikeAnimationTypes(TypeRegistry& types) {
    types.component<AIBikeAnimation>("AIBikeAnimation", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(animator, ikActive, RestTime, myBike, crashSound, player, playerRoot, eventPoint,
                                rightHandObj, leftHandObj, rightFootObj, leftFootObj, RestGUI, AlphaColor,
                                BikeScript, myPosition, myRotation, timer, steer, speed, groundedTime, grounded));
        t.ops(RIDEOUT_OPS(DisableRagdoll));
    });
}

namespace {
constexpr float kProbeLength = 1.0f;       // m
constexpr float kLeftFootSpeed = 30.0f;    // km/h at and below which the left foot gets no target
}  // namespace

void AIBikeAnimation::start() {
    if (Transform* bike = myBike.get()) BikeScript.reset(bike->object().get<BikeController>());
    if (Transform* rider = player.get()) {
        // The bones must exist before the seat pose is taken.
        if (RiderRagdoll* builder = rider->object().get<RiderRagdoll>()) builder->build();
        animator.reset(rider->object().get<Rig>());
        // Local values, so restore can seat him again wherever the motorcycle has gone.
        myPosition = rider->localPosition();
        myRotation = rider->localRotation();
        ragdoll_.recordSeat(*rider);
    }
    // The rig calls its own object's components and those above it; this one sits on the motorcycle.
    if (Rig* r = animator.get()) r->listen(*this);
    DisableRagdoll(true);  // the first frame's restore switches it off again
}

// Without a rig the rider counts as seated, so feedRig still keeps steer, speed and grounded up to
// date.
bool AIBikeAnimation::riderOn() const {
    const Rig* r = animator.get();
    return !r || r->enabled();
}

void AIBikeAnimation::DisableRagdoll(bool active) {
    Transform* bones = playerRoot ? playerRoot.get() : player.get();
    if (!bones) return;
    // Seated every frame while he rides; the switch passes over a rider already seated.
    ragdoll_.set(engine(), bones->object(), active);
}

void AIBikeAnimation::update() {
    BikeController* bike = BikeScript.get();
    Transform* probe = eventPoint.get();
    // The helpers called below use BikeScript, eventPoint and player unchecked and rely on this
    // test.
    if (!bike || !probe || !player) return;
    const float dt = engine().time().delta();

    if (timer != 0.0f) timer = math::moveToward(timer, 0.0f, dt);
    // In the air the ray dips by 0.25 for each 1 forward, about 14 degrees, towards the ground
    // ahead. The direction is kept in a member for onDebugDraw.
    probeDirection_ = bike->grounded ? probe->forward() : probe->toWorldDirection(glm::vec3(0.0f, -0.25f, 1.0f));
    if (bike->speed > kCrashSpeed && probeHits()) throwRider();
    // Runs on every update with the timer at zero, not just once after a rest, so restore must
    // leave a seated rider as he is. With RestTime 2 and steps of 0.5 s, the fourth update after a
    // throw restores him, provided no further hit renews the timer.
    if (timer == 0.0f) restore();
    if (!riderOn()) return;
    feedRig(dt);
}

bool AIBikeAnimation::probeHits() {
    RayHit hit;
    if (!PhysicsWorld::of(engine()).raycast(eventPoint->position(), probeDirection_, hit, kProbeLength)) return false;
    // The motorcycle's own hull and its rider are not in its way.
    SceneObject* other = hit.object();
    return other && other->root() != object().root();
}

void AIBikeAnimation::throwRider() {
    Transform& rider = *player;
    // Read before setParent clears the parent. A hit while he is already off renews the rest timer
    // but plays no second sound and sets no new velocities.
    const bool leaving = rider.parent() != nullptr;
    if (leaving) {
        if (AudioSource* sound = crashSound.get()) sound->play();
        rider.setParent(nullptr, true);
    }
    DisableRagdoll(true);
    // The rider leaves with the motorcycle's motion, not from a standstill.
    if (leaving)
        if (const RigidBody* bikeBody = myBike ? myBike->object().get<RigidBody>() : nullptr)
            for (RigidBody* body : rider.object().getAllInChildren<RigidBody>()) {
                // Each body takes the motorcycle's velocity at its own position, so on a pitching
                // or turning machine the head and the hips leave at different speeds.
                body->setVelocity(bikeBody->pointVelocity(body->worldCenterOfMass()));
                body->setAngularVelocity(bikeBody->angularVelocity());
            }
    // Makes riderOn false, which stops feedRig and the limb targets until restore enables the rig
    // again.
    if (Rig* r = animator.get()) r->setEnabled(false);
    BikeScript->crash = true;
    timer = RestTime;
}

void AIBikeAnimation::restore() {
    Transform& rider = *player;
    if (Rig* r = animator.get()) r->setEnabled(true);
    DisableRagdoll(false);
    // The parent comes first, because the stored pose is relative to the motorcycle and would mean
    // another place without it.
    if (Transform* bike = myBike.get(); bike && rider.parent() != bike) rider.setParent(bike, false);
    rider.setLocalPosition(myPosition);
    rider.setLocalRotation(myRotation);
    BikeScript->crash = false;
}

void AIBikeAnimation::feedRig(float dt) {
    const BikeController& bike = *BikeScript;
    // grounded is the delayed member, still holding the previous update's value, not
    // bike.grounded. Otherwise the steering eases back at 10 units per second, so a value of 1 is
    // straight after 0.1 s.
    if (bike.speed > kCrashSpeed && grounded)
        steer = bike.steer;
    else
        steer = math::moveToward(steer, 0.0f, dt * 10.0f);
    if (bike.grounded) {
        grounded = true;
        groundedTime = 2.0f;
    } else {
        // Falls from 2 at 10 per second, so the rig hears of a jump only after 0.2 s in the air
        // and short bumps do not switch the animation.
        groundedTime = math::moveToward(groundedTime, 0.0f, dt * 10.0f);
        if (groundedTime == 0.0f) grounded = false;
    }
    // A gear below 1 flips the sign, so 5 becomes -5; onRigIk relies on this sign.
    speed = bike.currentGear < 1 ? -bike.speed : bike.speed;
    if (Rig* r = animator.get()) {
        r->setFloat("speed", speed);
        r->setFloat("right", steer);
        r->setBool("grounded", grounded);
    }
}

void AIBikeAnimation::onRigIk(Rig& r) {
    if (&r != animator.get() || !r.enabled()) return;
    // The second condition uses the signed speed and fails when backing at 1 or faster; the third
    // reads the motorcycle's own unsigned-by-gear value.
    aimRiderLimbs(r, {leftHandObj.get(), rightHandObj.get(), rightFootObj.get(), leftFootObj.get()},
                  {ikActive, speed > -1.0f, BikeScript && BikeScript->speed > kLeftFootSpeed});
}

void AIBikeAnimation::onGui(Gui& gui) {
    // Rises while the rider rests and falls back after (never flickering while he rides).
    AlphaColor = math::moveToward(AlphaColor, timer != 0.0f ? 1.0f : 0.0f, engine().time().delta());
    if (!RestGUI || AlphaColor == 0.0f) return;
    gui.setColour({1.0f, 1.0f, 1.0f, AlphaColor});
    gui.drawTexture(Rect{0.0f, 0.0f, static_cast<float>(gui.screenWidth()), static_cast<float>(gui.screenHeight())},
                    RestGUI);
}

void AIBikeAnimation::onDebugDraw(DebugDraw& draw) {
    const Transform* probe = eventPoint.get();
    if (!probe) return;
    draw.setColour({1.0f, 0.0f, 0.0f, 1.0f});
    // Draws the direction that update stored last, so it shows the tilt in use.
    draw.ray(probe->position(), probeDirection_);
}

}  // namespace rideout
