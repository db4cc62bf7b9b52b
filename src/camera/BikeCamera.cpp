#include "camera/BikeCamera.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "bike/BikeControl.hpp"
#include "camera/RiderRagdoll.hpp"
#include "platform/core/Engine.hpp"
#include "platform/math/Euler.hpp"
#include "platform/math/Smoothing.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"

namespace rideout {

void registerBikeCameraTypes(TypeRegistry& types) {
    types.record<BikeCamera::BikeUIClass>("BikeCamera.BikeUIClass", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(tachometerNeedle, barShiftGUI, speedText, GearText));
    });
    types.component<BikeCamera>("BikeCamera", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(target, BikerMan, smooth, distance, height, Angle, cameraSwitchView, BikeUI,
                                lineOfSightMask, yVelocity, xVelocity, Switch, gearst, thisAngle, restTime,
                                myRigidbody, bikeScript, PLValue));
        t.ops(RIDEOUT_OPS(CameraSwitch, ShowBikeUI, RestBike, PoliceLightSwitch, BikeAccelForward,
                          BikeAccelBack, BikeSteer, BikeHandBrake, BikeShift));
    });
}

namespace {
constexpr float kMountTurnRate = 5.0f;  // 1/s: share of the way to a mount point's rotation per second
constexpr float kMinFov = 60.0f;        // degrees at standstill
constexpr float kMaxFov = 90.0f;        // degrees from 300 km/h up
constexpr float kRestForce = 500000.0f;  // N upward push of the righting command
// The push is meant to lift the motorcycle clear of the ground while it is turned upright. On a
// body of a few hundred kilograms the full push over one step would throw it tens of metres up,
// so it is held to what hops the body this high.
constexpr float kRestHopHeight = 1.0f;  // m
constexpr float kRestCoolDown = 2.0f;    // s between two rightings
const glm::vec4 kGreen{0.0f, 1.0f, 0.0f, 1.0f};
const glm::vec4 kRed{1.0f, 0.0f, 0.0f, 1.0f};
const glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
}  // namespace

void BikeCamera::CameraSwitch() {
    ++Switch;
    if (Switch > static_cast<int>(cameraSwitchView.size())) Switch = 0;
}

float BikeCamera::AdjustLineOfSight(const glm::vec3& from, const glm::vec3& direction) {
    // An empty mask would otherwise fall back to the world's default layers.
    blockedNormal_ = glm::vec3(0.0f);
    if (lineOfSightMask == 0) return distance;
    RayHit hit;
    if (PhysicsWorld::of(engine()).raycast(from, direction, hit, distance, lineOfSightMask)) {
        blockedNormal_ = hit.normal;
        return hit.distance;
    }
    return distance;
}

void BikeCamera::resolveBike() {
    const Transform* followed = target.get();
    const std::uint64_t generation = engine().structureGeneration();
    if (followed && followed == resolvedFor_ && generation == resolvedAt_ && bikeScript.get() == resolvedBike_ &&
        myRigidbody.get() == resolvedBody_)
        return;
    SceneObject* bike = followed ? &target->object() : nullptr;
    bikeScript.reset(bike ? bike->get<BikeControl>() : nullptr);
    myRigidbody.reset(bike ? bike->get<RigidBody>() : nullptr);
    resolvedFor_ = followed;
    resolvedAt_ = generation;
    resolvedBike_ = bikeScript.get();
    resolvedBody_ = myRigidbody.get();
}

void BikeCamera::start() {
    resolveBike();
    if (BikeControl* bike = bikeScript.get()) {
        cameraSwitchView = bike->bikeSetting.cameraSwitchView;
        BikerMan = bike->bikeSetting.bikerMan;
    }
}

void BikeCamera::update() {
    if (!target) return;
    resolveBike();
    Engine& e = engine();
    static const std::string kRestKey = "g", kReloadKey = "r", kLightsKey = "e", kViewKey = "c";
    if (e.input().keyDown(kRestKey)) RestBike();
    if (e.input().keyDown(kReloadKey)) e.loadScene(e.activeSceneIndex());
    if (e.input().keyDown(kLightsKey)) PoliceLightSwitch();
    const float dt = e.time().delta();
    if (restTime != 0.0f) restTime = math::moveToward(restTime, 0.0f, dt);

    BikeControl* bike = bikeScript.get();
    if (!bike) return;  // a target without a motorcycle controller is a set-up error
    if (Camera* view = object().get<Camera>())
        view->fieldOfView = std::clamp(bike->speed / 10.0f + kMinFov, kMinFov, kMaxFov);

    if (e.input().keyDown(kViewKey)) CameraSwitch();

    Transform& self = transform();
    if (bike->crash) {
        if (const Transform* rider = thrownBody()) {
            const glm::vec3 look = rider->position() - self.position();
            if (glm::dot(look, look) > 1e-12f) self.setRotation(math::lookRotation(look, glm::vec3(0, 1, 0)));
        }
        return;
    }
    if (Switch > static_cast<int>(cameraSwitchView.size())) Switch = 0;
    const Transform* mount = Switch > 0 ? cameraSwitchView[static_cast<std::size_t>(Switch - 1)].get() : nullptr;
    if (mount) mountView(*mount, dt);
    else chaseView(dt);
}

const Transform* BikeCamera::thrownBody() const {
    const Transform* rider = BikerMan.get();
    if (!rider) return nullptr;
    // A built rider's own object stays where he left the saddle; his ragdoll's hips fly.
    if (const RiderRagdoll* ragdoll = rider->object().get<RiderRagdoll>())
        if (const Transform* hips = ragdoll->body()) return hips;
    return rider;
}

void BikeCamera::chaseView(float dt) {
    Transform& self = transform();
    const glm::vec2 own = math::toEulerPitchYaw(self.rotation());
    const glm::vec2 bikeAngles = math::toEulerPitchYaw(target->rotation());
    const float pitch = math::smoothDampAngle(own.x, bikeAngles.x + Angle, xVelocity, smooth, dt);
    float heading = math::smoothDampAngle(own.y, bikeAngles.y, yVelocity, smooth, dt);
    if (placedBehind_ != target.get()) {
        placedBehind_ = target.get();
        heading = bikeAngles.y;
        xVelocity = yVelocity = 0.0f;
    }
    // The smoothed pitch only guards against a broken state; the view always keeps its own pitch.
    if (!std::isnan(pitch) && !std::isnan(heading)) self.setEulerAngles(glm::vec3(Angle, heading, 0.0f));
    const glm::vec3 back = self.rotation() * glm::vec3(0.0f, 0.0f, -1.0f);
    const glm::vec3 look = target->position() + glm::vec3(0.0f, height, 0.0f);
    float reach = AdjustLineOfSight(look, back);
    if (glm::dot(blockedNormal_, blockedNormal_) > 0.0f) {
        // Back off along the ray far enough to stand kWallClearance off the face (a ray that
        // grazes the wall backs off at most five times that).
        const float square = std::max(std::abs(glm::dot(back, blockedNormal_)), 0.2f);
        reach = std::max(0.0f, reach - kWallClearance / square);
    }
    self.setPosition(look + back * reach);
}

void BikeCamera::mountView(const Transform& mount, float dt) {
    Transform& self = transform();
    self.setPosition(mount.position());
    const float t = std::clamp(kMountTurnRate * dt, 0.0f, 1.0f);
    glm::quat from = self.rotation();
    glm::quat to = mount.rotation();
    if (glm::dot(from, to) < 0.0f) to = -to;
    self.setRotation(glm::normalize(glm::quat(from.w + (to.w - from.w) * t, from.x + (to.x - from.x) * t,
                                              from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t)));
}

// ---- dashboard and rider commands -------------------------------------------------------------------

void BikeCamera::ShowBikeUI() {
    BikeControl* bike = bikeScript.get();
    if (!bike) return;
    gearst = bike->currentGear;
    const float speed = bike->speed;
    if (Text* t = BikeUI.speedText.get())
        t->text = std::to_string(static_cast<long long>(std::clamp(std::trunc(speed), -1e15f, 1e15f)));
    glm::vec4 colour = kGreen;
    std::string gear = std::to_string(gearst);
    if (bike->bikeSetting.automaticGear) {
        if (gearst >= 1 && speed > 1.0f) {
            colour = kGreen;
        } else if (speed > 1.0f) {
            colour = kRed;
            gear = "R";
        } else {
            colour = kWhite;
            gear = "N";
        }
    } else if (bike->NeutralGear) {
        colour = kWhite;
        gear = "N";
    } else if (bike->currentGear == 0) {
        colour = kRed;
        gear = "R";
    }
    if (Text* t = BikeUI.GearText.get()) {
        t->text = gear;
        t->colour = colour;
    }
    thisAngle = std::clamp(bike->motorRPM / 20.0f - 175.0f, -180.0f, 90.0f);
    if (Image* needle = BikeUI.tachometerNeedle.get())
        needle->transform().setRotation(math::angleAxis(-thisAngle, glm::vec3(0.0f, 0.0f, 1.0f)));
    if (Image* bar = BikeUI.barShiftGUI.get()) bar->transform().setLocalScale({bike->powerShift / 100.0f, 1.0f, 1.0f});
}

void BikeCamera::RestBike() {
    if (restTime != 0.0f) return;
    RigidBody* body = myRigidbody.get();
    if (!body) return;
    const float fall = std::max(0.0f, -PhysicsWorld::of(engine()).gravity.y);
    const float hopSpeed = std::sqrt(2.0f * fall * kRestHopHeight);
    const float hopForce = body->mass * hopSpeed / engine().time().fixedDelta();
    body->addForce(glm::vec3(0.0f, std::min(kRestForce, hopForce), 0.0f));
    body->moveRotation(math::fromEuler(glm::vec3(0.0f, transform().eulerAngles().y, 0.0f)));
    restTime = kRestCoolDown;
}

void BikeCamera::PoliceLightSwitch() {
    if (!target) return;
    // Found by name: the light bar belongs to the world's props, which the camera does not build on.
    Component* lights = target->object().getByTypeName("PoliceLights");
    if (!lights || !lights->typeInfo()) return;
    PLValue = PLValue + 1 > 1 ? 0 : PLValue + 1;
    std::string error;
    FieldHandle field = findField(*lights->typeInfo(), lights, "activeLight", error);
    LoadContext context(engine());
    if (field.field) field.field->set(field.instance, Value::fromBool(PLValue == 1), context, "activeLight", error);
}

void BikeCamera::BikeAccelForward(float amount) {
    if (BikeControl* bike = bikeScript.get()) bike->accelFwd = amount;
}
void BikeCamera::BikeAccelBack(float amount) {
    if (BikeControl* bike = bikeScript.get()) bike->accelBack = amount;
}
void BikeCamera::BikeSteer(float amount) {
    if (BikeControl* bike = bikeScript.get()) bike->steerAmount = amount;
}
void BikeCamera::BikeHandBrake(bool HBrakeing) {
    if (BikeControl* bike = bikeScript.get()) bike->brake = HBrakeing;
}
void BikeCamera::BikeShift(bool Shifting) {
    if (BikeControl* bike = bikeScript.get()) bike->shift = Shifting;
}

}  // namespace rideout
