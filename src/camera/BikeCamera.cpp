#include "camera/BikeCamera.hpp"

#include <algorithm>
#include <cmath>

#include "bike/BikeControl.hpp"
#include "platform/core/Engine.hpp"
#include "platform/math/Euler.hpp"
#include "platform/math/Smoothing.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"

namespace rideout {

RIDEOUT_RECORD(BikeCamera::BikeUIClass, "BikeCamera.BikeUIClass", {
    t.field("tachometerNeedle", &BikeCamera::BikeUIClass::tachometerNeedle);
    t.field("barShiftGUI", &BikeCamera::BikeUIClass::barShiftGUI);
    t.field("speedText", &BikeCamera::BikeUIClass::speedText);
    t.field("GearText", &BikeCamera::BikeUIClass::GearText);
})

RIDEOUT_COMPONENT(BikeCamera, {
    t.field("target", &BikeCamera::target);
    t.field("BikerMan", &BikeCamera::BikerMan);
    t.field("smooth", &BikeCamera::smooth);
    t.field("distance", &BikeCamera::distance);
    t.field("height", &BikeCamera::height);
    t.field("Angle", &BikeCamera::Angle);
    t.field("cameraSwitchView", &BikeCamera::cameraSwitchView);
    t.field("BikeUI", &BikeCamera::BikeUI);
    t.field("lineOfSightMask", &BikeCamera::lineOfSightMask);
    t.field("yVelocity", &BikeCamera::yVelocity);
    t.field("xVelocity", &BikeCamera::xVelocity);
    t.field("Switch", &BikeCamera::Switch);
    t.field("gearst", &BikeCamera::gearst);
    t.field("thisAngle", &BikeCamera::thisAngle);
    t.field("restTime", &BikeCamera::restTime);
    t.field("myRigidbody", &BikeCamera::myRigidbody);
    t.field("bikeScript", &BikeCamera::bikeScript);
    t.field("PLValue", &BikeCamera::PLValue);
    t.op("CameraSwitch", &BikeCamera::CameraSwitch);
})

namespace {
constexpr float kMountTurnRate = 5.0f;  // 1/s: share of the way to a mount point's rotation per second
constexpr float kMinFov = 60.0f;        // degrees at standstill
constexpr float kMaxFov = 90.0f;        // degrees from 300 km/h up
}  // namespace

void BikeCamera::CameraSwitch() {
    ++Switch;
    if (Switch > static_cast<int>(cameraSwitchView.size())) Switch = 0;
}

float BikeCamera::AdjustLineOfSight(const glm::vec3& from, const glm::vec3& direction) {
    // An empty mask would otherwise fall back to the world's default layers.
    if (lineOfSightMask == 0) return distance;
    RayHit hit;
    if (PhysicsWorld::of(engine()).raycast(from, direction, hit, distance, lineOfSightMask)) return hit.distance;
    return distance;
}

void BikeCamera::resolveBike() {
    SceneObject* bike = target ? &target->object() : nullptr;
    bikeScript.reset(bike ? bike->get<BikeControl>() : nullptr);
    myRigidbody.reset(bike ? bike->get<RigidBody>() : nullptr);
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
    if (e.input().keyDown("r")) e.loadScene(e.activeSceneIndex());
    const float dt = e.time().delta();
    if (restTime != 0.0f) restTime = math::moveToward(restTime, 0.0f, dt);

    BikeControl* bike = bikeScript.get();
    if (!bike) return;  // a target without a motorcycle controller is a set-up error
    if (Camera* view = object().get<Camera>())
        view->fieldOfView = std::clamp(bike->speed / 10.0f + kMinFov, kMinFov, kMaxFov);

    if (e.input().keyDown("c")) CameraSwitch();

    Transform& self = transform();
    if (bike->crash) {
        if (const Transform* rider = BikerMan.get()) {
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

void BikeCamera::chaseView(float dt) {
    Transform& self = transform();
    const glm::vec3 own = self.eulerAngles();
    const glm::vec3 bikeAngles = target->eulerAngles();
    const float pitch = math::smoothDampAngle(own.x, bikeAngles.x + Angle, xVelocity, smooth, dt);
    const float heading = math::smoothDampAngle(own.y, bikeAngles.y, yVelocity, smooth, dt);
    // The smoothed pitch only guards against a broken state; the view always keeps its own pitch.
    if (!std::isnan(pitch) && !std::isnan(heading)) self.setEulerAngles(glm::vec3(Angle, heading, 0.0f));
    const glm::vec3 back = self.rotation() * glm::vec3(0.0f, 0.0f, -1.0f);
    const glm::vec3 look = target->position() + glm::vec3(0.0f, height, 0.0f);
    self.setPosition(look + back * AdjustLineOfSight(look, back));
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

}  // namespace rideout
