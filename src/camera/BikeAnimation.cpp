/*
 * Moves the rider between two states, seated and thrown, with the rest timer deciding which. While
 * the timer is 0, each update seats the rider again and feeds the rig; a probe hit detaches the
 * rider, frees the ragdoll, disables the rig and starts the timer. When it runs out, the same
 * restore path brings the rider back and, if the crash flag is still set, rights the motorcycle.
 * The references and the saddle pose come from awake, which must run before the rest.
 */
#include "camera/BikeAnimation.hpp"

#include "bike/BikeControl.hpp"
#include "camera/RiderIk.hpp"
#include "camera/RiderRagdoll.hpp"
#include "platform/anim/RiderSkeleton.hpp"
#include "platform/anim/Rig.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/core/Engine.hpp"
#include "platform/debug/DebugDraw.hpp"
#include "platform/math/Euler.hpp"
#include "platform/math/Smoothing.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Joint.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/RigidBody.hpp"

namespace rideout {

void registerBikeAnimationTypes(TypeRegistry& types) {
    types.record<BikeAnimation::IKPointsClass>("BikeAnimation.IKPointsClass", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(rightHand, leftHand, rightFoot, leftFoot));
    });
    types.component<BikeAnimation>("BikeAnimation", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(ikActive, RestTime, IKPoints, myBike, player, eventPoint, crashSound,
                                bikeRigidbody, BikeScript, myPosition, myRotation, timer, steer, speed,
                                groundedTime, grounded));
        t.ops(RIDEOUT_OPS(DisableRagdoll));
    });
}

namespace {

constexpr float kCrashSpeed = 50.0f;   // km/h a hit must exceed to throw the rider
constexpr float kProbeLength = 1.0f;   // m
constexpr float kRightingPush = 10000.0f;  // N, along world up when the rider is back on
constexpr float kFootDownSpeed = 10.0f;    // km/h at and below which the left foot leaves its peg

}  // namespace

Rig* BikeAnimation::rig() const { return animator.get(); }

void BikeAnimation::awake() {
    if (Transform* bike = myBike.get()) BikeScript.reset(bike->object().get<BikeControl>());
    if (Transform* rider = player.get()) {
        // The rider's bones must exist before the seat pose is taken.
        if (RiderRagdoll* builder = rider->object().get<RiderRagdoll>()) builder->build();
        animator.reset(rider->object().get<Rig>());
        // Taken while the rider still sits as placed in the scene; restore writes this pose back.
        myPosition = rider->localPosition();
        myRotation = rider->localRotation();
        ragdoll_.recordSeat(*rider);
    }
    // The rig calls its own object's and ancestors' components; this one may sit elsewhere.
    if (Rig* r = animator.get()) r->listen(*this);
    DisableRagdoll(true);  // the first frame's restore switches it back
    if (Transform* bike = myBike.get()) bikeRigidbody.reset(bike->object().get<RigidBody>());
}

void BikeAnimation::DisableRagdoll(bool active) {
    Transform* rider = player.get();
    if (!rider) return;
    ragdoll_.set(engine(), rider->object(), active);
}

void BikeAnimation::update() {
    BikeControl* bike = BikeScript.get();
    Transform* probe = eventPoint.get();
    // crashTest, throwRider, restore and feedRig dereference these without checking, so nothing
    // below may run when one is missing.
    if (!bike || !probe || !player) return;
    const float dt = engine().time().delta();

    if (timer != 0.0f) timer = math::moveToward(timer, 0.0f, dt);

    // In the air the probe dips about 14 degrees below forward (0.25 down for 1 ahead).
    probeDirection_ = bike->grounded ? probe->forward() : probe->toWorldDirection(glm::vec3(0.0f, -0.25f, 1.0f));
    // The throw must come before the timer check: it sets the timer to RestTime, which keeps
    // restore from seating the rider again in the same frame.
    if (crashTest()) throwRider();
    if (timer == 0.0f) restore();

    // A thrown rider's rig is disabled, so the values fed to it stay as they were until restore
    // enables it.
    if (Rig* r = animator.get(); r && !r->enabled()) return;
    feedRig(dt);
}

bool BikeAnimation::crashTest() {
    const BikeControl& bike = *BikeScript;
    if (!(bike.speed > kCrashSpeed) || !bike.canCrash) return false;
    RayHit hit;
    if (!PhysicsWorld::of(engine()).raycast(eventPoint->position(), probeDirection_, hit, kProbeLength)) return false;
    SceneObject* other = hit.object();
    // Parts of the object tree this component belongs to do not count as an obstacle.
    return other && other->root() != object().root();
}

void BikeAnimation::throwRider() {
    Transform& rider = *player;
    // A further hit while the rider is already off restarts the timer, but neither replays the
    // sound nor changes the bodies' velocities.
    const bool leaving = rider.parent() != nullptr;
    if (leaving) {
        if (AudioSource* sound = crashSound.get()) sound->play();
        rider.setParent(nullptr, true);
    }
    // The bodies must stop being kinematic before they are given velocities.
    DisableRagdoll(true);
    // The rider leaves with the motorcycle's motion, not from a standstill.
    if (leaving)
        if (const RigidBody* bikeBody = bikeRigidbody.get())
            for (RigidBody* body : rider.object().getAllInChildren<RigidBody>()) {
                // Taken at each body's own centre of mass, so when the motorcycle is turning,
                // bodies farther from its axis leave faster.
                body->setVelocity(bikeBody->pointVelocity(body->worldCenterOfMass()));
                body->setAngularVelocity(bikeBody->angularVelocity());
            }
    if (Rig* r = animator.get()) r->setEnabled(false);
    BikeScript->crash = true;
    timer = RestTime;
}

// Runs on every frame the timer is 0, not just after a crash, so the seat pose is held against
// drift. The part below the crash check runs once per crash, because it clears the flag.
void BikeAnimation::restore() {
    BikeControl& bike = *BikeScript;
    Transform& rider = *player;
    if (Rig* r = animator.get()) r->setEnabled(true);
    DisableRagdoll(false);
    if (Transform* seat = bike.bikeSetting.MainBody.get()) {
        if (rider.parent() != seat) rider.setParent(seat, false);
        rider.setLocalPosition(myPosition);
        rider.setLocalRotation(myRotation);
    }
    if (!bike.crash) return;
    if (RigidBody* body = bikeRigidbody.get()) {
        body->addForce(glm::vec3(0.0f, kRightingPush, 0.0f));
        // Keeps only the yaw of this component's own transform and drops pitch and lean.
        body->moveRotation(math::fromEuler(glm::vec3(0.0f, transform().eulerAngles().y, 0.0f)));
    }
    bike.crash = false;
}

// Does nothing unless a crash is in progress. Zeroing the timer keeps the next update from
// treating the rider as still resting.
void BikeAnimation::endCrash() {
    BikeControl* bike = BikeScript.get();
    if (!bike || !player || !bike->crash) return;
    timer = 0.0f;
    bike->crash = false;  // first, so the restore seats the rider without righting the motorcycle
    restore();
}

void BikeAnimation::feedRig(float dt) {
    const BikeControl& bike = *BikeScript;
    // grounded is still the previous frame's value here, as it is updated further down. Otherwise
    // the steering fades by 10 per second, so full lock is gone in 0.1 s.
    if (bike.speed > kCrashSpeed && grounded)
        steer = bike.steer;
    else
        steer = math::moveToward(steer, 0.0f, dt * 10.0f);

    if (bike.grounded) {
        grounded = true;
        groundedTime = 2.0f;
    } else {
        // Draining 2.0 at 10 per second gives 0.2 s of grace, so short hops do not reach the rig.
        groundedTime = math::moveToward(groundedTime, 0.0f, dt * 10.0f);
        if (groundedTime == 0.0f) grounded = false;
    }

    speed = bike.speed;
    if (bike.currentGear <= 0 && bike.Backward) speed = -speed;

    if (Rig* r = animator.get()) {
        r->setFloat("speed", speed);
        r->setFloat("right", steer);
        r->setBool("grounded", grounded);
    }
}

void BikeAnimation::onRigIk(Rig& r) {
    // Another rig below this object may call here too; only the rider's own is handled.
    if (&r != animator.get() || !r.enabled()) return;
    // A missing BikeScript counts as standing still for the last flag.
    aimRiderLimbs(r, {IKPoints.leftHand.get(), IKPoints.rightHand.get(), IKPoints.rightFoot.get(), IKPoints.leftFoot.get()},
                  {ikActive, speed > -1.0f, BikeScript && BikeScript->speed > kFootDownSpeed});
}

void BikeAnimation::onDebugDraw(DebugDraw& draw) {
    const Transform* probe = eventPoint.get();
    if (!probe) return;
    draw.setColour({1.0f, 0.0f, 0.0f, 1.0f});
    // Shows the direction left by the last update, or world +z before the first one.
    draw.ray(probe->position(), probeDirection_);
}

}  // namespace rideout
