/*
 * Rides a two-wheeled motorcycle in two loops that meet in shared fields. start() builds the wheel
 * colliders, front first, and later code relies on that order. update() senses obstacles, sets
 * `brake`, runs the inherited follower and forces the roll; fixedUpdate() turns the resulting pace
 * and steering into throttle, gear, torque and wheel angle. Its first wheel loop samples wheel
 * speed, brakes and suspends, and its second applies drive torque once the engine speed is known.
 * `crash`, set from outside, cuts the throttle of a riding motorcycle and releases the roll so
 * that it can fall.
 */
#include "aibike/BikeController.hpp"

// Sections: registration · start · frame · physics step · drivetrain · wheels · events

#include <algorithm>
#include <cmath>

#include "bike/TurnRateHold.hpp"
#include "effects/WheelParticle.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/debug/DebugDraw.hpp"
#include "platform/fx/ParticleSystem.hpp"
#include "platform/math/Euler.hpp"
#include "platform/math/Smoothing.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/WheelCollider.hpp"
#include "platform/render/Light.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "traffic/AIContoller.hpp"
#include "traffic/VehicleSensors.hpp"

namespace rideout {

// ---- registration -------------------------------------------------------------------------------

void registerBikeControllerTypes(TypeRegistry& types) {
    // The numbers repeat the enum's own values, so a change to CarMode has to be made in both
    // places.
    types.enumeration<BikeController::CarMode>({{"Empty", 0}, {"Player", 1}, {"AICar", 2}, {"AiBike", 3}});
    // Records are registered from the inside out: BikeWheels follows the two records it holds,
    // BikeSetting follows HitGround, and the component comes last.
    types.record<BikeController::ConnectWheel>("BikeController.ConnectWheel", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(wheelFront, wheelBack, AxleFront, AxleBack));
    });
    types.record<BikeController::WheelSetting>("BikeController.WheelSetting", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(AutomaticRadius, Radius, Weight, Distance));
    });
    types.record<BikeController::BikeWheels>("BikeController.BikeWheels", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(wheels, setting));
    });
    types.record<BikeController::BikeLights>("BikeController.BikeLights", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(brakeLights));
    });
    types.record<BikeController::BikeSounds>("BikeController.BikeSounds", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(lowCrash, nitro, switchGear));
    });
    types.record<BikeController::BikeParticles>("BikeController.BikeParticles", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(brakeParticleTemplate, shiftParticle1, shiftParticle2));
    });
    types.record<BikeController::HitGround>("BikeController.HitGround", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(tag, groundSound, brakeColor));
    });
    types.record<BikeController::BikeSetting>("BikeController.BikeSetting", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(showDebugShapes, hitGround, bikeSteer, springs, dampers, bikePower, shiftPower,
                                brakePower, shiftCentre, shiftSpeed, maxSteerAngle, maxTurn, shiftDownRPM,
                                shiftUpRPM, idleRPM, stiffness, automatic, gears));
    });
    types.record<BikeController::WheelComponent>("BikeController.WheelComponent", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(wheel, axle, collider, startPos, rotation, maxSteer, drive, pos_y));
    });
    types.component<BikeController>("BikeController", [](auto& t) {
        // The list mixes this class's own fields with those inherited from WayFollower, such as
        // targetAngle. `body_` is left out because start() looks it up again.
        t.fields(RIDEOUT_FIELDS(carMode, player, carBody, sideLength, minSideLength, maxSideLength, steerEvent,
                                hurnTime, targetAngle, clearDistance, steerSpeed, pointspeed, currentPoint,
                                wayPoint, wayPoint2, randomStart, next_point, myStatue, active, wayMove,
                                wayActive, waysActive, waysRandom, hitFront, hitRight, hitLeft,
                                nextPointDistance, rotateSpeed, brake, ACScript, bikeWheels, bikeLights,
                                bikeSounds, bikeParticles, Particle, bikeSetting, SteerRotation, grounded,
                                MotorRotation, crash, steer, steer2, accel, shifmotor, curTorque, powerShift,
                                shift, speed, efficiencyTable, efficiencyTableStep, shiftDelay, audioSource,
                                currentGear, motorRPM, wantedRPM, wheels));
        t.ops(RIDEOUT_OPS(AIWayPoints, ShiftUp, ShiftDown));
    });
}

namespace {

// Turns the follower's pace into throttle: a pointspeed of 50 gives 50 / 250 = 0.2.
constexpr float kThrottleDivisor = 250.0f;
// Scales throttle to wantedRPM, which step 10 compares with the wheel's own rpm and not the
// engine's. A steady throttle of 0.2 settles at 1100, and the drive is cut while the wheel turns
// faster than that.
constexpr float kWantedRPMScale = 5500.0f;
constexpr float kRevLimit = 5500.0f;      // engine speed that trips the limiter
// Lies below kRevLimit so that a tripped limiter leaves the engine 300 rpm to climb before it
// trips again.
constexpr float kRevLimitDrop = 5200.0f;  // engine speed the limiter drops back to
constexpr float kBrakeLightOn = 8.0f;
constexpr float kCoastBrake = 200.0f;     // N·m on each wheel with neither pedal
constexpr float kRollBrake = 1.0f;        // N·m on each wheel under throttle
constexpr float kAirPull = 500.0f;        // N down per airborne wheel
constexpr float kGroundedDrag = 10.0f;

// Accepts a missing source, so callers can pass an unset reference without testing it.
void blendVolume(AudioSource* s, float target, float t) {
    if (s) s->setVolume(math::blend(s->volume, target, t));
}

}  // namespace

// ---- start --------------------------------------------------------------------------------------

void BikeController::start() {
    Engine& e = engine();
    startFollower(e);
    // Looked up once. Without such an object `player` stays empty, and the despawn distance test
    // is skipped.
    player.reset(e.find("Player"));
    // Keeps the handlebar's rest rotation. update() applies the steering angle to this value each
    // frame; applying it to the current rotation would add the angles up.
    if (Transform* bar = bikeSetting.bikeSteer.get()) SteerRotation = bar->localRotation();
    body_.reset(object().get<RigidBody>());

    const ConnectWheel& connect = bikeWheels.wheels;
    // Index 0 must be the front wheel and index 1 the rear. update() reads the handlebar angle
    // from wheels[0], turnRateHold() takes both by index, and `grounded` keeps the value of the
    // last wheel processed.
    wheels.clear();
    wheels.push_back(SetWheelComponent(connect.wheelFront.get(), connect.AxleFront.get(), false,
                                       bikeSetting.maxSteerAngle));
    wheels.push_back(SetWheelComponent(connect.wheelBack.get(), connect.AxleBack.get(), true, 0.0f));
    const WheelSetting& ws = bikeWheels.setting;
    for (WheelComponent& w : wheels) {
        WheelCollider* col = w.collider.get();
        if (!col) continue;
        col->suspensionDistance = ws.Distance;
        col->suspensionSpring.spring = bikeSetting.springs;
        col->suspensionSpring.damper = bikeSetting.dampers;
        // With AutomaticRadius on, the radius measured in SetWheelComponent() stays as it is.
        if (!ws.AutomaticRadius) col->radius = ws.Radius;
        col->mass = ws.Weight;
        // The tyre curves are grip coefficients (docs/physics.md); only their stiffness is ours.
        col->forwardFriction.stiffness = bikeSetting.stiffness;
        col->sidewaysFriction.stiffness = bikeSetting.stiffness;
    }

    audioSource.reset(object().get<AudioSource>());
    if (!audioSource) Log::warning("No audio please add one");
}

// Builds the physics side of one wheel on a new child object of the motorcycle, so the visual
// wheel can spin and move without turning the collider with it. A null `wheel` puts the collider
// at the motorcycle's own position with its default radius.
BikeController::WheelComponent BikeController::SetWheelComponent(Transform* wheel, Transform* axle, bool drive,
                                                                 float maxSteer) {
    WheelComponent result;
    const std::string name = (wheel ? wheel->object().name() : std::string("Wheel")) + "WheelCollider";
    SceneObject& holder = engine().createObject(name, &transform());
    holder.transform().setPositionAndRotation(wheel ? wheel->position() : transform().position(),
                                              transform().rotation());
    WheelCollider& col = holder.add<WheelCollider>();
    if (wheel) {
        // The radius the wheel's mesh gives, measured by a collider on the wheel's own object.
        WheelCollider& probe = wheel->object().add<WheelCollider>();
        holder.transform().setLocalScale(wheel->localScale());
        // The radius has to be copied before the probe is destroyed; the probe exists only for
        // this measurement.
        col.radius = probe.radius;
        engine().destroy(probe);
    }
    result.wheel.reset(wheel);
    result.axle.reset(axle);
    result.drive = drive;
    result.maxSteer = maxSteer;
    result.collider.reset(&col);
    // The holder's starting height becomes the upper limit for the axle in groundContact().
    result.pos_y = holder.transform().localPosition().y;
    if (axle) result.startPos = axle->localPosition();
    return result;
}

// ---- frame --------------------------------------------------------------------------------------

void BikeController::AIWayPoints() {
    followWays(transform(), engine().random());
    steerToTarget(transform());
}

void BikeController::update() {
    Engine& e = engine();
    const float dt = e.time().delta();
    const SceneObject* target = player.get();
    Transform& self = transform();

    // 1 despawn: far from the player and out of sight
    if (target && glm::distance(self.position(), target->transform().position()) > clearDistance) {
        // A motorcycle without a body mesh or renderer counts as unseen, so distance alone removes
        // it.
        const MeshRenderer* look = carBody ? carBody->object().get<MeshRenderer>() : nullptr;
        if (!look || !look->visible()) e.destroy(object());
    }
    // 2 parked
    if (carMode == CarMode::Empty) {
        // Returning here skips sensing, following, leaning and the forced roll. The physics step
        // still runs and, while `active` is set, holds the throttle at 0, which puts the coasting
        // brake on both wheels.
        brake = true;
        return;
    }
    // 3 sensing: the player in front, or beside a turning motorcycle; and, as the cars do, a
    // vehicle in its path within its stopping reach or one going its way close beside it and a
    // little ahead, so that it neither rides into a car ahead nor onto one come onto its lane
    const bool blocked = VehicleSensors::playerNear(target, hitFront ? &hitFront->transform() : nullptr, kFrontSense,
                                                    hitRight.get(), hitLeft.get(), kSideSense, std::fabs(steer) > 0.1f);
    const VehicleSensors::TrafficReading around = VehicleSensors::lookRound(e, object(), ACScript.get());
    // Assigned afresh each frame, so a stop lasts only as long as its cause. Any of the three
    // reasons stops the motorcycle, but only `blocked`, the player, starts the horn timer below.
    brake = blocked || around.vehicleAhead || around.yieldBeside;
    rotateSpeed = 1.0f;
    // 4 horn, at the player
    if (blocked) {
        hurnTime += dt;
        // Restarting the timer after each sounding repeats the horn about every four seconds while
        // the player stays in the way. A single clear frame also sets it back to 0.
        if (hurnTime > kHornAfter) {
            if (carBody)
                if (AudioSource* horn = carBody->object().get<AudioSource>()) horn->play();
            hurnTime = 0.0f;
        }
    } else {
        hurnTime = 0.0f;
    }
    // 5, 6 the follower and the steering target
    AIWayPoints();
    // 7 handlebar angle, 8 lean
    steer2 = math::blendAngle(steer2, -steer * bikeSetting.maxSteerAngle, dt * 10.0f);
    // The lean follows the smoothed handlebar angle and grows with speed up to 100 km/h. With the
    // defaults, steer 0.5 aims steer2 at -15 degrees, and at 50 km/h the lean aims at -15 * 1.5 *
    // 0.5 = -11.25 degrees.
    MotorRotation = math::blendAngle(MotorRotation, steer2 * bikeSetting.maxTurn * std::clamp(speed / 100.0f, 0.0f, 1.0f),
                                     dt * 5.0f);
    // 9 handlebar
    if (Transform* bar = bikeSetting.bikeSteer.get()) {
        // Reads the angle the last physics step gave the front collider, not steer2, so the
        // visible handlebar agrees with the wheel that steers.
        const WheelCollider* front = wheels.empty() ? nullptr : wheels[0].collider.get();
        const float angle = front ? front->steerAngle : 0.0f;
        bar->setLocalRotation(SteerRotation * math::angleAxis(angle, glm::vec3(0.0f, 1.0f, 0.0f)));
    }
    // 10 forced roll
    if (!crash)
        if (RigidBody* body = body_.get()) {
            // Only the difference from the present roll is applied, about the body's own z axis.
            // The angle may be off by a full turn without harm: lean -11.25 and z 350 give
            // -361.25, which is the same rotation as -1.25.
            const float z = self.localEulerAngles().z;
            body->moveRotation(body->rotation() * math::angleAxis(MotorRotation - z, glm::vec3(0.0f, 0.0f, 1.0f)));
        }
}

// ---- physics step -------------------------------------------------------------------------------

void BikeController::fixedUpdate() {
    // Without a rigid body the whole step is skipped, engine sound and wheel spin included.
    RigidBody* body = body_.get();
    if (!body) return;
    const float dt = engine().time().fixedDelta();

    // 1, 2
    speed = glm::length(body->velocity()) * 3.6f;
    // Applies the centre left by the previous step, since step 6 and boostStep() change
    // shiftCentre later on. It also replaces the zero centre that step 12 sets during a crash.
    body->setCenterOfMass(bikeSetting.shiftCentre);
    // 3 throttle from the follower's pace; a motorcycle that has lost its rider rolls to a stop
    // where he lies instead of riding on without him
    if (active) {
        // Braking in AICar mode gives a throttle of 0, not a negative one, so the wheels get
        // kCoastBrake instead of brakePower. The remaining modes keep whatever `accel` holds.
        if (carMode == CarMode::Empty) accel = 0.0f;
        else if (carMode == CarMode::AICar)
            accel = brake || crash ? 0.0f : pointspeed / rotateSpeed / kThrottleDivisor;
    }
    // 4 brake lights
    const bool lit = accel < 0.0f || speed < 1.0f;
    for (const Ref<Light>& light : bikeLights.brakeLights)
        if (Light* l = light.get()) l->intensity = math::blend(l->intensity, lit ? kBrakeLightOn : 0.0f, 0.1f);
    // 5
    if (bikeSetting.automatic) gearbox();
    // 6 centre of mass shift; in reverse the throttle drives backward
    if (currentGear != 0) {
        // The shift shrinks in higher gears: throttle 0.3 gives z = -0.1 m in first gear and about
        // -0.033 m in third. Gear 0 needs its own branch because the gear number is the divisor.
        bikeSetting.shiftCentre.z = -(accel / static_cast<float>(currentGear)) / 3.0f;
    } else {
        bikeSetting.shiftCentre.z = -accel / 5.0f;
        // The reverse ratio is negative, so the default -10 gives a limit of 100 km/h. Below it
        // the sign flips: a negative throttle becomes positive and can drive the wheel through the
        // negative ratio, while a positive one becomes negative and brakes. With no gears the
        // limit is 0 and nothing flips.
        const float reverseLimit = bikeSetting.gears.empty() ? 0.0f : bikeSetting.gears[0] * -10.0f;
        if (speed < reverseLimit) accel = -accel;
    }
    // 7
    wantedRPM = accel * kWantedRPMScale * 0.1f + wantedRPM * 0.9f;

    // 8
    float rpmSum = 0.0f;
    int rpmCount = 0;
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        WheelComponent& w = wheels[i];
        WheelCollider* col = w.collider.get();
        if (!col) continue;
        if (w.drive) {
            rpmSum += col->rpm();
            ++rpmCount;
        }
        if (accel < 0.0f) {
            // Clearing the target makes step 10 cut the drive at once instead of letting it decay
            // against the brake.
            wantedRPM = 0.0f;
            col->brakeTorque = bikeSetting.brakePower;
        } else {
            // The light brake under throttle barely resists the drive, while the stronger one at
            // zero throttle is what slows and holds the motorcycle when `brake` is set.
            col->brakeTorque = accel == 0.0f ? kCoastBrake : kRollBrake;
        }
        // Called once for each wheel that has a collider, so the amounts in boostStep() apply per
        // wheel and not per physics step.
        boostStep();
        // Revolutions per minute become degrees: 100 rpm over 0.02 s adds 12 degrees. Wrapping
        // keeps the angle from growing without bound.
        w.rotation = math::wrapAngle360(w.rotation + dt * col->rpm() * 360.0f / 60.0f);
        if (Transform* wheel = w.wheel.get())
            wheel->setLocalRotation(math::angleAxis(w.rotation, glm::vec3(1.0f, 0.0f, 0.0f)));
        groundContact(w, i, dt);
    }

    // 9 engine speed: the drive wheels' mean only when there are two or more
    const float r = rpmCount >= 2 ? rpmSum / static_cast<float>(rpmCount) : rpmSum;
    // Must follow the wheel loop, which collects the rpm sum. start() makes only the rear wheel a
    // drive wheel, so its rpm is used directly.
    motorRPM = nextMotorRPM(r);

    // 10 drive torque by efficiency, and steering
    const float efficiency =
        efficiencyTable.empty() ? 0.0f : efficiencyTable[static_cast<std::size_t>(efficiencyBand(motorRPM))];
    const float g = ratio();
    // A second loop is needed because the torque depends on the engine speed, known only after
    // every drive wheel has been sampled.
    for (WheelComponent& w : wheels) {
        WheelCollider* col = w.collider.get();
        if (!col) continue;
        // Torque builds up smoothly but is cut at once. In first gear at efficiency 1 the target
        // is 70 * 9 = 630, of which the first step gives 63. Reverse gets no drive above 10 km/h.
        if (w.drive) {
            // No throttle, no drive: the target then only decays toward 0, and a standing
            // motorcycle's wheel at 0 rpm would keep the drive on and creep away (parked, or held
            // at a red light).
            if (accel == 0.0f || std::fabs(col->rpm()) > std::fabs(wantedRPM) ||
                (currentGear == 0 && speed > 10.0f))
                col->motorTorque = 0.0f;
            else
                col->motorTorque = curTorque * g * efficiency * 0.1f + col->motorTorque * 0.9f;
        }
        // The rear wheel's maxSteer is 0, so the same formula keeps it straight; at steer 0.5 the
        // front turns 15 degrees. The remaining modes leave the angle as it was.
        if (carMode == CarMode::Empty) col->steerAngle = 0.0f;
        else if (carMode == CarMode::AICar) col->steerAngle = w.maxSteer * steer;
    }

    // Runs after both loops so that the colliders it hands on already carry this step's torque and
    // steering angle.
    turnRateHold(dt);

    // 11 engine sound
    if (AudioSource* engineSound = audioSource.get()) {
        engineSound->setPitch(enginePitch());
        engineSound->setVolume(math::moveToward(engineSound->volume, 1.0f, 0.02f));
    }
    // 12 a crashed motorcycle falls about its origin
    if (crash) body->setCenterOfMass(glm::vec3(0.0f));
}

// Left out during a crash, so that the fall is not steered, and when either wheel is missing.
void BikeController::turnRateHold(float dt) {
    RigidBody* body = body_.get();
    if (!body || crash || wheels.size() < 2) return;
    const WheelCollider* front = wheels[0].collider.get();
    const WheelCollider* rear = wheels[1].collider.get();
    if (front && rear) holdTurnRate(*body, transform(), *front, *rear, dt, YawBeyondGrip::Cut);
}

// ---- drivetrain ---------------------------------------------------------------------------------

float BikeController::ratio() const {
    // An index outside the table gives 0, which means no drive torque and an engine speed that
    // decays toward 0.
    if (currentGear < 0 || static_cast<std::size_t>(currentGear) >= bikeSetting.gears.size()) return 0.0f;
    return bikeSetting.gears[static_cast<std::size_t>(currentGear)];
}

float BikeController::nextMotorRPM(float wheelRpm) const {
    // Each call moves the engine a twentieth of the way to the wheel's speed times the ratio. From
    // 2000 rpm in second gear (ratio 6) with the wheel at 500 rpm, the result is 1900 + 150 =
    // 2050. The absolute value keeps it positive in reverse.
    const float next = motorRPM * 0.95f + std::fabs(wheelRpm * ratio()) * 0.05f;
    return next > kRevLimit ? kRevLimitDrop : next;
}

int BikeController::efficiencyBand(float rpm) const {
    const int last = std::max(0, static_cast<int>(efficiencyTable.size()) - 1);
    // Written as a negated test so that NaN is caught along with zero and negative steps, before
    // the division.
    if (!(efficiencyTableStep > 0.0f)) return 0;
    // With the default step of 250, 1800 rpm falls in entry 7 (1.0). 5500 rpm would give entry 22,
    // one past the end, and is clamped to 21 (0.05).
    return std::clamp(static_cast<int>(rpm / efficiencyTableStep), 0, last);
}

float BikeController::enginePitch() const {
    const float span = bikeSetting.shiftUpRPM - bikeSetting.idleRPM;
    // Guards the division when the shift-up speed is not above idle. With the defaults the pitch
    // is 1 at or below 700 rpm, 2 at 4000 and about 2.45 at 5500.
    if (span <= 0.0f) return 1.0f;
    return std::clamp((motorRPM - bikeSetting.idleRPM) / span + 1.0f, 1.0f, 10.0f);
}

void BikeController::ShiftUp() {
    const double now = engine().time().sinceLoad();
    const int top = static_cast<int>(bikeSetting.gears.size()) - 1;
    // With an empty gear table `top` is -1, so no shift happens.
    if (now < shiftDelay || currentGear >= top) return;
    if (AudioSource* click = bikeSounds.switchGear.get(); click && !click->isPlaying()) click->play();
    // shiftDelay is shared with ShiftDown(), so a shift up blocks changes in both directions for
    // one second, giving the smoothed engine speed time to settle.
    shiftDelay = static_cast<float>(now + 1.0);
    ++currentGear;
}

void BikeController::ShiftDown() {
    const double now = engine().time().sinceLoad();
    if (now < shiftDelay || currentGear <= 0) return;
    if (AudioSource* click = bikeSounds.switchGear.get(); click && !click->isPlaying()) click->play();
    --currentGear;
    // A much shorter wait than after shifting up, so several gears can be dropped in quick
    // succession while slowing.
    shiftDelay = static_cast<float>(now + 0.1);
}

void BikeController::gearbox() {
    // The two gears around standstill are tested first and change by road speed: reverse to first
    // below 5 km/h, first to reverse below 1 km/h. The others change by engine speed. Going from
    // first to second at 4000 rpm takes the engine toward 4000 * 6 / 9 = 2667, well above the 1500
    // that would shift it back.
    if (currentGear == 0 && accel > 0.0f) {
        if (speed < 5.0f) ShiftUp();
    } else if (currentGear == 1 && accel < 0.0f) {
        if (speed < 1.0f) ShiftDown();
    } else if (motorRPM > bikeSetting.shiftUpRPM && accel > 0.0f) {
        ShiftUp();
    } else if (motorRPM < bikeSetting.shiftDownRPM && currentGear >= 2) {
        ShiftDown();
    }
}

void BikeController::boostStep() {
    auto easeEmission = [](const Ref<ParticleSystem>& p, float target) {
        if (ParticleSystem* ps = p.get()) ps->setRate(math::blend(ps->rate, target, 0.2f));
    };
    AudioSource* nitro = bikeSounds.nitro.get();
    // Boost needs steering of exactly 0, so the slightest turn ends it and the reserve starts to
    // refill.
    if (shift && speed > 5.0f && shifmotor && steer == 0.0f) {
        // A wrapped pitch between 320 and 360 degrees is a nose-up tilt of less than 40. The new
        // centre of mass reaches the body in step 2 of the next physics step.
        if (math::wrapAngle360(transform().localEulerAngles().x) > 320.0f) {
            bikeSetting.shiftCentre.y = bikeSetting.shiftSpeed.y;
            bikeSetting.shiftCentre.z = bikeSetting.shiftSpeed.z;
        }
        // Tested before the reserve is drained, so the call that empties it still takes the boost
        // path, with normal torque, and the next call withdraws the boost.
        if (powerShift == 0.0f) shifmotor = false;
        powerShift = math::moveToward(powerShift, 0.0f, 0.3f);
        if (nitro) {
            blendVolume(nitro, 1.0f, 0.1f);
            if (!nitro->isPlaying()) nitro->play();
        }
        curTorque = powerShift > 0.0f ? bikeSetting.shiftPower : bikeSetting.bikePower;
        easeEmission(bikeParticles.shiftParticle1, powerShift > 0.0f ? 50.0f : 0.0f);
        easeEmission(bikeParticles.shiftParticle2, powerShift > 0.0f ? 50.0f : 0.0f);
    } else {
        // An emptied reserve must climb back above 20 before boost is available again, which keeps
        // it from flickering on and off near 0.
        if (powerShift > 20.0f) shifmotor = true;
        if (nitro) {
            nitro->setVolume(math::moveToward(nitro->volume, 0.0f, 0.02f));
            if (nitro->volume == 0.0f) nitro->stop();
        }
        powerShift = math::moveToward(powerShift, 100.0f, 0.1f);
        curTorque = bikeSetting.bikePower;
        easeEmission(bikeParticles.shiftParticle1, 0.0f);
        easeEmission(bikeParticles.shiftParticle2, 0.0f);
    }
}

// ---- wheels -------------------------------------------------------------------------------------

void BikeController::groundContact(WheelComponent& w, std::size_t index, float dt) {
    // The collider must exist; fixedUpdate() skips wheels without one before calling.
    WheelCollider& col = *w.collider;
    RigidBody* body = body_.get();
    Transform* axle = w.axle.get();
    const glm::vec3 lp = axle ? axle->localPosition() : glm::vec3(0.0f);
    float y = lp.y;
    WheelHit hit;
    if (col.groundHit(hit)) {
        blendVolume(bikeSounds.lowCrash.get(), 0.0f, 0.02f);
        if (!bikeParticles.brakeParticleTemplate.empty())
            groundEffect(w, index, hit.collider ? hit.collider->object().tag() : std::string(), dt);
        if (Transform* wheel = w.wheel.get()) {
            const float scale = transform().lossyScale().x;
            // Dividing by the scale turns the world distance below into the motorcycle's local
            // units, the ones in which the axle's height is set.
            const glm::vec3 up = transform().up() / (scale != 0.0f ? scale : 1.0f);
            const float h = glm::dot(wheel->position() - hit.point, up);
            // Moves the axle until the wheel's centre stands one radius above the contact. With h
            // = 0.30 and a radius of 0.25 it drops by 0.05. The upper limit pos_y keeps a hard
            // compression from pushing the wheel above its collider's starting height.
            y = std::clamp(lp.y - (h - col.radius), -10.0f, w.pos_y);
        }
        // The drag damps tumbling while riding and is dropped in a crash so the motorcycle can
        // topple freely. Each wheel writes it, so the rear wheel's state decides.
        if (body) body->angularDrag = crash ? 0.0f : kGroundedDrag;
        grounded = true;
    } else {
        blendVolume(bikeSounds.lowCrash.get(), 1.0f, 0.01f);
        if (index < Particle.size())
            if (SceneObject* fx = Particle[index].get()) {
                if (auto* audio = fx->get<AudioSource>()) audio->setVolume(0.0f);
                if (auto* ps = fx->getInChildren<ParticleSystem>()) ps->setEmitting(false);
            }
        grounded = false;
        if (body) {
            body->angularDrag = 0.0f;
            body->addForce(glm::vec3(0.0f, -kAirPull, 0.0f));
        }
        // Without contact the axle hangs at full travel: a start height of 0.4 with 0.2 of
        // suspension gives 0.2.
        y = w.startPos.y - bikeWheels.setting.Distance;
    }
    if (axle) axle->setLocalPosition({lp.x, y, lp.z});
}

void BikeController::groundEffect(WheelComponent& w, std::size_t index, const std::string& surfaceTag, float dt) {
    // `index` is the wheel's place in `wheels`; a wheel beyond the end of Particle simply gets no
    // effect.
    if (index >= Particle.size()) return;
    SceneObject* fx = wheelParticle(Particle[index], bikeParticles.brakeParticleTemplate, transform(), w.wheel.get());
    if (!fx) return;
    ParticleSystem* ps = fx->getInChildren<ParticleSystem>();
    AudioSource* audio = fx->get<AudioSource>();
    bool matched = false;
    // The loop does not stop at a match, so with duplicate tags the last entry sets the colour.
    // The clip changes only while the source is silent, so a playing sound is not cut short.
    for (const HitGround& g : bikeSetting.hitGround) {
        if (g.tag != surfaceTag) continue;
        if (audio && audio->clip != g.groundSound && !audio->isPlaying()) audio->setClip(g.groundSound);
        if (ps) ps->setStartColour(g.brakeColor);
        matched = true;
    }
    // Surfaces without an entry, and speeds of 10 km/h or less, stop the particles and fade the
    // sound out.
    if (matched && speed > 10.0f) {
        if (ps) ps->setEmitting(true);
        if (audio) {
            audio->setVolume(1.0f);
            if (!audio->isPlaying()) audio->play();
        }
    } else {
        if (ps) ps->setEmitting(false);
        blendVolume(audio, 0.0f, dt * 10.0f);
    }
}

// ---- events -------------------------------------------------------------------------------------

void BikeController::onCollisionBegin(const Collision&) {
    if (AudioSource* s = bikeSounds.lowCrash.get()) s->play();
}

void BikeController::onDebugDraw(DebugDraw& draw) {
    if (!bikeSetting.showDebugShapes) return;
    const Transform& t = transform();
    // The drawing frame is shared state, so it is saved here and put back at the end for whatever
    // draws next.
    const glm::mat4 saved = draw.frame();
    draw.setFrame(t.localToWorld());
    draw.setColour({1.0f, 0.0f, 0.0f, 0.5f});
    draw.cube(glm::vec3(0.0f), glm::vec3(0.5f, 1.0f, 2.5f));
    const float scale = t.lossyScale().x;
    // Dividing by the scale cancels the scaling of the local frame, so the marker sits at the
    // centre of mass as given in metres.
    draw.sphere(bikeSetting.shiftCentre / (scale != 0.0f ? scale : 1.0f), 0.2f);
    draw.setFrame(saved);
}

}  // namespace rideout
