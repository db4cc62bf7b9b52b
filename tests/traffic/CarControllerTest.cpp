// The AI car: its start step, its frame step (despawn, player and obstacle sensing, horn and
// headlights, Empty mode, fade-in) and its physics step (governor, gearbox, efficiency, brakes,
// smoke, airborne wheels), on a car built in code; then the shipped car templates on small lanes.
#include "traffic/CarController.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <tuple>

#include "aibike/BikeController.hpp"
#include "camera/BikeAnimationFixture.hpp"
#include "content/ProceduralMeshes.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/fx/ParticleSystem.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/WheelCollider.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Light.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/runtime/PresentationSystems.hpp"
#include "platform/runtime/PlatformTypes.hpp"
#include "traffic/TrafficFixture.hpp"
#include "traffic/VehicleParked.hpp"

namespace rideout {
namespace {

using testing::TrafficFixture;
using Drive = CarController::JWheelDrive;

// A car standing at the origin facing north (+z), its wheels 0.33 m in radius by their mesh, its
// front sensor 2 m ahead and its side sensors 0.8 m either side of it. Nothing runs until frames().
class CarTest : public TrafficFixture {
protected:
    CarTest() { installMeshExtentSource(); }

    CarController& build(Drive drive = Drive::Front, bool withBackLeft = true) {
        begin();
        car = &engine.createObject("Car");
        car->setTag("Vehicle");
        car->setLayer(LayerTable::kVehicles);
        RigidBody& body = car->add<RigidBody>();
        body.mass = 1300.0f;
        bodyObject = &engine.createObject("Body", &car->transform());
        bodyObject->setTag("car");
        bodyObject->transform().setLocalPosition({0, 0.75f, 0});
        bodyObject->add<BoxCollider>().setSize({1.8f, 0.8f, 4.4f});
        horn = &bodyObject->add<AudioSource>();
        horn->clip = std::make_shared<AudioClip>("horn", 44100, std::vector<float>(44100 * 10, 0.0f));
        renderer = &bodyObject->add<MeshRenderer>();
        renderer->mesh = ProceduralMeshes::make("box 1.8x0.8x4.4");
        renderer->materials = {std::make_shared<Material>("paint", glm::vec4(0.8f, 0.1f, 0.1f, 1.0f))};
        ctl = &car->add<CarController>();
        const struct {
            const char* name;
            glm::vec3 at;
        } wheelsAt[] = {{"FR", {0.75f, 0.43f, 1.35f}},
                        {"FL", {-0.75f, 0.43f, 1.35f}},
                        {"BR", {0.75f, 0.43f, -1.35f}},
                        {"BL", {-0.75f, 0.43f, -1.35f}}};
        Ref<Transform>* slots[] = {&ctl->wheelFR, &ctl->wheelFL, &ctl->wheelBR, &ctl->wheelBL};
        for (int i = 0; i < 4; ++i) {
            if (i == 3 && !withBackLeft) continue;
            SceneObject& w = engine.createObject(std::string("Wheel") + wheelsAt[i].name, &car->transform());
            w.transform().setLocalPosition(wheelsAt[i].at);
            w.add<MeshRenderer>().mesh = ProceduralMeshes::make("wheel 0.24x0.66x0.66");
            slots[i]->reset(&w.transform());
        }
        front = &sensor("HitFront", {0, 0.8f, 2.0f}, 0.1f);
        right = &sensor("HitRight", {0.8f, 0.8f, 1.8f}, 1.0f);
        left = &sensor("HitLeft", {-0.8f, 0.8f, 1.8f}, 1.0f);
        ctl->hitFront.reset(front);
        ctl->hitRight.reset(right);
        ctl->hitLeft.reset(left);
        ctl->carBody.reset(bodyObject);
        for (const char* name : {"HeadR", "HeadL"}) {
            SceneObject& l = engine.createObject(name, &car->transform());
            ctl->frontLights.emplace_back(&l.add<Light>());
            ctl->frontLights.back()->intensity = 0.0f;
        }
        ctl->wheelDrive = drive;
        end();
        return *ctl;
    }
    SceneObject& sensor(const char* name, const glm::vec3& at, float scale) {
        SceneObject& s = engine.createObject(name, &car->transform());
        s.transform().setLocalPosition(at);
        s.transform().setLocalScale(glm::vec3(scale));
        return s;
    }
    SceneObject& player(const glm::vec3& at) {
        SceneObject& p = engine.createObject("Player");
        p.setTag("Player");
        p.transform().setPosition(at);
        return p;
    }
    /// A static box tagged `tag` at `at`; a "car" box stands in a vehicle's root, as on the
    /// templates (the rays look only near vehicles and obstacles).
    SceneObject& obstacle(const std::string& tag, const glm::vec3& at) {
        SceneObject& root = engine.createObject("Obstacle");
        root.transform().setPosition(at);
        SceneObject* o = &root;
        if (tag == "car") {
            root.setTag("Vehicle");
            BoxCollider& reach = root.add<BoxCollider>();
            reach.setSize({1.0f, 2.0f, 1.0f});
            reach.setTrigger(true);
            o = &engine.createObject("Body", &root.transform());
        }
        o->setTag(tag);
        o->add<BoxCollider>().setSize({1.0f, 2.0f, 1.0f});
        return root;
    }
    WheelCollider& col(int i) { return *ctl->wheels[static_cast<std::size_t>(i)].col; }
    /// One physics step of the car alone, the wheels reporting `rpm` and touching the ground or not.
    void step(float rpm = 0.0f, bool grounded = true) {
        WheelHit hit;
        hit.collider = engine.find("Ground")->get<BoxCollider>();
        for (int i = 0; i < 4; ++i) {
            hit.point = ctl->wheels[i].transform->position() - glm::vec3(0, 0.33f, 0);
            col(i).setGroundHitForTesting(grounded ? &hit : nullptr);
            col(i).setRpmForTesting(rpm);
        }
        ctl->fixedUpdate();
    }
    /// The start step alone, the car held where it stands.
    void started() {
        frames(1);
        car->get<RigidBody>()->kinematic = true;
    }

    SceneObject* car = nullptr;
    SceneObject* bodyObject = nullptr;
    SceneObject* front = nullptr;
    SceneObject* right = nullptr;
    SceneObject* left = nullptr;
    AudioSource* horn = nullptr;
    MeshRenderer* renderer = nullptr;
    CarController* ctl = nullptr;
};

TEST_F(CarTest, StartBuildsFourWheelsInOrderDrivenByTheDriveSetting) {
    struct Case {
        Drive drive;
        bool motor[4];  ///< front right, front left, back right, back left
    };
    const Case cases[] = {{Drive::Front, {true, true, false, false}},
                          {Drive::Back, {false, false, true, true}},
                          {Drive::All, {true, true, true, true}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.drive));
        build(c.drive);
        frames(1);
        ASSERT_TRUE(ctl->wheelsBuilt());
        ASSERT_EQ(ctl->wheels.size(), 4u);
        const char* names[] = {"WheelFR", "WheelFL", "WheelBR", "WheelBL"};
        for (int i = 0; i < 4; ++i) {
            const CarController::WheelData& w = ctl->wheels[i];
            EXPECT_EQ(w.transform->object().name(), names[i]);
            EXPECT_EQ(w.motor, c.motor[i]);
            EXPECT_EQ(w.maxSteer, i < 2 ? 30.0f : 0.0f) << "the front pair steers whatever drives";
            EXPECT_EQ(w.go->name(), "WheelCollider");
            EXPECT_EQ(w.go->parent(), car);
            const glm::vec3 mount{i % 2 == 0 ? 0.75f : -0.75f, 0.43f, i < 2 ? 1.35f : -1.35f};
            EXPECT_NEAR(glm::distance(w.startPos, mount), 0.0f, 1e-5f) << "made where the wheel stood";
            EXPECT_FLOAT_EQ(w.curY, 0.43f);
            EXPECT_NEAR(col(i).radius, 0.33f, 1e-4f) << "measured from the wheel's mesh";
            EXPECT_EQ(col(i).suspensionDistance, 0.2f);
            EXPECT_EQ(col(i).suspensionSpring.spring, 1000.0f);
            EXPECT_EQ(col(i).sidewaysFriction.asymptoteValue, 7500.0f);
            EXPECT_EQ(w.transform->object().get<WheelCollider>(), nullptr) << "the measuring collider went";
        }
        engine.destroyNow(*car);
    }
}

TEST_F(CarTest, AFixedRadiusReplacesTheMeasuredOne) {
    build();
    ctl->AutomaticWheelRadius = false;
    ctl->wheelRadius = 0.4f;
    frames(1);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(col(i).radius, 0.4f);
}

TEST_F(CarTest, AMissingWheelStopsTheStartWithItsMessage) {
    LogCapture log;
    build(Drive::Front, false);
    frames(2);
    EXPECT_TRUE(log.contains("wheel not connected to script!"));
    EXPECT_FALSE(ctl->wheelsBuilt());
    EXPECT_TRUE(ctl->wheels.empty());
    EXPECT_EQ(car->transform().findChild("WheelCollider"), nullptr) << "the wheels made before it went too";
    frames(10);  // and the car runs on, wheel-less, without failing
}

TEST_F(CarTest, AFarCarGoesOnlyOnceNoCameraSeesIt) {
    PresentationSystems presentation{engine};
    SceneObject& camera = engine.createObject("Camera");
    Camera& cam = camera.add<Camera>();
    cam.farClip = 500.0f;
    camera.transform().setPosition({0, 2, -20});
    build();
    SceneObject& p = player({0, 0, -100});
    Ref<SceneObject> kept(car);
    started();
    struct Case {
        float playerZ;
        bool inView;
        bool removed;
    };
    const Case cases[] = {{-100.0f, false, false}, {-500.0f, true, false}, {-500.0f, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.playerZ << (c.inView ? " in view" : " out of view"));
        p.transform().setPosition({0, 0, -100});
        camera.transform().setRotation(c.inView ? glm::quat(1, 0, 0, 0) : glm::angleAxis(3.14159f, glm::vec3(0, 1, 0)));
        frames(1);  // a view taken
        p.transform().setPosition({0, 0, c.playerZ});
        frames(1);
        EXPECT_EQ(!kept, c.removed) << "decided in the first frame";
    }
}

TEST_F(CarTest, ThePlayerBlocksAheadAndBesideOnlyWhileSteering) {
    build();
    SceneObject& p = player({0, 0, 50});
    started();
    struct Case {
        const char* where;
        glm::vec3 at;
        float steer;
        bool brakes;
    };
    // hitFront (0, 0.8, 2); hitRight (0.8, 0.8, 1.8); hitLeft (−0.8, 0.8, 1.8).
    const Case cases[] = {
        {"ahead within 2 m", {0, 0.8f, 3.9f}, 0.0f, true},
        {"ahead beyond 2 m", {0, 0.8f, 4.1f}, 0.0f, false},
        {"1.4 m right, steering", {2.2f, 0.8f, 1.8f}, 0.5f, true},
        {"1.4 m right, straight", {2.2f, 0.8f, 1.8f}, 0.05f, false},
        {"1.4 m left, steering", {-2.2f, 0.8f, 1.8f}, -0.5f, true},
        {"1.6 m left, steering", {-2.4f, 0.8f, 1.8f}, -0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        p.transform().setPosition(c.at);
        ctl->steer = c.steer;  // with no node to steer to, the follower leaves it
        frames(1);
        EXPECT_EQ(ctl->brake, c.brakes);
    }
}

TEST_F(CarTest, TheCentreRayBrakesForCarsAndTheSideRaysDodge) {
    build();
    started();
    struct Case {
        const char* tag;
        glm::vec3 at;
        bool brakes;
        float dodgeSign;  ///< sign of steerEvent; 0 none
    };
    const Case cases[] = {
        {"car", {0, 0.8f, 4.0f}, true, 0},        {"Collider", {0, 0.8f, 4.0f}, true, 0},
        {"Vehicle", {0, 0.8f, 4.0f}, false, 0},   {"Untagged", {0, 0.8f, 4.0f}, false, 0},
        {"car", {-2.5f, 0.8f, 6.0f}, false, 1},   {"Collider", {2.5f, 0.8f, 6.0f}, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tag << " at (" << c.at.x << ", " << c.at.z << ")");
        SceneObject& o = obstacle(c.tag, c.at);
        ctl->steerEvent = 0.0f;
        frames(3);
        EXPECT_EQ(ctl->brake, c.brakes);
        if (c.dodgeSign == 0) {
            EXPECT_EQ(ctl->steerEvent, 0.0f);
            EXPECT_EQ(ctl->rotateSpeed, 1.0f);
        } else {
            EXPECT_GT(ctl->steerEvent * c.dodgeSign, 0.0f);
            EXPECT_EQ(ctl->rotateSpeed, 3.0f);
        }
        engine.destroyNow(o);
    }
}

TEST_F(CarTest, BlockedItFlashesFromThreePointSixSecondsAndHonksAtFour) {
    build();
    obstacle("car", {0, 0.8f, 4.0f});
    started();
    frames(2);
    ASSERT_TRUE(ctl->brake);
    const float start = ctl->hurnTime;
    Light& head = *ctl->frontLights[0];
    float before = 0.0f, during = 0.0f;
    std::vector<float> honks;
    float last = ctl->hurnTime;
    for (int i = 1; i <= 60 * 9; ++i) {
        frames(1);
        const float t = start + i * kFrame;
        if (std::fabs(t - 3.5f) < 0.5f * kFrame) before = head.intensity;
        if (std::fabs(t - 3.95f) < 0.5f * kFrame) during = head.intensity;
        if (ctl->hurnTime < last) honks.push_back(t);
        last = ctl->hurnTime;
    }
    EXPECT_LT(before, 0.01f) << "dark until 3.6 s";
    EXPECT_GT(during, 3.0f) << "ramping toward 8 in the last 0.4 s";
    ASSERT_EQ(honks.size(), 2u);
    EXPECT_NEAR(honks[0], 4.0f, 2 * kFrame);
    EXPECT_NEAR(honks[1], 8.0f, 3 * kFrame);
    EXPECT_TRUE(horn->isPlaying());
}

TEST_F(CarTest, HeadlightsAreLitWhileTheSunIsDimAndStillFlashWhenBlocked) {
    struct Case {
        const char* what;
        bool sun;
        float intensity;
        bool enabled;
        float lit;  ///< the headlights' level, unblocked
    };
    const Case cases[] = {
        {"day", true, 1.0f, true, 0.0f},     {"just above dusk", true, 0.5f, true, 0.0f},
        {"no sun", false, 0.0f, true, 0.0f}, {"a dim sun switched off", true, 0.15f, false, 0.0f},
        {"dusk", true, 0.15f, true, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (car) engine.destroy(*car);
        if (SceneObject* old = engine.find("Sun")) engine.destroy(*old);
        frames(1);
        if (c.sun) {
            Light& sun = engine.createObject("Sun").add<Light>();
            sun.kind = Light::Kind::Directional;
            sun.intensity = c.intensity;
            sun.setEnabled(c.enabled);
        }
        build();
        started();
        seconds(2.0f);
        EXPECT_NEAR(ctl->frontLights[0]->intensity, c.lit, 0.01f);
    }
    // Still at dusk, blocked by a car ahead: from 3.6 s the flash rises above the lit level toward 8.
    obstacle("car", {0, 0.8f, 4.0f});
    seconds(4.0f);
    EXPECT_GT(ctl->frontLights[0]->intensity, 5.0f);
}

TEST_F(CarTest, AnEmptyCarBrakesAndNeverFollows) {
    build();
    begin();
    SceneObject& j = junction("J", {0, 0, -100});
    SceneObject& k = junction("K", {0, 0, 100});
    SceneObject& path = lane("Lane", line({0, 0, 5}, {0, 0, 40}, 2), &j, &k, 2);
    end();
    ctl->carMode = CarController::CarMode::Empty;
    ctl->next_point.reset(&nodeObject(path, 1));
    ctl->currentPoint.reset(&nodeObject(path, 1));
    ctl->steer = 0.7f;
    frames(30);
    EXPECT_TRUE(ctl->brake);
    EXPECT_EQ(ctl->pointspeed, 0.0f) << "the follower never ran";
    EXPECT_EQ(ctl->next_point.get(), &nodeObject(path, 1));
    EXPECT_EQ(ctl->accel, 0.0f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(col(i).steerAngle, 0.0f);
}

TEST_F(CarTest, TheBodyFadesInOnceAMaterial) {
    struct Case {
        int materials;
        float opaqueAfter;  ///< s
    };
    for (const Case c : {Case{1, 1.0f}, Case{2, 0.5f}}) {
        SCOPED_TRACE(c.materials);
        build();
        renderer->materials.assign(static_cast<std::size_t>(c.materials),
                                   std::make_shared<Material>("paint", glm::vec4(0.8f, 0.1f, 0.1f, 1.0f)));
        started();
        seconds(c.opaqueAfter * 0.5f);
        EXPECT_NEAR(ctl->tempcolor.a, 0.5f, 0.05f);
        EXPECT_LT(renderer->material(0)->colour.a, 0.6f);
        seconds(c.opaqueAfter * 0.5f);
        EXPECT_EQ(ctl->tempcolor.a, 1.0f);
        for (int m = 0; m < c.materials; ++m) {
            EXPECT_EQ(renderer->material(m)->colour, glm::vec4(0.8f, 0.1f, 0.1f, 1.0f)) << "its own paint, opaque";
        }
        engine.destroyNow(*car);
    }
}

// ---- the physics step, one step at a time ----------------------------------------------------

class CarStepTest : public CarTest {
protected:
    CarStepTest() {
        build();
        started();
        ctl->automatic = false;
    }
};

TEST_F(CarStepTest, TheGovernorSettlesAtThePaceTimes5500) {
    struct Case {
        float rotateSpeed;
        float wanted;
    };
    for (const Case c : {Case{1.0f, 220.0f}, Case{3.0f, 73.33f}}) {
        ctl->pointspeed = 10.0f;
        ctl->rotateSpeed = c.rotateSpeed;
        ctl->brake = false;
        for (int i = 0; i < 200; ++i) step();
        EXPECT_NEAR(ctl->wantedRPM, c.wanted, 0.1f);
    }
    // The drive flows only while a driven wheel turns slower than that (73 rpm now).
    step(50.0f);
    EXPECT_GT(col(0).motorTorque, 0.0f);
    EXPECT_EQ(col(2).motorTorque, 0.0f) << "the rear wheels are not driven";
    step(100.0f);
    EXPECT_EQ(col(0).motorTorque, 0.0f);
    // With no throttle the target falls to 0: a standing car gets no drive at all.
    ctl->pointspeed = 0.0f;
    for (int i = 0; i < 300; ++i) step(0.0f);
    EXPECT_EQ(col(0).motorTorque, 0.0f);
}

TEST_F(CarStepTest, TheGearboxShiftsByGearThrottleSpeedAndEngineSpeed) {
    ctl->automatic = true;
    ctl->active = false;  // the throttle as set
    struct Case {
        int gear;
        float accel;
        float speed;
        float rpm;
        bool brake;
        int after;
    };
    const Case cases[] = {
        {0, 0.04f, 3.0f, 0.0f, false, 1},     // reverse, throttle, slow: into first
        {0, 0.04f, 8.0f, 0.0f, false, 0},     // still rolling back: stays
        {0, 0.0f, 3.0f, 3000.0f, false, 0},   // no throttle: the general rule has nothing to do
        {1, -0.1f, 3.0f, 0.0f, false, 0},     // backing, slow: into reverse
        {1, -0.1f, 8.0f, 0.0f, false, 1},
        {1, 0.04f, 20.0f, 3000.0f, false, 2}, // over shiftUpRPM under throttle
        {1, 0.04f, 20.0f, 3000.0f, true, 1},  // but not while braking
        {3, 0.0f, 20.0f, 1000.0f, false, 2},  // under shiftDownRPM
        {1, 0.0f, 20.0f, 1000.0f, false, 1},  // never below first that way
        {5, 0.04f, 90.0f, 3000.0f, false, 5}, // top gear
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "gear " << c.gear << " accel " << c.accel << " speed " << c.speed
                                          << " rpm " << c.rpm << (c.brake ? " braking" : ""));
        ctl->currentGear = c.gear;
        ctl->accel = c.accel;
        ctl->speed = c.speed;
        ctl->motorRPM = c.rpm;
        ctl->brake = c.brake;
        ctl->shiftDelay = 0.0f;
        step();
        EXPECT_EQ(ctl->currentGear, c.after);
    }
}

TEST_F(CarStepTest, UpShiftsWaitASecondAndDownShiftsATenth) {
    ctl->currentGear = 1;
    ctl->ShiftUp();
    ctl->ShiftUp();
    EXPECT_EQ(ctl->currentGear, 2);
    seconds(0.9f);
    ctl->ShiftUp();
    EXPECT_EQ(ctl->currentGear, 2);
    seconds(0.15f);
    ctl->ShiftUp();
    EXPECT_EQ(ctl->currentGear, 3);
    seconds(1.05f);
    ctl->ShiftDown();
    ctl->ShiftDown();
    EXPECT_EQ(ctl->currentGear, 2);
    seconds(0.12f);
    ctl->ShiftDown();
    EXPECT_EQ(ctl->currentGear, 1);
    for (int i = 0; i < 3; ++i) {
        seconds(1.05f);
        ctl->ShiftDown();
    }
    EXPECT_EQ(ctl->currentGear, 0) << "reverse is the bottom";
}

TEST_F(CarStepTest, TheEngineSpeedChoosesTheEfficiencyAndTheLimiterCutsIt) {
    struct Case {
        float rpm;         ///< held: the driven wheels turn at rpm / 9 in first
        float efficiency;  ///< entry rpm / 250
    };
    const Case cases[] = {{1980.0f, 1.0f}, {5200.0f, 0.1f}, {100.0f, 0.6f}, {2600.0f, 0.8f}};
    ctl->currentGear = 1;
    ctl->pointspeed = 10.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rpm);
        ctl->motorRPM = c.rpm;
        ctl->wantedRPM = 1e6f;  // the governor out of the way
        col(0).motorTorque = 0.0f;
        step(c.rpm / 9.0f);
        EXPECT_NEAR(ctl->motorRPM, c.rpm, 0.5f);
        EXPECT_NEAR(col(0).motorTorque, 100.0f * 9.0f * c.efficiency * 0.1f, 1e-3f);
    }
    ctl->motorRPM = 5700.0f;
    step(300.0f);  // 5700 × 0.95 + 2700 × 0.05 = 5550
    EXPECT_EQ(ctl->motorRPM, 5200.0f) << "over 5500 drops to 5200 in the same step";
}

TEST_F(CarStepTest, BrakesHoldCoastingCarsAndBrakeTheRearOrAll) {
    ctl->active = false;
    struct Case {
        const char* what;
        float accel;
        bool brake;
        float before;       ///< every wheel's brake torque before the step
        float torque[4];    ///< after: front right, front left, back right, back left
    };
    const Case cases[] = {
        {"coasting", 0.0f, false, 0.0f, {200, 200, 200, 200}},
        {"cruising", 0.04f, false, 0.0f, {1, 1, 1, 1}},
        {"braking after a cruise", 0.0f, true, 1.0f, {1, 1, 2000, 2000}},
        {"braking after coasting", 0.0f, true, 200.0f, {200, 200, 2000, 2000}},
        {"backing", -0.1f, false, 1.0f, {2000, 2000, 2000, 2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ctl->accel = c.accel;
        ctl->brake = c.brake;
        for (int i = 0; i < 4; ++i) col(i).brakeTorque = c.before;
        step();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(col(i).brakeTorque, c.torque[i]) << "wheel " << i;
    }
}

TEST_F(CarStepTest, TheGripDivisorIsBoundedAtSpawn) {
    ctl->brake = false;
    ctl->pointspeed = 0.0f;
    ctl->speed = 0.0f;
    ASSERT_EQ(ctl->brackF, 0.0f);
    step();
    EXPECT_FLOAT_EQ(col(0).forwardFriction.stiffness, 0.1f) << "full grip, not 0.1 / 0";
    EXPECT_FLOAT_EQ(col(0).sidewaysFriction.stiffness, 0.1f);
    ctl->active = false;
    ctl->accel = -0.1f;
    for (int i = 0; i < 400; ++i) step();
    EXPECT_NEAR(col(0).forwardFriction.stiffness, 0.1f / 5.0f, 0.002f) << "a fifth while braking";
}

TEST_F(CarStepTest, SmokeAboveTenKilometresAnHourFromTheWheelsTheBrakeUses) {
    ctl->brakeParticle = TemplateRef{"CarTyreSmoke"};
    ctl->active = false;
    struct Case {
        const char* what;
        float accel;
        bool brake;
        float speed;
        bool smoking[4];
    };
    const Case cases[] = {
        {"braking at 30", 0.0f, true, 30.0f, {false, false, true, true}},
        {"braking at 8", 0.0f, true, 8.0f, {false, false, false, false}},
        {"backing at 30", -0.1f, false, 30.0f, {true, true, true, true}},
        {"cruising at 30", 0.04f, false, 30.0f, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ctl->accel = c.accel;
        ctl->brake = c.brake;
        ctl->speed = c.speed;
        ctl->brackF = 1.0f;
        for (int i = 0; i < 4; ++i)
            if (SceneObject* fx = ctl->Particle[i].get()) fx->getInChildren<ParticleSystem>()->setEmitting(false);
        step();
        for (int i = 0; i < 4; ++i) {
            SceneObject* fx = ctl->Particle[i].get();
            ASSERT_NE(fx, nullptr) << "made on first need, wheel " << i;
            EXPECT_EQ(fx->name(), "WheelParticle");
            EXPECT_EQ(fx->getInChildren<ParticleSystem>()->isEmitting(), c.smoking[i]) << "wheel " << i;
            if (c.smoking[i]) {
                EXPECT_EQ(fx->get<AudioSource>()->volume, std::min(c.speed / 25.0f, 1.0f)) << "the skid sound";
            }
        }
    }
}

TEST_F(CarStepTest, AWheelInTheAirHangsAtFullTravelAndStopsSmoking) {
    ctl->brakeParticle = TemplateRef{"CarTyreSmoke"};
    ctl->active = false;
    ctl->brake = true;
    ctl->speed = 40.0f;
    step();
    ASSERT_TRUE(ctl->Particle[2]->getInChildren<ParticleSystem>()->isEmitting());
    const float rest = ctl->wheels[2].transform->localPosition().y;
    EXPECT_NEAR(rest, 0.43f, 1e-4f) << "on the ground at its rest height";
    step(0.0f, false);
    EXPECT_NEAR(ctl->wheels[2].transform->localPosition().y, 0.43f - 0.2f, 1e-4f);
    EXPECT_FALSE(ctl->Particle[2]->getInChildren<ParticleSystem>()->isEmitting());
}

// ---- the shipped cars on small lane networks -------------------------------------------------

class CarTemplateTest : public TrafficFixture, public ::testing::WithParamInterface<const char*> {
protected:
    CarTemplateTest() { installMeshExtentSource(); }

    /// A straight lane north from z = 0 to z = 240, nodes every 20 m, between two junctions.
    SceneObject& straightLane() {
        begin();
        SceneObject& j = junction("J", {0, 0, -10});
        SceneObject& k = junction("K", {0, 0, 250});
        SceneObject& path = lane("Lane", line({0, 0, 0}, {0, 0, 240}, 13), &j, &k, 2);
        end();
        frames(1);
        return path;
    }
    /// A vehicle of `templateName` spawned at a node of `path`, renamed after its template.
    SceneObject* spawnAt(SceneObject& path, int number, const char* templateName) {
        registry->AIVehicle.AIVehicleTemplates = {TemplateRef{templateName}};
        node(path, number).InstantiateCar();
        SceneObject* spawned = engine.find("AICar");
        if (spawned) spawned->setName(templateName);
        return spawned;
    }
    /// m of ground between two vehicles' root boxes, measured along `a`'s axes (negative: they
    /// overlap); near enough for vehicles heading within a few degrees of each other.
    static float gapBetween(const SceneObject& a, const SceneObject& b) {
        const glm::vec3 sa = a.get<BoxCollider>()->size(), sb = b.get<BoxCollider>()->size();
        const glm::vec3 d = b.transform().position() - a.transform().position();
        const float across = std::fabs(glm::dot(d, a.transform().right())) - 0.5f * (sa.x + sb.x);
        const float along = std::fabs(glm::dot(d, a.transform().forward())) - 0.5f * (sa.z + sb.z);
        return std::max(across, along);
    }
    /// True when a wheel of the car stands on something other than the street.
    static bool wheelOffTheStreet(const CarController& c) {
        for (const CarController::WheelData& w : c.wheels) {
            WheelHit hit;
            if (w.col->groundHit(hit) && hit.collider->object().tag() != "street") return true;
        }
        return false;
    }
};

// A car spawned at the start of a straight lane from junction J to junction K, whose last node is
// red: it stops for the node and holds there, and on green it goes on into K.
struct RedNode {
    const char* name;
    float redZ;             ///< the lane's last node, the red one
    int nodes;              ///< on the lane from z = 0
    float junctionZ;        ///< K
    float junctionReach;    ///< K's arrival radius; 0 keeps its default
    bool cruiseFirst;       ///< red only after 12 s of riding (else from before the spawn)
    bool stopsInsideReach;  ///< the stop ends within K's arrival radius
};
const RedNode kRedNodes[] = {
    // Red at the lane's last node, 10 m before the junction: the car cruises up to it first.
    {"AtTheLanesEnd", 240.0f, 13, 250.0f, 0.0f, true, false},
    // The red node at z = 120 stands 4 m before the junction, whose reach starts 5 m before the
    // node: braking from the node's arrival radius (8 m), the car comes to rest inside the reach,
    // and still waits for green there.
    {"InsideTheJunctionsReach", 120.0f, 7, 124.0f, 9.0f, false, true},
};

void PrintTo(const RedNode& c, std::ostream* os) { *os << c.name; }

class CarRedNodeTest : public TrafficFixture,
                       public ::testing::WithParamInterface<std::tuple<const char*, RedNode>> {
protected:
    CarRedNodeTest() { installMeshExtentSource(); }
};

TEST_P(CarRedNodeTest, ItStopsAtTheRedNodeHoldsThereAndGoesOnGreen) {
    const auto& [templateName, rc] = GetParam();
    registry->AIVehicle.AIVehicleTemplates = {TemplateRef{templateName}};
    begin();
    SceneObject& j = junction("J", {0, 0, -10});
    SceneObject& k = junction("K", {0, 0, rc.junctionZ});
    if (rc.junctionReach > 0.0f) k.get<VehicleWays>()->stopDistance = rc.junctionReach;
    SceneObject& path = lane("Lane", line({0, 0, 0}, {0, 0, rc.redZ}, rc.nodes), &j, &k, 2);
    end();
    VehicleWay& red = node(path, rc.nodes);
    red.stop = !rc.cruiseFirst;
    frames(1);
    node(path, 1).InstantiateCar();
    SceneObject* spawned = engine.find("AICar");
    ASSERT_NE(spawned, nullptr);
    Ref<SceneObject> car(spawned);
    CarController& c = *spawned->get<CarController>();
    RigidBody& body = *spawned->get<RigidBody>();
    if (rc.cruiseFirst) {
        seconds(12.0f);
        ASSERT_TRUE(car);
        const float cruise = glm::length(body.velocity());
        std::printf("%s cruises at %.2f m/s (%.1f km/h), gear %d, engine %.0f rpm\n", templateName, cruise,
                    cruise * 3.6f, c.currentGear, c.motorRPM);
        // The governor holds the driven wheels near 220 rpm: 220 × 2π × 0.33 m / 60 = 7.6 m/s.
        EXPECT_NEAR(cruise, 7.6f, 0.8f);
        EXPECT_EQ(c.currentGear, 1);
        EXPECT_LT(std::fabs(spawned->transform().position().x), 1.0f) << "on its lane";
        for (const CarController::WheelData& w : c.wheels) EXPECT_TRUE(w.col->isGrounded());
        red.stop = true;
        seconds(30.0f);
    } else {
        seconds(40.0f);
    }
    ASSERT_TRUE(car);
    const glm::vec3 front = c.hitFront->transform().position();
    std::printf("%s stops with its front %.2f m past the red node, %.3f m/s\n", templateName, front.z - rc.redZ,
                glm::length(body.velocity()));
    EXPECT_EQ(glm::distance(front, k.transform().position()) < k.get<VehicleWays>()->stopDistance, rc.stopsInsideReach)
        << "where the stop ends against the junction's reach";
    EXPECT_EQ(c.currentPoint.get(), &red.object()) << "not in the junction while red";
    EXPECT_TRUE(c.brake);
    EXPECT_LT(glm::length(body.velocity()), 0.1f);
    EXPECT_LT(std::fabs(front.z - rc.redZ), c.nextPointDistance) << "within the node's arrival radius";
    // Told to stop 8 m out, its brakes (about 7 m/s²) halt it more than 4 m before the node; wheels
    // that lock early would slide it on to within a metre or two.
    EXPECT_LT(front.z - rc.redZ, -4.0f) << "the brakes' full grip";
    // Standing (inside the junction's reach too, where it must not take the red node as reached), it
    // neither creeps on nor keeps rocking on its springs: once the stop's pitch is over, its front
    // stays put. On springs without damping it swayed 0.1-0.2 m for as long as it stood.
    seconds(2.0f);
    const glm::vec3 held = c.hitFront->transform().position();
    EXPECT_LT(glm::distance(held, front), 0.1f) << "still held, no creeping on";
    float rocked = 0.0f;
    for (int i = 0; i < 8 * 60; ++i) {
        frames(1);
        rocked = std::max(rocked, glm::distance(c.hitFront->transform().position(), held));
    }
    EXPECT_LT(rocked, 0.01f) << "settled at rest, not swaying";

    red.stop = false;
    seconds(4.0f);
    EXPECT_EQ(c.currentPoint.get(), &k) << "goes on green, into the junction";
    EXPECT_GT(c.hitFront->transform().position().z, front.z + 5.0f);
}

INSTANTIATE_TEST_SUITE_P(Cars, CarRedNodeTest,
                         ::testing::Combine(::testing::Values("Saloon", "Van", "Taxi", "PoliceCar"),
                                            ::testing::ValuesIn(kRedNodes)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

TEST_P(CarTemplateTest, ItStopsBehindAComputerRiddenMotorcycleStandingInItsLane) {
    SceneObject& path = straightLane();
    // A motorcycle parked on the lane's line at z = 80, a car coming up behind it from z = 0.
    SceneObject* bike = spawnAt(path, 5, "AIRoadBike");
    ASSERT_NE(bike, nullptr);
    BikeController& rider = *bike->get<BikeController>();
    rider.carMode = BikeController::CarMode::Empty;
    rider.sideLength = 0.0f;
    SceneObject* spawned = spawnAt(path, 1, GetParam());
    ASSERT_NE(spawned, nullptr);
    Ref<SceneObject> car(spawned);
    CarController& c = *spawned->get<CarController>();
    c.sideLength = 0.0f;
    seconds(3.0f);
    const glm::vec3 bikeAt = bike->transform().position();
    seconds(20.0f);
    ASSERT_TRUE(car);
    EXPECT_TRUE(c.brake) << "its centre ray sees the motorcycle";
    EXPECT_TRUE(c.carHit.object() && c.carHit.object()->transform().isChildOf(bike->transform()));
    EXPECT_LT(glm::length(spawned->get<RigidBody>()->velocity()), 0.2f) << "standing behind it";
    EXPECT_LT(glm::distance(bike->transform().position(), bikeAt), 5.0f) << "not pushed along";
    EXPECT_LT(c.hitFront->transform().position().z, bike->transform().position().z);
}

TEST_P(CarTemplateTest, ItTurnsAtAJunctionWithItsWheelsOnTheStreet) {
    registry->AIVehicle.AIVehicleTemplates = {TemplateRef{GetParam()}};
    // Only the road is street: the ground around lies 5 cm lower and untagged.
    SceneObject& ground = *engine.find("Ground");
    ground.setTag("Untagged");
    ground.transform().setPosition({0.0f, -0.55f, 0.0f});
    auto street = [&](const glm::vec3& centre, const glm::vec3& size) {
        SceneObject& s = engine.createObject("Street");
        s.setTag("street");
        s.transform().setPosition(centre);
        s.add<BoxCollider>().setSize(size);
    };
    street({0, -0.5f, 37}, {14, 1, 88});   // north from z = −7 to the crossing at z = 80
    street({40, -0.5f, 80}, {94, 1, 14});  // the crossing and east to x = 87
    begin();
    SceneObject& j = junction("J", {0, 0, 80});
    SceneObject& k = junction("K", {80, 0, 80});
    SceneObject& north = lane("North", line({0, 0, 0}, {0, 0, 73}, 8), nullptr, &j, 2);
    SceneObject& east = lane("East", line({7, 0, 80}, {73, 0, 80}, 8), &j, &k, 2);
    VehicleWays& crossing = *j.get<VehicleWays>();
    crossing.ways = 1;
    crossing.way1.reset(&nodeObject(east, 1));
    crossing.way1Mode = 2;
    crossing.stopDistance = 9.0f;
    end();
    frames(1);
    node(north, 1).InstantiateCar();
    SceneObject* spawned = engine.find("AICar");
    ASSERT_NE(spawned, nullptr);
    Ref<SceneObject> car(spawned);
    CarController& c = *spawned->get<CarController>();
    int offStreet = 0;
    for (int i = 0; i < 60 * 25 && c.currentPoint.get() != &nodeObject(east, 6); ++i) {
        frames(1);
        ASSERT_TRUE(car);
        for (const CarController::WheelData& w : c.wheels) {
            WheelHit hit;
            if (w.col->groundHit(hit) && hit.collider->object().tag() != "street") ++offStreet;
        }
    }
    EXPECT_EQ(c.currentPoint.get(), &nodeObject(east, 6)) << "turned east and drove on";
    EXPECT_EQ(offStreet, 0) << "wheel-steps off the street";
    EXPECT_GT(glm::dot(spawned->transform().up(), glm::vec3(0, 1, 0)), 0.95f);
}

TEST_P(CarTemplateTest, ItStopsShortOfACarStandingInItsLane) {
    // A car parked on the lane's line at z = 80, another coming up behind it from z = 0 at cruise:
    // the centre ray's 3 m is shorter than its stop, so it brakes by what it sees of the lane ahead.
    SceneObject& path = straightLane();
    SceneObject* parked = spawnAt(path, 5, "Saloon");
    ASSERT_NE(parked, nullptr);
    CarController& standing = *parked->get<CarController>();
    standing.carMode = CarController::CarMode::Empty;
    standing.sideLength = 0.0f;
    SceneObject* spawned = spawnAt(path, 1, GetParam());
    ASSERT_NE(spawned, nullptr);
    Ref<SceneObject> car(spawned);
    CarController& c = *spawned->get<CarController>();
    c.sideLength = 0.0f;
    float closest = 1e9f;
    float fastest = 0.0f;
    for (int i = 0; i < 60 * 25; ++i) {
        frames(1);
        ASSERT_TRUE(car);
        closest = std::min(closest, gapBetween(*spawned, *parked));
        fastest = std::max(fastest, c.speed);
    }
    EXPECT_GT(fastest, 25.0f) << "it came up at cruise";
    EXPECT_GT(closest, 0.2f) << "never touched it";
    EXPECT_LT(closest, 4.0f) << "and closed up behind it";
    EXPECT_TRUE(c.brake);
    EXPECT_LT(glm::length(spawned->get<RigidBody>()->velocity()), 0.2f);
}

TEST_P(CarTemplateTest, OfTwoCarsAbreastOnALaneTheRearOneFallsInBehind) {
    // One car rides the lane's line; another, come onto the lane beside it (2.3 m to its right,
    // 0.3 m further back, as after turning in at a node), steers for the same line.
    SceneObject& path = straightLane();
    SceneObject* first = spawnAt(path, 8, "Saloon");
    SceneObject* second = spawnAt(path, 1, GetParam());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    Ref<SceneObject> a(first), b(second);
    CarController& ca = *first->get<CarController>();
    CarController& cb = *second->get<CarController>();
    ca.sideLength = 0.0f;
    cb.sideLength = 0.0f;
    seconds(0.1f);
    first->transform().setPosition({0.0f, 0.0f, 20.0f});
    second->transform().setPosition({2.3f, 0.0f, 19.7f});
    float closest = 1e9f;
    bool climbed = false;
    for (int i = 0; i < 60 * 20; ++i) {
        frames(1);
        ASSERT_TRUE(a && b);
        closest = std::min(closest, gapBetween(*first, *second));
        climbed = climbed || wheelOffTheStreet(ca) || wheelOffTheStreet(cb);
    }
    EXPECT_GT(closest, 0.0f) << "their bodies never met";
    EXPECT_FALSE(climbed) << "no wheel on the other car";
    const glm::vec3 pa = first->transform().position(), pb = second->transform().position();
    EXPECT_LT(std::fabs(pa.x - pb.x), 0.5f) << "both on the lane's line";
    EXPECT_GT(pa.z - pb.z, 4.5f) << "the one behind in file behind the other";
    EXPECT_GT(pa.z, 120.0f) << "the one ahead rode on";
}

TEST_P(CarTemplateTest, ItGetsPastABarrelAheadOfEitherFrontCorner) {
    // A frozen roadworks barrel (a 0.6 m box tagged "Collider") on the lane ahead: off the centre
    // ray and inside the side rays' starts it is in no ray's path, dead ahead only in the centre
    // ray's; standing pressed against it corner-first, the car first has to back away.
    struct Case {
        float across;  ///< m of the barrel's middle right of the car's middle
        float ahead;   ///< m from the car's front to the barrel's near face when placed
        bool placedLate;  ///< placed in front of the car once it stands, pressed against it
    };
    const Case cases[] = {{0.45f, 40.0f, false}, {-0.6f, 40.0f, false}, {0.0f, 40.0f, false}, {0.5f, 0.05f, true}};
    SceneObject& path = straightLane();
    int spawnNode = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.across << " m across, " << k.ahead << " m ahead");
        SceneObject* spawned = spawnAt(path, ++spawnNode, GetParam());  // a node spawns once a while
        ASSERT_NE(spawned, nullptr);
        Ref<SceneObject> car(spawned);
        CarController& c = *spawned->get<CarController>();
        c.sideLength = 0.0f;
        seconds(0.1f);
        spawned->transform().setPosition({0.0f, 0.0f, 5.0f});
        SceneObject& barrel = engine.createObject("Barrel4");
        barrel.setTag("Collider");
        barrel.add<BoxCollider>().setSize({0.6f, 0.9f, 0.6f});
        auto placeBarrel = [&] {
            const glm::vec3 at = spawned->transform().position();
            const float front = at.z + 0.5f * spawned->get<BoxCollider>()->size().z;
            barrel.transform().setPosition({at.x + k.across, 0.45f, front + k.ahead + 0.3f});
        };
        if (k.placedLate) {
            c.carMode = CarController::CarMode::Empty;
            barrel.transform().setPosition({50.0f, 0.45f, 0.0f});
            seconds(1.0f);
            placeBarrel();
            c.carMode = CarController::CarMode::AICar;
        } else {
            placeBarrel();
        }
        const float barrelZ = barrel.transform().position().z;
        double still = 0.0;
        for (int i = 0; i < 60 * 40 && spawned->transform().position().z < barrelZ + 10.0f; ++i) {
            frames(1);
            ASSERT_TRUE(car);
            still = glm::length(spawned->get<RigidBody>()->velocity()) < 0.3f ? still + kFrame : 0.0;
            ASSERT_LT(still, 8.0) << "standing at the barrel";
        }
        EXPECT_GT(spawned->transform().position().z, barrelZ + 10.0f) << "got past it";
        EXPECT_GT(glm::dot(spawned->transform().up(), glm::vec3(0, 1, 0)), 0.95f);
        engine.destroyNow(*spawned);
        engine.destroyNow(barrel);
    }
}

TEST_P(CarTemplateTest, ShovedOnFarAboveItsPaceItBrakes) {
    // Pushed along from behind (by the player's motorcycle, say) to 60 km/h, it must not roll on
    // into its next turn at that speed: it brakes to under its top speed within a couple of seconds.
    SceneObject& path = straightLane();
    SceneObject* spawned = spawnAt(path, 1, GetParam());
    ASSERT_NE(spawned, nullptr);
    CarController& c = *spawned->get<CarController>();
    c.sideLength = 0.0f;
    seconds(3.0f);
    RigidBody& body = *spawned->get<RigidBody>();
    body.setVelocity(spawned->transform().forward() * 16.7f);
    frames(2);
    EXPECT_TRUE(c.brake);
    seconds(1.5f);
    EXPECT_LT(glm::length(body.velocity()) * 3.6f, CarController::kTopSpeed + 2.0f);
    seconds(3.0f);
    EXPECT_FALSE(c.brake) << "back at its own pace";
    EXPECT_GT(c.speed, 15.0f);
}

INSTANTIATE_TEST_SUITE_P(Cars, CarTemplateTest, ::testing::Values("Saloon", "Van", "Taxi", "PoliceCar"));

TEST_F(CarTest, AParkedCarStandsStillOnItsSpot) {
    installMeshExtentSource();
    registry->AIVehicle.AIVehicleTemplates = {TemplateRef{"Saloon"}};
    begin();
    SceneObject& spot = engine.createObject("Spot", &root->transform());
    spot.transform().setPosition({10, 0, 10});
    spot.transform().setRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    VehicleParked& parked = spot.add<VehicleParked>();
    end();
    frames(1);
    parked.InstantiateCar();
    SceneObject* spawned = engine.find("AICarPark");
    ASSERT_NE(spawned, nullptr);
    seconds(2.0f);
    const glm::vec3 settled = spawned->transform().position();
    seconds(20.0f);
    EXPECT_LT(glm::distance(spawned->transform().position(), settled), 0.02f);
    EXPECT_LT(glm::length(spawned->get<RigidBody>()->velocity()), 0.05f);
    EXPECT_NEAR(settled.x, 10.0f, 0.05f);
    EXPECT_NEAR(settled.z, 10.0f, 0.05f);
    EXPECT_GT(glm::dot(spawned->transform().up(), glm::vec3(0, 1, 0)), 0.999f);
}

// The player riding head-on into a car: the bike's probe meets the car's solid body.
TEST(CarHeadOn, RidingIntoACarAboveFiftyThrowsTheRider) {
    struct Case {
        float speed;  ///< km/h
        bool thrown;
    };
    for (const Case c : {Case{60.0f, true}, Case{45.0f, false}}) {
        SCOPED_TRACE(c.speed);
        SceneLoader loader(RIDEOUT_CONTENT_ROOT);
        testing::RiderFixture f;
        f.engine.setObjectBuilder(&loader);
        // The saloon faces the motorcycle, its front 0.8 m ahead of the probe point.
        const glm::vec3 front = f.eventPoint->position() + f.eventPoint->forward() * 0.8f;
        SceneObject* car = f.engine.instantiate("Saloon", {front.x, 0.0f, front.z + 2.25f},
                                                glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)));
        ASSERT_NE(car, nullptr);
        car->get<RigidBody>()->kinematic = true;
        f.frames(3);
        ASSERT_FALSE(f.bike->crash);
        f.bike->canCrash = true;
        f.bike->grounded = true;
        f.bike->speed = c.speed;
        f.frame();
        EXPECT_EQ(f.bike->crash, c.thrown);
        EXPECT_EQ(f.seated(), !c.thrown);
    }
}

}  // namespace
}  // namespace rideout
