#include "traffic/CarController.hpp"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>

#include "platform/audio/AudioSource.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/fx/ParticleSystem.hpp"
#include "platform/math/Smoothing.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/WheelCollider.hpp"
#include "platform/render/Light.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "traffic/AIContoller.hpp"
#include "traffic/VehicleSensors.hpp"

namespace rideout {

void registerCarControllerTypes(TypeRegistry& types) {
    types.enumeration<CarController::CarMode>({{"AICar", 0}, {"Empty", 1}});
    types.enumeration<CarController::JWheelDrive>({{"Front", 0}, {"Back", 1}, {"All", 2}});
    types.record<CarController::WheelData>("CarController.WheelData", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(transform, go, col, startPos, rotation, maxSteer, motor, curY));
    });
    types.component<CarController>("CarController", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(checkForActive, carMode, wheelFR, wheelFL, wheelBR, wheelBL, active,
                                suspensionDistance, springs, dampers, AutomaticWheelRadius, wheelRadius, torque,
                                brakeTorque, wheelWeight, shiftCentre, maxSteerAngle, steerSpeed, wheelDrive,
                                fwdStiffness, swyStiffness, carBody, audioSource, stiffness, clearDistance,
                                brakeLights, frontLights, player, sideLength, minSideLength, maxSideLength,
                                steerEvent, hurnTime, targetAngle, pointspeed, currentPoint, wayPoint, wayPoint2,
                                randomStart, next_point, myStatue, wayMove, wayActive, waysActive, waysRandom,
                                hitFront, hitRight, hitLeft, nextPointDistance, steer, rotateSpeed, brake,
                                ACScript, shiftDelay, switchGear, currentGear, motorRPM, speed, automatic, gears,
                                efficiencyTable, efficiencyTableStep, shiftDownRPM, shiftUpRPM, idleRPM,
                                wantedRPM, curRotation, brackF, brakeSound, brakeParticle, Particle, accel,
                                wheels, tempcolor, showDebugShapes));
        t.ops(RIDEOUT_OPS(ShiftUp, ShiftDown, AIWayPoints));
    });
}

namespace {

bool isObstacle(const SceneObject* o) { return o && (o->tag() == "car" || o->tag() == "Collider"); }

constexpr float kPlayerFrontDistance = 2.0f;  // m from hitFront
constexpr float kPlayerSideDistance = 1.5f;   // m from hitRight / hitLeft, while steering
constexpr float kFlashAfter = 3.6f;           // s blocked before the headlights flash
constexpr float kHornAfter = 4.0f;            // s blocked before the horn
constexpr float kLightOn = 8.0f;
/// The headlights are lit while the scene's sun is dimmer than this (dusk, night), at kHeadlightsLit:
/// below the flash, which still shows.
constexpr float kDuskSun = 0.5f;
constexpr float kHeadlightsLit = 3.0f;
constexpr float kRedline = 5500.0f;
constexpr float kLimiter = 5200.0f;
constexpr float kRollingSpeed = 3.6f;  // km/h; slower, the wheel model holds the car still
constexpr float kDodge = 60.0f;        // degrees of steerEvent a dodge turns toward

/// Triangle wave 0 → 1 → 0 with period 2.
float tri(double t) {
    const double r = t - 2.0 * std::floor(t / 2.0);
    return static_cast<float>(1.0 - std::fabs(r - 1.0));
}

void setGrip(WheelCollider& c, float grip) {
    c.forwardFriction.asymptoteValue = 5000.0f;
    c.forwardFriction.extremumSlip = 2.0f;
    c.forwardFriction.asymptoteSlip = 20.0f;
    c.forwardFriction.stiffness = grip;
    c.sidewaysFriction.stiffness = grip;
}

}  // namespace

bool CarController::SetWheelParams(Transform* wheel, float maxSteer, bool motor, WheelData& out) {
    if (!wheel) {
        Log::error("wheel not connected to script!");
        return false;
    }
    Engine& e = engine();
    SceneObject& go = e.createObject("WheelCollider", &transform());
    go.transform().setPositionAndRotation(wheel->position(), transform().rotation());
    out.curY = wheel->localPosition().y;
    WheelCollider& col = go.add<WheelCollider>();
    go.transform().setLocalScale(wheel->localScale());
    // A wheel collider on the visual wheel's own object measures that wheel's mesh; it is only
    // asked for its radius.
    WheelCollider& probe = wheel->object().add<WheelCollider>();
    col.radius = probe.radius;
    probe.setEnabled(false);
    e.destroy(probe);
    col.motorTorque = 0.0f;
    out.transform.reset(wheel);
    out.go.reset(&go);
    out.col.reset(&col);
    out.startPos = go.transform().localPosition();
    out.maxSteer = maxSteer;
    out.motor = motor;
    return true;
}

void CarController::start() {
    startFollower(engine());
    player.reset(engine().find("Player"));

    const bool frontDriven = wheelDrive == JWheelDrive::Front || wheelDrive == JWheelDrive::All;
    const bool backDriven = wheelDrive == JWheelDrive::Back || wheelDrive == JWheelDrive::All;
    const struct {
        Transform* wheel;
        float steer;
        bool motor;
    } order[] = {{wheelFR.get(), maxSteerAngle, frontDriven},
                 {wheelFL.get(), maxSteerAngle, frontDriven},
                 {wheelBR.get(), 0.0f, backDriven},
                 {wheelBL.get(), 0.0f, backDriven}};
    wheels.clear();
    for (const auto& o : order) {
        WheelData w;
        if (!SetWheelParams(o.wheel, o.steer, o.motor, w)) {
            // The car stands without wheels: the wheels made so far go again.
            for (WheelData& made : wheels)
                if (SceneObject* go = made.go.get()) engine().destroy(*go);
            wheels.clear();
            return;
        }
        wheels.push_back(w);
    }
    for (WheelData& w : wheels) {
        WheelCollider& c = *w.col;
        c.suspensionDistance = suspensionDistance;
        c.suspensionSpring.spring = springs;
        c.suspensionSpring.damper = dampers;
        if (!AutomaticWheelRadius) c.radius = wheelRadius;
        c.mass = wheelWeight;
        c.forwardFriction.asymptoteValue = 5000.0f;
        c.forwardFriction.extremumSlip = 2.0f;
        c.forwardFriction.asymptoteSlip = 20.0f;
        c.forwardFriction.stiffness = stiffness;
        c.sidewaysFriction.asymptoteValue = 7500.0f;
        c.sidewaysFriction.asymptoteSlip = 2.0f;
        c.sidewaysFriction.stiffness = stiffness;
    }
    wheelsBuilt_ = true;

    sun_.reset(nullptr);
    for (Light* light : engine().findComponents<Light>())
        if (light->kind == Light::Kind::Directional) {
            sun_.reset(light);
            break;
        }

    audioSource.reset(object().get<AudioSource>());
    if (!audioSource)
        Log::warning("No audio source, add one to the car with looping engine noise (but can be turned off");
}

void CarController::AIWayPoints() {
    followWays(transform(), engine().random());
    steerToTarget(transform());
}

void CarController::fadeIn(float dt) {
    SceneObject* body = carBody.get();
    MeshRenderer* renderer = body ? body->get<MeshRenderer>() : nullptr;
    if (!renderer) return;
    for (std::size_t i = 0; i < renderer->materialCount(); ++i) {
        tempcolor.a = math::moveToward(tempcolor.a, 1.0f, dt);
        // The tint multiplies the body's own colour, so a red saloon fades in red.
        const Material* shared = i < renderer->materials.size() ? renderer->materials[i].get() : nullptr;
        const glm::vec4 own = shared ? shared->colour : glm::vec4(1.0f);
        renderer->editMaterial(i).colour = glm::vec4(glm::vec3(own) * glm::vec3(tempcolor), tempcolor.a);
    }
}

void CarController::update() {
    Engine& e = engine();
    const float dt = e.time().delta();
    fadeIn(dt);
    if (const RigidBody* body = object().get<RigidBody>()) speed = glm::length(body->velocity()) * 3.6f;

    const SceneObject* target = player.get();
    if (target && glm::distance(transform().position(), target->transform().position()) > clearDistance) {
        const SceneObject* body = carBody.get();
        const MeshRenderer* renderer = body ? body->get<MeshRenderer>() : nullptr;
        if (!renderer || !renderer->visible()) e.destroy(object());
    }

    if (carMode == CarMode::Empty) {
        brake = true;
        return;
    }
    if (steerEvent != 0.0f) steerEvent = math::smoothstep(steerEvent, 0.0f, dt * 5.0f);

    auto sensorAt = [](const Ref<SceneObject>& sensor) { return sensor ? &sensor->transform() : nullptr; };
    const bool blocked =
        VehicleSensors::playerNear(target, sensorAt(hitFront), kPlayerFrontDistance, sensorAt(hitRight),
                                   sensorAt(hitLeft), kPlayerSideDistance, std::fabs(steer) > 0.1f);
    bool honk = blocked;
    // Held by traffic (the player, a vehicle ahead or one to give way to), or braking before a
    // static obstacle, which a car that has stood there wanting to go backs away from.
    bool heldByTraffic = blocked;
    bool beforeObstacle = false;
    const float lit = headlightLevel();
    if (!blocked)
        for (const Ref<Light>& ref : frontLights)
            if (Light* light = ref.get()) light->intensity = math::blend(light->intensity, lit, dt * 5.0f);

    rotateSpeed = 1.0f;
    if (hitFront) {
        AIContoller* registry = ACScript.get();
        TaggedPlaces* const counted[] = {registry ? &registry->bodyPlaces() : nullptr,
                                         registry ? &registry->obstaclePlaces() : nullptr};
        const VehicleSensors::RayReading rays = VehicleSensors::castObstacleRays(
            e, hitFront->transform(), object(), registry, isObstacle, counted, dt, steerEvent, carHit);
        if (rays.centre) {
            honk = true;
            (rays.centreHit && rays.centreHit->tag() == "Collider" ? beforeObstacle : heldByTraffic) = true;
        }
        if (rays.dodged) rotateSpeed = 3.0f;
    }
    // What the rays' fan misses: a vehicle in its path within its stopping distance (the centre
    // ray's 3 m is shorter than a stop from cruise), one going its way close beside it and a little
    // ahead (merging onto a lane beside it), and an obstacle ahead of a front corner, which it
    // steers away from at a third of its pace.
    const VehicleSensors::TrafficReading around = VehicleSensors::lookRound(e, object(), ACScript.get());
    if (around.vehicleAhead) heldByTraffic = honk = true;
    if (around.yieldBeside) heldByTraffic = true;
    if (around.obstacleAhead) {
        rotateSpeed = 3.0f;
        steerEvent = math::smoothstep(steerEvent, around.obstacleSide < 0.0f ? kDodge : -kDodge, dt * 8.0f);
    }
    brake = heldByTraffic || (beforeObstacle && reverseTime_ <= 0.0f) || speed > kTopSpeed;

    if (honk) {
        hurnTime += dt;
        const float flash = hurnTime > kFlashAfter ? kLightOn : lit;
        for (const Ref<Light>& ref : frontLights)
            if (Light* light = ref.get()) light->intensity = math::blend(light->intensity, flash, dt * 10.0f);
        if (hurnTime > kHornAfter) {
            if (SceneObject* body = carBody.get())
                if (AudioSource* horn = body->get<AudioSource>()) horn->play();
            hurnTime = 0.0f;
        }
    } else {
        hurnTime = 0.0f;
    }
    AIWayPoints();

    // Pressed against something it cannot pass (a front corner on a barrel, a body it has met),
    // a car that wants to go backs away for a moment, steering the other way, and tries again.
    if (reverseTime_ > 0.0f) {
        reverseTime_ -= dt;
        steer = -steer;
        stallTime_ = 0.0f;
    } else if (!heldByTraffic && pointspeed > 0.0f && speed < kRollingSpeed) {
        stallTime_ += dt;
        if (stallTime_ > kStallAfter) reverseTime_ = kReverseFor;
    } else {
        stallTime_ = 0.0f;
    }
}

float CarController::headlightLevel() const {
    const Light* light = sun_.get();
    return light && light->enabled() && light->intensity < kDuskSun ? kHeadlightsLit : 0.0f;
}

void CarController::ShiftUp() {
    const float now = static_cast<float>(engine().time().sinceLoad());
    if (now >= shiftDelay && currentGear < static_cast<int>(gears.size()) - 1) {
        ++currentGear;
        shiftDelay = now + 1.0f;
    }
}

void CarController::ShiftDown() {
    const float now = static_cast<float>(engine().time().sinceLoad());
    if (now >= shiftDelay && currentGear > 0) {
        --currentGear;
        shiftDelay = now + 0.1f;
    }
}

void CarController::automaticGearbox() {
    if (currentGear == 0 && accel > 0.0f) {
        if (speed < 5.0f) ShiftUp();
        return;
    }
    if (currentGear == 1 && accel < 0.0f) {
        if (speed < 5.0f) ShiftDown();
        return;
    }
    if (motorRPM > shiftUpRPM && accel > 0.0f && !brake) ShiftUp();
    else if (motorRPM < shiftDownRPM && currentGear >= 2) ShiftDown();
}

void CarController::fixedUpdate() {
    Engine& e = engine();
    const float step = e.time().fixedDelta();
    RigidBody* body = object().get<RigidBody>();
    if (body) {
        body->automaticCenterOfMass = false;
        body->setCenterOfMass(shiftCentre);
    }

    const SceneObject* gate = checkForActive.get();
    if (active && (!gate || gate->activeInHierarchy())) {
        if (carMode == CarMode::Empty) accel = 0.0f;
        else if (carMode == CarMode::AICar)
            accel = brake                ? 0.0f
                    : reverseTime_ > 0.0f ? -kReversePace / 250.0f
                                         : pointspeed / rotateSpeed / 250.0f;
    }

    const float lightTarget = (brake || accel < 0.0f || speed < 1.0f) ? kLightOn : 0.0f;
    for (const Ref<Light>& ref : brakeLights)
        if (Light* light = ref.get()) light->intensity = math::blend(light->intensity, lightTarget, 0.1f);

    if (automatic) automaticGearbox();
    currentGear = std::clamp(currentGear, 0, static_cast<int>(gears.size()) - 1);

    if (currentGear != 0) {
        shiftCentre.z = -accel / static_cast<float>(currentGear) * 0.5f;
    } else {
        shiftCentre.z = -accel / 3.0f;
        if (speed < gears[0] * -10.0f) accel = -accel;
    }
    shiftCentre.x = -std::clamp(steer * speed / 100.0f, -0.1f, 0.1f);
    wantedRPM = accel * kRedline * 0.1f + wantedRPM * 0.9f;

    float sum = 0.0f;
    int driven = 0;
    for (std::size_t i = 0; i < wheels.size(); ++i) wheelStep(wheels[i], i, step, sum, driven);
    // A car that is not braking to a stop needs no sub-steps of the wheel model: its suspension is
    // soft and a rolling, coasting or held tyre is solved as well in one. A braked, rolling wheel
    // gets the world's: whether it locks is judged a sub-step at a time, so fewer would lock it
    // sooner and the car would stop metres later.
    const bool brakingToAStop = (brake || accel < 0.0f) && speed > kRollingSpeed;
    for (WheelData& w : wheels)
        if (WheelCollider* c = w.col.get()) c->subSteps = brakingToAStop ? 0 : 1;

    const float average = driven > 1 ? sum / static_cast<float>(driven) : sum;
    motorRPM = motorRPM * 0.95f + std::fabs(average * gears[currentGear]) * 0.05f;
    if (motorRPM > kRedline) motorRPM = kLimiter;

    const int last = static_cast<int>(efficiencyTable.size()) - 1;
    const int index = std::clamp(static_cast<int>(motorRPM / efficiencyTableStep), 0, std::max(last, 0));
    const float efficiency = efficiencyTable.empty() ? 1.0f : efficiencyTable[index];

    for (WheelData& w : wheels) {
        WheelCollider* c = w.col.get();
        if (!c) continue;
        if (w.motor) {
            // No throttle, no drive: the target then only decays toward 0, and a standing car's
            // wheels at 0 rpm would keep the drive on and creep away from its spot.
            if (accel == 0.0f || std::fabs(c->rpm()) > std::fabs(wantedRPM)) c->motorTorque = 0.0f;
            else if (!brake)
                c->motorTorque = torque * gears[currentGear] * efficiency * 0.1f + c->motorTorque * 0.9f;
        }
        if (carMode == CarMode::Empty) c->steerAngle = 0.0f;
        else if (carMode == CarMode::AICar) c->steerAngle = w.maxSteer * steer;
    }

    if (AudioSource* engineSound = audioSource.get()) {
        engineSound->setPitch(
            std::clamp((motorRPM - idleRPM) / (shiftUpRPM - idleRPM) * 0.5f + 1.0f, 1.0f, 10.0f));
        engineSound->setVolume(math::moveToward(engineSound->volume, 1.0f, 0.02f));
    }
}

void CarController::wheelStep(WheelData& w, std::size_t index, float step, float& sum, int& driven) {
    WheelCollider* c = w.col.get();
    if (!c) return;
    if (w.motor) {
        if (brake && currentGear <= 1) {
            sum += accel * idleRPM;
            shiftCentre.z = sum > 1.0f ? tri(engine().time().sinceStart() * accel * 10.0f) - 0.5f : 0.0f;
        } else {
            sum += c->rpm();
        }
        ++driven;
    }

    const bool rearWheel = index >= 2;
    if (!brake && accel >= 0.0f) {
        c->brakeTorque = accel != 0.0f ? 1.0f : 200.0f;
        const float target = speed > 20.0f ? 1.0f : speed > 1.0f ? 3.0f : 0.0f;
        brackF = math::blend(brackF, target, 0.01f);
        curRotation = w.rotation;
    } else if (accel < 0.0f || rearWheel) {
        brackF = accel > 0.0f ? math::blend(brackF, 10.0f, accel * step) : math::blend(brackF, 5.0f, step * 0.2f);
        wantedRPM = 0.0f;
        c->brakeTorque = brakeTorque;
        w.rotation = curRotation;
    }

    setGrip(*c, stiffness / std::max(brackF, kMinGripDivisor));

    w.rotation = math::wrapAngle360(w.rotation + step * c->rpm() * 360.0f / 60.0f);
    Transform* visual = w.transform.get();
    if (visual) visual->setLocalEulerAngles({w.rotation, c->steerAngle, 0.0f});

    if (!visual) return;
    glm::vec3 local = visual->localPosition();
    WheelHit hit;
    if (c->groundHit(hit)) {
        tyreSmoke(w, index);
        const float scale = transform().lossyScale().x;
        // Where the wheel stands, from its parent: its own spin just written does not move it.
        const Transform* parent = visual->parent();
        const glm::vec3 at = parent ? parent->toWorldPoint(local) : local;
        const float h = glm::dot(at - hit.point, transform().up()) / (scale != 0.0f ? scale : 1.0f);
        local.y = std::clamp(local.y - (h - c->radius), -10.0f, w.curY);
    } else {
        if (ParticleSystem* ps = index < smoke_.size() ? smokeParticles(smokeOf(index)) : nullptr)
            ps->setEmitting(false);
        local.y = w.startPos.y - suspensionDistance;
    }
    visual->setLocalPosition(local);
}

CarController::Smoke& CarController::smokeOf(std::size_t index) {
    Smoke& smoke = smoke_[index];
    SceneObject* fx = index < Particle.size() ? Particle[index].get() : nullptr;
    if (smoke.fx.get() != fx) {
        smoke.fx.reset(fx);
        smoke.particles.reset(fx ? fx->getInChildren<ParticleSystem>(true) : nullptr);
        smoke.skid.reset(fx ? fx->get<AudioSource>() : nullptr);
    }
    return smoke;
}

ParticleSystem* CarController::smokeParticles(const Smoke& smoke) const {
    // As the emitter's object looks it up below itself: only while it and the way down are active.
    ParticleSystem* ps = smoke.particles.get();
    return ps && !ps->pendingDestroy() && ps->object().activeInHierarchy() ? ps : nullptr;
}

void CarController::tyreSmoke(WheelData& w, std::size_t index) {
    if (brakeParticle.empty()) return;
    if (Particle.size() < wheels.size()) Particle.resize(wheels.size());
    SceneObject* fx = Particle[index].get();
    if (!fx) {
        fx = engine().instantiate(brakeParticle.name, w.transform->position(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
                                  &transform());
        if (!fx) return;
        fx->setName("WheelParticle");
        AudioSource& skid = fx->add<AudioSource>();
        skid.clip = brakeSound;
        skid.loop = true;
        Particle[index].reset(fx);
    }
    if (index >= smoke_.size()) return;
    const Smoke& smoke = smokeOf(index);
    ParticleSystem* ps = smokeParticles(smoke);
    AudioSource* audio = smoke.skid.get();
    if (audio && audio->pendingDestroy()) audio = nullptr;
    const bool rearWheel = index >= 2;
    const bool skidding = (brake || brackF > 3.0f || accel < 0.0f) && speed > 10.0f;
    if (skidding) {
        if (accel < 0.0f || rearWheel) {
            if (audio) {
                if (!audio->isPlaying()) audio->play();
                audio->setVolume(std::clamp(speed / 25.0f, 0.0f, 1.0f));
            }
            if (ps) ps->setEmitting(true);
        }
    } else {
        if (ps) ps->setEmitting(false);
        if (audio) audio->setVolume(math::blend(audio->volume, 0.0f, 0.1f));
    }
}

}  // namespace rideout
