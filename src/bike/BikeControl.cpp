/*
 * Drives a two-wheeled motorcycle whose physics body is held upright while the rider is on; the
 * visible lean and wheelie are turned into a child model. Each physics step reads the controls,
 * picks a gear, then brakes, grips and places each wheel, and only then derives engine speed,
 * drive torque and steering from the result. The frame update smooths the lean and turns the
 * handlebar from what the last step left. Gear, engine speed, rear slip and power-shift charge
 * carry over between steps, so the order of the calls in the physics step matters.
 */
#include "bike/BikeControl.hpp"

// Sections: registration · creation · physics step · drivetrain · chassis · frame · events

#include <algorithm>
#include <cmath>

#include "bike/CanvasController.hpp"
#include "bike/TurnRateHold.hpp"
#include "effects/WheelParticle.hpp"
#include "effects/WheelSkidmarks.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/core/Engine.hpp"
#include "platform/fx/ParticleSystem.hpp"
#include <glm/gtc/matrix_transform.hpp>

#include "platform/math/Euler.hpp"
#include "platform/math/Smoothing.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/WheelCollider.hpp"
#include "platform/debug/DebugDraw.hpp"
#include "platform/render/Light.hpp"

namespace rideout {

// ---- registration -------------------------------------------------------------------------------

void registerBikeControlTypes(TypeRegistry& types) {
    types.enumeration<ControlMode>({{"simple", 1}, {"touch", 2}});
    types.record<BikeControl::ConnectWheel>("BikeControl.ConnectWheel", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(wheelFront, wheelBack, AxleFront, AxleBack));
    });
    types.record<BikeControl::WheelSetting>("BikeControl.WheelSetting", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(Radius, Weight, Distance));
    });
    types.record<BikeControl::BikeWheels>("BikeControl.BikeWheels", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(wheels, setting));
    });
    types.record<BikeControl::BikeLights>("BikeControl.BikeLights", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(brakeLights));
    });
    types.record<BikeControl::BikeSounds>("BikeControl.BikeSounds", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(IdleEngine, LowEngine, HighEngine, lowCrash, nitro, switchGear));
    });
    types.record<BikeControl::BikeParticles>("BikeControl.BikeParticles", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(brakeParticleTemplate, shiftParticle1, shiftParticle2));
    });
    types.record<BikeControl::HitGround>("BikeControl.HitGround", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(tag, grounded, brakeSound, groundSound, brakeColor));
    });
    types.record<BikeControl::BikeSetting>("BikeControl.BikeSetting", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(showDebugShapes, hitGround, bikerMan, cameraSwitchView, MainBody, bikeSteer,
                                maxWheelie, speedWheelie, slipBrake, springs, dampers, bikePower, shiftPower,
                                brakePower, shiftCentre, maxSteerAngle, maxTurn, shiftDownRPM, shiftUpRPM,
                                idleRPM, stiffness, automaticGear, gears, LimitBackwardSpeed,
                                LimitForwardSpeed));
    });
    types.record<BikeControl::WheelComponent>("BikeControl.WheelComponent", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(wheel, axle, collider, startPos, rotation, maxSteer, drive, pos_y));
    });
    // The wheel lookup cache, the efficiency index and the righting flag are not registered: they
    // are working state that the running component refreshes itself.
    types.component<BikeControl>("BikeControl", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(controlMode, activeControl, bikeWheels, bikeLights, bikeSounds, bikeParticles,
                                Particle, bikeSetting, SteerRotation, grounded, MotorRotation, crash,
                                canCrash, steer, brake, slip, Backward, steer2, accel, shifmotor, curTorque,
                                powerShift, shift, flipRotate, speed, efficiencyTable, efficiencyTableStep,
                                shiftDelay, Pitch, PitchDelay, shiftTime, currentGear, NeutralGear, motorRPM,
                                wantedRPM, w_rotate, myRigidbody, shifting, Wheelie, deltaRotation1,
                                deltaRotation2, canvasController, accelFwd, accelBack, steerAmount, wheels));
        t.ops(RIDEOUT_OPS(ShiftUp, ShiftDown));
    });
}

namespace {

// N·m on each wheel rolling without throttle: the engine's braking, about 0.07 g on a 300 kg
// motorcycle besides the drag. Far below what either tyre carries, so letting go of the throttle
// slows gently, much less than the brakes, and never locks a wheel.
constexpr float kCoastBrakeTorque = 30.0f;
constexpr float kLimiterBrakeTorque = 2000.0f; // N·m on the driven wheel at the speed limit
constexpr float kRevLimit = 5500.0f;           // engine speed that trips the limiter
constexpr float kRevLimitDrop = 5200.0f;       // engine speed the limiter drops back to
constexpr float kAirPush = 10000.0f;           // N pulled down per airborne wheel when both are off
constexpr float kBrakeLightOn = 8.0f;          // brake light intensity while braking or stopped
// The motorcycle's own centre of mass while the rider is off (its frame; the origin is on the
// road): half a metre up, between the wheels. At the origin, below its wheels' centres, the
// riderless motorcycle would right itself like a tumbler toy: it would stand at whatever it hit
// instead of pitching over its front wheel and falling on its side.
constexpr glm::vec3 kCrashCentre{0.0f, 0.55f, 0.0f};
// m above the road of the mass centre the tyre loads follow: acceleration moves load between the
// wheels as it would there, while the body's own centre of mass stays low so it never tips over.
// Higher, full throttle would unload the front so far that full lock no longer turns at 0.75 g.
constexpr float kMassHeight = 0.4f;
// The engine's torque at the driven wheel, per unit of a step's drive term (curTorque × ratio ×
// efficiency). The drive torque builds up to ten such terms, several times what the rear tyre
// carries at any speed; the engine itself turns the wheel with two, so the tyre's traction limits
// the launch and the engine's power the pull above it (stock 120: about 50 kW at the efficiency
// table's peak), and the power shift's extra torque finds grip to spare.
constexpr float kEngineTorque = 2.0f;
// The least rear-grip divisor: `slip` starts at 0, and below 1 it would make the rear grip harder
// than its tyre does (boundlessly at the start), so a launch would depend on when it began.
constexpr float kLeastSlipDivisor = 1.0f;

// A missing source is skipped, so a motorcycle can be set up without some of its engine sounds.
void blendVolume(AudioSource* s, float target, float t) {
    if (s) s->setVolume(math::blend(s->volume, target, t));
}

// Whether what was found under `key` still holds for `object`; if not, `key` now stands for it.
template <typename Key>
bool stillFound(Key& key, const SceneObject* object) {
    // A pointer found earlier is reused only for the same object at the same structure generation.
    // A new generation forces a fresh lookup even on the same object, since the component found
    // before may be gone.
    const std::uint64_t generation = object ? object->engine().structureGeneration() : 0;
    if (key.in == object && key.at == generation) return true;
    key.in = object;
    key.at = generation;
    return false;
}

}  // namespace

// ---- creation -----------------------------------------------------------------------------------

void BikeControl::awake() {
    if (SceneObject* canvas = engine().find("CanvasCotroller"))
        canvasController.reset(canvas->get<CanvasController>());
    // Automatic shifting relies on neutral being off: with gear 0 and neutral on, ShiftDown would
    // pass its guard, reach its last branch and make the gear -1.
    if (bikeSetting.automaticGear) NeutralGear = false;
    myRigidbody.reset(object().get<RigidBody>());
    // The handlebar's rest rotation. The update applies the steering angle to this each frame, not
    // to the current rotation, so the angle does not accumulate.
    if (Transform* bar = bikeSetting.bikeSteer.get()) SteerRotation = bar->localRotation();

    const ConnectWheel& connect = bikeWheels.wheels;
    wheels.clear();
    wheels.reserve(2);
    // The order is fixed: index 0 is the front wheel, which steers and is not driven, and index 1
    // the rear, which is driven and does not steer. The physics step, the particles and the
    // turn-rate hold all rely on it.
    wheels.push_back(SetWheelComponent(connect.wheelFront.get(), connect.AxleFront.get(), false,
                                       bikeSetting.maxSteerAngle, 0.0f));
    wheels.push_back(SetWheelComponent(connect.wheelBack.get(), connect.AxleBack.get(), true, 0.0f, 0.0f));

    const WheelSetting& ws = bikeWheels.setting;
    for (WheelComponent& w : wheels) {
        WheelCollider* col = w.collider.get();
        if (!col) continue;
        Transform& t = col->transform();
        // Both colliders sit on the bike's centre plane, whatever the visual wheels' offsets.
        const glm::vec3 p = t.localPosition();
        t.setLocalPosition({0.0f, p.y, p.z});

        col->suspensionDistance = ws.Distance;
        col->suspensionSpring.spring = bikeSetting.springs;
        col->suspensionSpring.damper = bikeSetting.dampers;
        col->radius = ws.Radius;
        col->mass = ws.Weight;
        col->loadTransferHeight = kMassHeight;
        col->forwardFriction.asymptoteValue = 0.5f;
        col->forwardFriction.extremumSlip = 0.4f;
        col->forwardFriction.asymptoteSlip = 0.8f;
        // Both tyres start with the same stiffness. The front keeps it, while rearGrip rewrites
        // the rear's in each physics step.
        col->forwardFriction.stiffness = bikeSetting.stiffness;
        col->sidewaysFriction.asymptoteValue = 0.75f;
        col->sidewaysFriction.extremumSlip = 0.2f;
        col->sidewaysFriction.asymptoteSlip = 0.5f;
        col->sidewaysFriction.stiffness = bikeSetting.stiffness;
    }
}

// Makes the physics wheel for one visual wheel, on a new child object of the motorcycle. Having
// its own object keeps the collider from turning with the visual wheel, whose local rotation
// spinWheel sets in each step.
BikeControl::WheelComponent BikeControl::SetWheelComponent(Transform* wheel, Transform* axle, bool drive,
                                                           float maxSteer, float /*pos_y*/) {
    WheelComponent result;
    const std::string name = (wheel ? wheel->object().name() : std::string("Wheel")) + "WheelCollider";
    SceneObject& holder = engine().createObject(name, &transform());
    holder.transform().setPositionAndRotation(wheel ? wheel->position() : transform().position(),
                                              transform().rotation());
    result.pos_y = holder.transform().localPosition().y;
    result.collider.reset(&holder.add<WheelCollider>());
    result.wheel.reset(wheel);
    result.axle.reset(axle);
    result.drive = drive;
    result.maxSteer = maxSteer;
    // The axle's rest position, the middle of the range within which groundContact moves it up and
    // down by the suspension distance.
    if (axle) result.startPos = axle->localPosition();
    return result;
}

// ---- physics step -------------------------------------------------------------------------------

void BikeControl::fixedUpdate() {
    const float dt = engine().time().fixedDelta();
    RigidBody* body = myRigidbody.get();
    if (!body) return;

    if (!crash) rightingPending_ = false;  // this step makes the righting turn
    // 1
    speed = glm::length(body->velocity()) * 2.7f;
    // 2: the lean is only visual; the body itself is held upright while the rider is on.
    if (crash) {
        // With all rotation free the motorcycle can tumble. Both settings are written again in
        // each step, so a change of crash takes effect in the next one.
        body->freeze = RigidBody::FreezeNone;
        body->setCenterOfMass(kCrashCentre);
    } else {
        body->freeze = RigidBody::FreezeRotationZ;
        // Restored in each step because groundContact moves the centre of mass while both wheels
        // are in the air; that change lasts only until here.
        body->setCenterOfMass(bikeSetting.shiftCentre);
    }
    // 3
    readInput();
    // 4
    updateBrakeLights();
    // 5
    if (bikeSetting.automaticGear) automaticGearChange();
    // 6
    reverseHandling();
    // 7: braking later in this step sets it to 0
    wantedRPM = accel * 5500.0f * 0.1f + wantedRPM * 0.9f;

    // 8
    float rpmSum = 0.0f;
    // Only driven wheels are counted, so with the two wheels made in awake the engine follows the
    // rear wheel alone.
    int rpmCount = 0;
    // Within a wheel the order matters: brakeAndGrip updates slip before rearGrip divides by it
    // and sets the wheel's angle before spinWheel advances it, and the colliders are switched
    // before groundContact asks them about the ground.
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        WheelComponent& w = wheels[i];
        const bool rear = i == 1;
        if (w.drive) {
            rpmSum += engineSpeedSample(w);
            ++rpmCount;
        }
        applyCrashColliders(w, i);
        brakeAndGrip(w, rear);
        if (rear) rearGrip(w);
        // Called once for each wheel, so its rates count twice in a step. With two wheels the
        // charge drains by 20 a second and refills by 10: a full 100 lasts 5 seconds and takes 10
        // to come back.
        powerShiftStep(dt);
        spinWheel(w, dt);
        groundContact(w, i, dt);
    }
    // 9
    engineSpeed(rpmSum, rpmCount);
    // 10
    for (WheelComponent& w : wheels) {
        // A second pass, because the torque needs the efficiency index that engineSpeed has just
        // chosen, and because the speed limiter's brake must replace the brake torque set in the
        // first pass.
        if (w.drive) driveTorque(w);
        steeringAngle(w);
    }
    turnRateHold(dt);
    // 11
    engineSound();
}

// Fills accel, steer, brake and shift for the rest of the step. Without active control all four go
// neutral at once, and the steering is not eased back.
void BikeControl::readInput() {
    if (!activeControl) {
        accel = 0.0f;
        steer = 0.0f;
        shift = false;
        brake = false;
        return;
    }
    if (controlMode == ControlMode::touch) {
        const CanvasController* c = canvasController.get();
        if (!c) return;
        // Left wins when both sides are held. The steering then moves by at most 0.1 a step, so
        // going from straight to full lock takes ten steps.
        const float target = c->moveLeft ? -1.0f : (c->moveRight ? 1.0f : 0.0f);
        steer = math::moveToward(steer, target, 0.1f);
        accel = c->moveForward ? 1.0f : (c->moveBack ? -1.0f : 0.0f);
        brake = c->handBrake;
        shift = c->nitro;
    } else if (controlMode == ControlMode::simple) {
        const Input& in = engine().input();
        // Cleared first, so that during a crash, when no keys are read, the throttle, brake and
        // power shift stay off.
        accel = 0.0f;
        shift = false;
        brake = false;
        if (crash) {
            steer = 0.0f;
        } else {
            steer = math::moveToward(steer, in.axis("Horizontal"), 0.1f);
            accel = in.axis("Vertical");
            brake = in.button("Jump");
            shift = in.key("left shift") || in.key("right shift");
        }
    }
}

void BikeControl::updateBrakeLights() {
    // Runs before reverseHandling can flip accel, so this is still the rider's raw input: holding
    // back lights the lamps when reversing as well as when braking.
    const float target = (accel < 0.0f || speed < 1.0f) ? kBrakeLightOn : 0.0f;
    for (const Ref<Light>& ref : bikeLights.brakeLights)
        if (Light* light = ref.get()) light->intensity = math::blend(light->intensity, target, 0.1f);
}

// ---- drivetrain ---------------------------------------------------------------------------------

float BikeControl::ratio() const {
    // Gear 0 is reverse, and its ratio is expected to be negative, which gives the drive torque
    // its backward sign. An out-of-range gear uses the nearest entry, and an empty table gives 0,
    // so no drive.
    const auto& g = bikeSetting.gears;
    if (g.empty()) return 0.0f;
    const int i = std::clamp(currentGear, 0, static_cast<int>(g.size()) - 1);
    return g[static_cast<std::size_t>(i)];
}

// Neutral is not a gear number but a flag on top of gear 0. A manual gearbox therefore goes up
// from reverse (0) to neutral (0 with the flag) to first (1), while an automatic one steps
// straight from 0 to 1. Nothing happens in top gear or before shiftDelay has passed.
void BikeControl::ShiftUp() {
    const float now = static_cast<float>(engine().time().sinceLoad());
    if (now < shiftDelay) return;
    if (currentGear >= static_cast<int>(bikeSetting.gears.size()) - 1) return;
    if (AudioSource* s = bikeSounds.switchGear.get()) s->play();
    if (!bikeSetting.automaticGear && currentGear == 0) {
        if (!NeutralGear) {
            NeutralGear = true;
        } else {
            currentGear = 1;
            NeutralGear = false;
        }
    } else {
        currentGear += 1;
    }
    // No further shift of either kind for one second. This keeps the automatic gearbox from
    // running up several gears while the smoothed engine speed is still falling.
    shiftDelay = now + 1.0f;
    shiftTime = 1.0f;
}

// The reverse of ShiftUp: first goes to neutral, and neutral to reverse. From reverse itself there
// is nothing lower, so the call returns before the sound plays.
void BikeControl::ShiftDown() {
    const float now = static_cast<float>(engine().time().sinceLoad());
    if (now < shiftDelay) return;
    if (currentGear < 1 && !NeutralGear) return;
    if (AudioSource* s = bikeSounds.switchGear.get()) s->play();
    if (!bikeSetting.automaticGear && currentGear == 0) {
        NeutralGear = false;
    } else if (!bikeSetting.automaticGear && currentGear == 1) {
        if (!NeutralGear) {
            currentGear = 0;
            NeutralGear = true;
        }
    } else {
        currentGear -= 1;
    }
    // engineSound counts this down by 0.1 a step, so the high engine sound is held back for about
    // 20 steps after a downshift and 10 after an upshift. The next shift, by contrast, is allowed
    // after only 0.1 s.
    shiftTime = 2.0f;
    shiftDelay = now + 0.1f;
}

// Moves between reverse and first by the direction of the input, and only when nearly stopped; the
// other changes follow engine speed. Both special cases return early, so the engine-speed rules do
// not act while the input opposes the gear.
void BikeControl::automaticGearChange() {
    if (currentGear == 0 && accel > 0.0f) {
        if (speed < 5.0f) ShiftUp();
        return;
    }
    if (currentGear == 1 && accel < 0.0f) {
        if (speed < 1.0f) ShiftDown();
        return;
    }
    // The speed condition stops a wheel spinning at a standstill from running up the gears.
    // Downshifts by engine speed end at first, so slowing down never selects reverse by itself.
    if (motorRPM > bikeSetting.shiftUpRPM && accel > 0.0f && speed > 10.0f && !brake)
        ShiftUp();
    else if (motorRPM < bikeSetting.shiftDownRPM && currentGear >= 2)
        ShiftDown();
}

void BikeControl::reverseHandling() {
    // Backward latches once the motorcycle has almost stopped and stays set while it is in gear 0.
    // Speed here is metres a second times 2.7, so 1 is about 0.37 m/s.
    if (speed < 1.0f) Backward = true;
    if (currentGear != 0) Backward = false;
    // With a reverse ratio of -3 the input is flipped only below a speed of 30. The flipped accel
    // is positive for the back input, so the later methods treat it as throttle; above that speed
    // it stays negative and brakes.
    const float reverseRatio = bikeSetting.gears.empty() ? 0.0f : bikeSetting.gears[0];
    // In gear 0 the back input drives backwards and the forward input brakes.
    if (currentGear == 0 && Backward && speed < reverseRatio * -10.0f) accel = -accel;
}

// The wheel speed that engineSpeed multiplies by the gear ratio. In neutral, and when braking in
// reverse or first, it is made up from the throttle instead, so the engine can rev without the
// wheel turning.
float BikeControl::engineSpeedSample(const WheelComponent& w) const {
    if (NeutralGear) return 2.0f * bikeSetting.idleRPM * accel;
    if (brake && currentGear < 2) return accel * bikeSetting.idleRPM;
    // A wheel collider switched off by a crash keeps the spin it last had; the engine winds down.
    const WheelCollider* col = w.collider.get();
    return col && col->enabled() ? col->rpm() : 0.0f;
}

void BikeControl::engineSpeed(float sum, int count) {
    const float avg = count > 1 ? sum / static_cast<float>(count) : sum;
    // Takes in 5% of the new value each step, which smooths out wheel-speed jumps. The absolute
    // value keeps the engine speed positive with reverse's negative ratio.
    motorRPM = motorRPM * 0.95f + std::fabs(avg * ratio()) * 0.05f;
    // A limiter that drops the engine back, not a clamp.
    if (motorRPM > kRevLimit) motorRPM = kRevLimitDrop;
    const int last = static_cast<int>(efficiencyTable.size()) - 1;
    const float step = efficiencyTableStep != 0.0f ? efficiencyTableStep : 1.0f;
    const float raw = std::trunc(motorRPM / step);
    // With a table step of 250, 3100 rpm gives 12.4, so index 12. The comparison is made in
    // floating point, before the cast, so a huge quotient becomes the last index without
    // overflowing an int. An empty table gives -1 here and 0 after the next line.
    efficiencyIndex_ = raw >= static_cast<float>(last) ? last : (raw < 0.0f ? 0 : static_cast<int>(raw));
    if (efficiencyIndex_ < 0) efficiencyIndex_ = 0;
}

// Sets the driven wheel's torque for the step. It must follow brakeAndGrip, which zeroes wantedRPM
// under braking and sets the brake torque that the limiter may overrule.
void BikeControl::driveTorque(WheelComponent& w) {
    WheelCollider* col = w.collider.get();
    if (!col) return;
    // wantedRPM approaches 5500 times accel by a tenth of the gap each step: at full throttle from
    // 0 it is 550, then 1045. A wheel already turning faster gets no drive, so the throttle also
    // acts as a speed target.
    if (std::fabs(col->rpm()) > std::fabs(wantedRPM)) {
        col->motorTorque = 0.0f;
    } else if (brake || accel == 0.0f || NeutralGear) {
        col->motorTorque = 0.0f;
    } else if ((speed < bikeSetting.LimitForwardSpeed && currentGear > 0) ||
               (speed < bikeSetting.LimitBackwardSpeed && currentGear == 0)) {
        const float eff = efficiencyTable.empty() ? 0.0f
                                                  : efficiencyTable[static_cast<std::size_t>(efficiencyIndex_)];
        // Each step adds one term and keeps 90% of the old torque. With a torque of 120, a ratio
        // of 3 and an efficiency of 1 the term is 360: the torque goes 360, 684 and on towards
        // 3600, while the limit on the next line is 720.
        col->motorTorque = curTorque * ratio() * eff + 0.9f * col->motorTorque;
        col->motorTorqueLimit = engineTorque(eff);
    } else {
        col->motorTorque = 0.0f;
        // Replaces the value brakeAndGrip set in this step; the next step's throttle branch sets
        // it to 0 again, so the limiter acts only in steps that are over the limit.
        col->brakeTorque = kLimiterBrakeTorque;
    }
}

// The limit is a magnitude, so the sign of reverse's ratio is dropped here; the direction stays in
// motorTorque.
float BikeControl::engineTorque(float efficiency) const {
    return kEngineTorque * std::fabs(curTorque * ratio() * efficiency);
}

// Spends or refills the power-shift charge, which runs from 0 to 100, and chooses the engine
// torque that driveTorque uses later in the step.
void BikeControl::powerShiftStep(float dt) {
    AudioSource* sound = bikeSounds.nitro.get();
    ParticleSystem* p1 = bikeParticles.shiftParticle1.get();
    ParticleSystem* p2 = bikeParticles.shiftParticle2.get();
    auto blendRate = [dt](ParticleSystem* p, float target) {
        if (p) p->setRate(math::blend(p->rate, target, dt * 10.0f));
    };
    if (shift && currentGear >= 2 && speed > 50.0f && shifmotor) {
        shifting = true;
        // An empty charge locks the power shift until it has refilled past 20, so holding the key
        // does not make it flicker on and off near 0. The tests against exactly 0 need moveToward
        // to land on its target; a blend would only come close.
        if (powerShift == 0.0f) shifmotor = false;
        powerShift = math::moveToward(powerShift, 0.0f, dt * 10.0f);
        if (sound) {
            sound->setVolume(math::blend(sound->volume, 1.0f, dt * 10.0f));
            if (!sound->isPlaying()) sound->play();
        }
        curTorque = powerShift > 0.0f ? bikeSetting.shiftPower : bikeSetting.bikePower;
        const float target = powerShift == 0.0f ? 0.0f : 50.0f;
        blendRate(p1, target);
        blendRate(p2, target);
    } else {
        shifting = false;
        if (powerShift > 20.0f) shifmotor = true;
        if (sound) {
            // A straight fade instead of a blend, so that the volume really reaches 0 and the
            // sound can be stopped.
            sound->setVolume(math::moveToward(sound->volume, 0.0f, dt * 2.0f));
            if (sound->volume == 0.0f) sound->stop();
        }
        powerShift = math::moveToward(powerShift, 100.0f, dt * 5.0f);
        curTorque = bikeSetting.bikePower;
        blendRate(p1, 0.0f);
        blendRate(p2, 0.0f);
    }
}

void BikeControl::engineSound() {
    const float span = bikeSetting.shiftUpRPM - bikeSetting.idleRPM;
    // Idle speed gives a pitch of 1.2 and the upshift speed 2.2. With idle at 1000 and upshift at
    // 4000, anything at or below 400 rpm is clamped to 1.0, which the test below takes as an
    // engine hardly turning.
    Pitch = std::clamp((motorRPM - bikeSetting.idleRPM) / (span != 0.0f ? span : 1.0f) + 1.2f, 1.0f, 10.0f);
    shiftTime = math::moveToward(shiftTime, 0.0f, 0.1f);
    AudioSource* idle = bikeSounds.IdleEngine.get();
    AudioSource* low = bikeSounds.LowEngine.get();
    AudioSource* high = bikeSounds.HighEngine.get();
    if (Pitch == 1.0f || currentGear == 0) {
        blendVolume(idle, 1.0f, 0.1f);
        blendVolume(low, 0.5f, 0.1f);
        blendVolume(high, 0.0f, 0.1f);
        return;
    }
    // Idle fades as the pitch rises: its target is 0.6 at a pitch of 1.2 and reaches 0 at 1.8.
    blendVolume(idle, 1.8f - Pitch, 0.1f);
    // The high sound plays while the engine pulls or its pitch climbs, and the low one when it
    // slows or has just shifted. PitchDelay is the pitch from the last step that got this far.
    if ((Pitch > PitchDelay || accel > 0.0f) && shiftTime == 0.0f) {
        blendVolume(low, 0.0f, 0.2f);
        blendVolume(high, 1.0f, 0.2f);
    } else {
        blendVolume(low, 1.0f, 0.2f);
        blendVolume(high, 0.0f, 0.2f);
    }
    if (high) high->setPitch(Pitch);
    if (low) low->setPitch(Pitch);
    PitchDelay = Pitch;
}

// ---- chassis ------------------------------------------------------------------------------------

BikeControl::WheelParts& BikeControl::partsOf(std::size_t index) {
    // Growing may move the entries, so a reference from here must not be kept across a call with a
    // higher index. groundContact holds one while wheelEffects asks for the same index, which
    // cannot grow the list.
    if (wheelParts_.size() <= index) wheelParts_.resize(index + 1);
    return wheelParts_[index];
}

// Swaps the two kinds of wheel collision: the physics wheel carries the motorcycle while it is
// ridden, and the visual wheel's ordinary collider takes over in a crash, so the two do not act
// together.
void BikeControl::applyCrashColliders(WheelComponent& w, std::size_t index) {
    if (WheelCollider* col = w.collider.get()) col->setEnabled(!crash);
    if (Transform* t = w.wheel.get()) {
        WheelParts& parts = partsOf(index);
        if (!stillFound(parts.crashKey, &t->object())) parts.crashCollider = t->object().get<Collider>();
        if (Collider* c = parts.crashCollider) c->setEnabled(crash);
    }
}

// Sets the wheel's brake torque and moves slip, which rearGrip turns into rear-tyre grip. By now
// accel has been through reverseHandling, so a negative value means braking, in reverse as well.
void BikeControl::brakeAndGrip(WheelComponent& w, bool rear) {
    WheelCollider* col = w.collider.get();
    auto setBrake = [col](float torque) {
        if (col) col->brakeTorque = torque;
    };
    const float brakePower = bikeSetting.brakePower;
    // The brakes let go before a wheel locks; only the hand brake locks the rear (its slide).
    if (col) col->antiLock = !(brake && rear);
    if (!brake && accel > 0.0f) {
        setBrake(0.0f);
        slip = math::blend(slip, 1.0f, 0.02f);
        // Remembers the angle of a rolling wheel. The braking branches put it back in each step,
        // so the visual wheel looks locked while the collider underneath may still turn.
        w_rotate = w.rotation;
    } else if (!brake && accel == 0.0f) {
        setBrake(kCoastBrakeTorque);
        slip = math::blend(slip, 1.0f, 0.02f);
        w_rotate = w.rotation;
    } else if (accel < 0.0f || (brake && accel == 0.0f && rear)) {
        setBrake(brakePower);
        // While braking at speed, a rear that has lost grip recovers ten times more slowly than
        // when rolling or nearly stopped, so a slide carries on for a while.
        slip = math::blend(slip, 1.0f, speed > 1.0f ? 0.002f : 0.02f);
        // Makes driveTorque cut the drive in this step if the wheel is turning, and makes the
        // wanted speed build up again from 0 once the brake is released.
        wantedRPM = 0.0f;
        w.rotation = w_rotate;
    } else if (brake && accel > 0.0f && rear) {
        setBrake(brakePower);
        // Hand brake with throttle is the deliberate slide: slip moves towards slipBrake, faster
        // with more throttle, by at most 1% of the gap a step.
        slip = math::blend(slip, bikeSetting.slipBrake, accel * 0.01f);
        wantedRPM = 0.0f;
        w.rotation = w_rotate;
    }
    // Hand brake without back input leaves the front wheel as it was.
}

void BikeControl::rearGrip(WheelComponent& w) {
    WheelCollider* col = w.collider.get();
    if (!col) return;
    // With a stiffness of 2 a slip of 4 leaves 0.5, and any slip below 1 leaves the full 2. Both
    // directions are weakened together, so a sliding rear also loses drive and braking grip.
    const float k = bikeSetting.stiffness / std::max(slip, kLeastSlipDivisor);
    col->forwardFriction.stiffness = k;
    col->sidewaysFriction.stiffness = k;
}

void BikeControl::spinWheel(WheelComponent& w, float dt) {
    const WheelCollider* col = w.collider.get();
    const float rpm = col ? col->rpm() : 0.0f;
    // Revolutions a minute become degrees: 600 rpm is 3600 degrees a second, or 72 in a 0.02 s
    // step. Wrapping keeps the angle small, so it does not lose precision on a long ride.
    w.rotation = math::wrapAngle360(w.rotation + dt * rpm * 360.0f / 60.0f);
    if (Transform* t = w.wheel.get()) t->setLocalRotation(math::angleAxis(w.rotation, glm::vec3(1, 0, 0)));
}

// Places the visual axle on the suspension and switches the skid marks and wheel effects according
// to contact. It also sets the body's angular drag, and pulls the motorcycle down when neither
// wheel touches.
void BikeControl::groundContact(WheelComponent& w, std::size_t index, float dt) {
    WheelCollider* col = w.collider.get();
    Transform* axle = w.axle.get();
    RigidBody* body = myRigidbody.get();
    const bool rear = index == 1;
    const glm::vec3 lp = axle ? axle->localPosition() : glm::vec3(0.0f);
    const float travel = bikeWheels.setting.Distance;
    WheelHit hit;
    const bool touching = col && col->groundHit(hit);
    // A front wheel in a wheelie counts as airborne even where it touches.
    const bool onGround = touching && (rear || Wheelie == 0.0f);
    WheelParts& parts = partsOf(index);
    if (!stillFound(parts.marksKey, col ? &col->object() : nullptr))
        parts.marks = col ? col->object().get<WheelSkidmarks>() : nullptr;
    WheelSkidmarks* marks = parts.marks;
    float y = lp.y;
    if (!onGround) {
        // Both wheels write this same flag, and the rear comes last, so after a step it tells
        // whether the rear wheel is on the ground.
        grounded = false;
        if (marks) marks->setEnabled(false);
        if (SceneObject* fx = Particle[index].get()) {
            if (!stillFound(parts.airKey, fx)) parts.airParticles = fx->get<ParticleSystem>();
            if (ParticleSystem* ps = parts.airParticles) ps->setEmitting(false);
        }
        // A wheel in the air hangs at the bottom of its suspension travel.
        y = w.startPos.y - travel;
        // Asks the colliders themselves, not the wheelie rule above, so a wheelie on a touching
        // rear wheel is not pulled down as if the motorcycle were flying.
        bool anyContact = false;
        for (const WheelComponent& other : wheels)
            if (const WheelCollider* oc = other.collider.get(); oc && oc->isGrounded()) anyContact = true;
        if (!anyContact && body) {
            body->angularDrag = 1.0f;
            // After a crash the wheel colliders are off and report no ground even where the
            // motorcycle lies on its wheels' own colliders: pulled down then, it sinks into the road,
            // and its centre of mass stays its own.
            if (!crash) {
                body->setCenterOfMass({0.0f, 0.2f, 0.0f});
                // Applied once for each wheel, so a motorcycle with both wheels in the air is
                // pulled down with 20000 N in the step, on top of gravity.
                body->addForce({0.0f, -kAirPush, 0.0f});
            }
        }
    } else {
        if (!bikeParticles.brakeParticleTemplate.empty()) {
            std::string surface;
            if (hit.collider) surface = hit.collider->object().tag();
            wheelEffects(w, index, hit.sidewaysSlip, surface, dt);
        }
        if (Transform* wheel = w.wheel.get()) {
            // The height of the wheel's centre above the contact, measured along the motorcycle's
            // up. With a radius of 0.30 and a height of 0.35 the axle drops by 0.05, which sets
            // the wheel on the road; the clamp keeps it within the travel.
            const float d = glm::dot(wheel->position() - hit.point, transform().up());
            y = std::clamp(lp.y - (d - col->radius), w.startPos.y - travel, w.startPos.y + travel);
        }
        // Strong damping on the ground steadies the ridden motorcycle, less is used in the air,
        // and none in a crash, so that it can tumble freely.
        if (body) body->angularDrag = crash ? 0.0f : 10.0f;
        grounded = true;
        if (marks) marks->setEnabled(true);
    }
    if (axle) axle->setLocalPosition({lp.x, y, lp.z});
}

// Chooses sound, colour and emission for one wheel on the ground, from its surface tag, its
// sideways slip and the controls.
void BikeControl::wheelEffects(WheelComponent& w, std::size_t index, float sidewaysSlip,
                               const std::string& surfaceTag, float dt) {
    SceneObject* fx = wheelParticle(Particle[index], bikeParticles.brakeParticleTemplate, transform(), w.wheel.get());
    if (!fx) return;
    WheelParts& parts = partsOf(index);
    if (!stillFound(parts.fxKey, fx)) {
        // The particles may sit on a child of the effect object, but the sound is looked for on
        // the object itself. Either may be missing, so both are tested before each use.
        parts.fxParticles = fx->getInChildren<ParticleSystem>();
        parts.fxAudio = fx->get<AudioSource>();
    }
    ParticleSystem* ps = parts.fxParticles;
    AudioSource* audio = parts.fxAudio;

    const float absSlip = std::fabs(sidewaysSlip);
    bool dusty = false;
    // The search does not stop at a match, so the last entry with the tag decides. A surface that
    // is not listed keeps the previous clip and colour and raises no dust.
    for (const HitGround& g : bikeSetting.hitGround) {
        if (g.tag != surfaceTag) continue;
        dusty = g.grounded;
        if (audio) {
            if ((brake || absSlip > 0.5f) && speed > 1.0f)
                audio->clip = g.brakeSound;
            else if (audio->clip != g.groundSound && !audio->isPlaying())
                audio->clip = g.groundSound;
        }
        if (ps) ps->setStartColour(g.brakeColor);
    }

    enum class Effect { Dust, Skid, Stop, Keep };
    // The order of the tests decides. Dust needs a dusty surface, speed and no hand brake; without
    // the hand brake or a slip above 0.6 the effect stops, as it does at walking pace. Of what is
    // left, back input skids either wheel, and otherwise only the rear skids while the front keeps
    // its state.
    Effect effect;
    if (dusty && speed > 5.0f && !brake) {
        effect = Effect::Dust;
    } else if (!brake && !(absSlip > 0.6f)) {
        effect = Effect::Stop;
    } else if (speed <= 1.0f) {
        effect = Effect::Stop;
    } else if (accel < 0.0f) {
        effect = Effect::Skid;
    } else if (!brake && absSlip <= 0.6f) {
        effect = Effect::Keep;
    } else if (index != 1) {
        effect = Effect::Keep;
    } else {
        effect = Effect::Skid;
    }

    switch (effect) {
    case Effect::Dust:
        if (ps) ps->setEmitting(true);
        if (audio) {
            audio->setVolume(0.5f);
            if (!audio->isPlaying()) audio->play();
        }
        break;
    case Effect::Skid:
        if (audio && !audio->isPlaying()) audio->play();
        if (ps) ps->setEmitting(true);
        // A skid gets louder with speed: half volume at 30 and full from 60 up.
        if (audio) audio->setVolume(std::clamp(speed / 60.0f, 0.0f, 1.0f));
        break;
    case Effect::Stop:
        if (ps) ps->setEmitting(false);
        // Faded out but not stopped, so a skid that starts again soon after rises from the sound
        // already playing.
        if (audio) audio->setVolume(math::blend(audio->volume, 0.0f, dt * 10.0f));
        break;
    case Effect::Keep:
        break;
    }
}

void BikeControl::steeringAngle(WheelComponent& w) {
    WheelCollider* col = w.collider.get();
    if (!col) return;
    const float lock = bikeSetting.maxSteerAngle;
    // Full lock is available up to a speed equal to the lock angle, then shrinks in proportion:
    // with a lock of 30, a speed of 90 divides by 3 and leaves 10 degrees. The upper bound is at
    // least 1 because std::clamp needs its bounds in order.
    const float f = std::clamp(speed / lock, 1.0f, std::max(lock, 1.0f));
    col->steerAngle = steer * (w.maxSteer / f);
}

// Runs after both steering angles are set, so the hold works with this step's steering. A crashed
// motorcycle is left to turn as it falls.
void BikeControl::turnRateHold(float dt) {
    RigidBody* body = myRigidbody.get();
    if (!body || crash || wheels.size() < 2) return;
    const WheelCollider* front = wheels[0].collider.get();
    const WheelCollider* rear = wheels[1].collider.get();
    if (front && rear) holdTurnRate(*body, transform(), *front, *rear, dt, YawBeyondGrip::Kept);
}

// ---- frame --------------------------------------------------------------------------------------

void BikeControl::update() {
    const float dt = engine().time().delta();
    const Input& in = engine().input();
    // Shift keys are read here and not in the physics step because a key-down lasts one frame, and
    // a frame may hold no physics step or several.
    if (activeControl && !bikeSetting.automaticGear) {
        if (in.keyDown("page up") || in.keyDown("gamepad right shoulder")) ShiftUp();
        if (in.keyDown("page down") || in.keyDown("gamepad left shoulder")) ShiftDown();
    }
    steer2 = math::blendAngle(steer2, steer * -bikeSetting.maxSteerAngle, dt * 10.0f);
    // The lean grows with steering and speed, up to its full size at 100. With a steering lock of
    // 30, full right steer and maxTurn 1.5, a speed of 50 aims for -22.5 degrees.
    MotorRotation = math::blendAngle(MotorRotation,
                                     steer2 * bikeSetting.maxTurn * std::clamp(speed / 100.0f, 0.0f, 1.0f), dt * 5.0f);
    if (Transform* bar = bikeSetting.bikeSteer.get()) {
        // Taken from the front collider, so the handlebar shows the angle reduced for speed and
        // not the rider's raw input.
        const float angle = (!wheels.empty() && wheels[0].collider) ? wheels[0].collider->steerAngle : 0.0f;
        bar->setLocalRotation(SteerRotation * math::angleAxis(angle, glm::vec3(0, 1, 0)));
    }
    Transform* body = bikeSetting.MainBody.get();
    if (crash) {
        if (body) body->setLocalRotation(glm::quat(1, 0, 0, 0));
        Wheelie = 0.0f;
        // Set in each crashed frame and cleared by the first physics step after the crash; until
        // then the roll correction below is held back.
        rightingPending_ = true;
        return;
    }
    const float z = math::toEulerRoll(transform().rotation());
    // A motorcycle that is more upside down than upright is levelled to 180 degrees, the nearer of
    // the two, and not swung all the way round.
    flipRotate = (z > 90.0f && z < 270.0f) ? 180.0f : 0.0f;

    Wheelie = std::clamp(Wheelie, 0.0f, bikeSetting.maxWheelie);
    // Shifting is only set in a step where speed was above 50, so the divisor here is above 1. At
    // a speed of 100 the front rises at half of speedWheelie, and it comes down at 2.6 times
    // speedWheelie whatever the speed.
    if (shifting)
        Wheelie += bikeSetting.speedWheelie * dt / (speed / 50.0f);
    else
        Wheelie = math::moveToward(Wheelie, 0.0f, bikeSetting.speedWheelie * 2.0f * dt * 1.3f);

    const float zl = math::toEulerRoll(transform().localRotation());
    // The body's own roll is subtracted, so the model shows just the intended lean: with a lean of
    // -20 and a body rolled by 5, it is turned by -25.
    deltaRotation1 = math::fromEuler({-Wheelie, 0.0f, MotorRotation + flipRotate - zl});
    deltaRotation2 = math::fromEuler({0.0f, 0.0f, flipRotate - zl});
    // Takes the remaining roll out of the physics body itself, through the rigid body and not the
    // transform, so the physics step carries out the turn.
    if (RigidBody* rb = myRigidbody.get(); rb && !rightingPending_) rb->moveRotation(rb->rotation() * deltaRotation2);
    if (body) body->setLocalRotation(deltaRotation1);
}

// ---- events -------------------------------------------------------------------------------------

void BikeControl::onCollisionBegin(const Collision&) {
    if (AudioSource* s = bikeSounds.lowCrash.get()) s->play();
}

void BikeControl::onDebugDraw(DebugDraw& draw) {
    if (!bikeSetting.showDebugShapes) return;
    // In the bike's frame at scale 1: its origin and turn, not the transform's scale.
    const glm::mat4 frame = glm::translate(glm::mat4(1.0f), transform().position()) *
                            glm::mat4_cast(transform().rotation());
    draw.setFrame(frame);
    draw.setColour({1.0f, 0.0f, 0.0f, 0.5f});
    draw.cube(glm::vec3(0.0f, 1.0f, 0.0f) / 1.6f, glm::vec3(0.5f, 1.0f, 2.5f));
    // Marks the centre of mass used while riding; it stays there even when a crash or a jump has
    // given the body another one.
    draw.sphere(bikeSetting.shiftCentre, 0.2f);
}

}  // namespace rideout
