// The motorcycle's chassis in the physics step: braking and grip by input, the rear wheel's
// stiffness, brake lights, ground contact with the visual suspension and the skidmark switch, the
// airborne pull-down, the crash colliders, the speed-dependent steering lock and the wheel's dust,
// spray and sound on each kind of ground the shipped motorcycles know.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

#include "BikeRig.hpp"
#include "content/SceneLoader.hpp"
#include "effects/WheelSkidmarks.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/MeshRenderer.hpp"

namespace rideout::testing {
namespace {

TEST(BikeChassis, BrakingAndGripByInputAndTheRearStiffness) {
    struct Case {
        const char* name;
        Pedal pedal;
        bool handBrake;
        float speed;
        int steps;
        float slip = 1.0f;        // at the start
        float frontBrake = 0.0f;  // at the start, left by the previous step
        float stiffness = 1.0f;   // bikeSetting.stiffness
        // expected
        float frontBrake_;
        float rearBrake;
        float slip_;
        bool frozenSpin = false;  // wantedRPM dropped to 0 and the spin held
        float light = 0.0f;       // brake light intensity after the steps
        bool rearAntiLock = true; // the rear brake lets go before the wheel locks (the front's always does)
    };
    const float coast = 30.0f;    // the engine's braking on each wheel
    const float k = 0.02f, slow = 0.002f;
    const Case cases[] = {
        {"throttle: no brakes, slip back toward 1 by 2 % a wheel", Pedal::Forward, false, 30.0f, 1, 2.0f, 500.0f,
         1.0f, 0.0f, 0.0f, 2.0f - k - (1.0f - k) * k * 1.0f, false, 0.0f},
        {"the very first step: slip rises from 0, the rear grips no harder than its tyre", Pedal::Forward, false,
         30.0f, 1, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, k + (1.0f - k) * k, false, 0.0f},
        {"coasting: both wheels brake gently", Pedal::None, false, 30.0f, 1, 1.0f, 0.0f, 1.0f, coast, coast,
         1.0f, false, 0.0f},
        {"back input brakes both wheels with brakePower and slip recovers slowly", Pedal::Back, false, 30.0f, 1,
         2.0f, 0.0f, 1.0f, 8000.0f, 8000.0f, (2.0f - slow) - (1.0f - slow) * slow, true, 0.8f},
        {"back input when nearly stopped recovers slip at the normal rate", Pedal::Back, false, 0.5f, 1, 2.0f,
         0.0f, 1.0f, 8000.0f, 8000.0f, (2.0f - k) - (1.0f - k) * k, true, 0.8f},
        {"hand brake alone: rear brakePower and may lock, front keeps the coasting brake", Pedal::None, true,
         30.0f, 1, 1.0f, coast, 1.0f, coast, 8000.0f, 1.0f, true, 0.0f, false},
        {"hand brake alone after throttle: front stays free", Pedal::None, true, 30.0f, 1, 1.0f, 0.0f, 1.0f, 0.0f,
         8000.0f, 1.0f, true, 0.0f, false},
        {"hand brake with back input: the rear may lock", Pedal::Back, true, 30.0f, 1, 1.0f, 0.0f, 1.0f, 8000.0f,
         8000.0f, 1.0f, true, 0.8f, false},
        {"hand brake with throttle: slip climbs 1 % toward 3", Pedal::Forward, true, 30.0f, 1, 1.0f, 0.0f, 1.0f,
         0.0f, 8000.0f, 1.02f, true, 0.0f, false},
        {"held for 6 s the rear is near a third as stiff", Pedal::Forward, true, 30.0f, 300, 1.0f, 0.0f, 1.0f,
         0.0f, 8000.0f, 3.0f - 2.0f * std::pow(0.99f, 300.0f), true, 0.0f, false},
        {"the rear stiffness is the setting over slip", Pedal::Forward, true, 30.0f, 1, 1.0f, 0.0f, 2.0f, 0.0f,
         8000.0f, 1.02f, true, 0.0f, false},
        {"standing still lights the brake light without braking", Pedal::None, false, 0.0f, 1, 1.0f, 0.0f, 1.0f,
         coast, coast, 1.0f, false, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BikeRig rig([&](BikeControl& b) { b.bikeSetting.stiffness = c.stiffness; });
        BikeControl& b = *rig.bike;
        b.currentGear = 2;
        b.slip = c.slip;
        rig.front().brakeTorque = c.frontBrake;
        b.wheels[1].rotation = 50.0f;
        b.w_rotate = 10.0f;
        b.wantedRPM = 300.0f;
        rig.pedal(c.pedal);
        rig.canvas->handBrake = c.handBrake;
        for (int i = 0; i < c.steps; ++i) rig.step(c.speed, 0.0f);

        EXPECT_FLOAT_EQ(rig.front().brakeTorque, c.frontBrake_);
        EXPECT_FLOAT_EQ(rig.rear().brakeTorque, c.rearBrake);
        EXPECT_TRUE(rig.front().antiLock);
        EXPECT_EQ(rig.rear().antiLock, c.rearAntiLock);
        EXPECT_NEAR(b.slip, c.slip_, 1e-4f);
        // A divisor below 1 (slip starts at 0) would grip harder than the tyre does; it loosens only.
        EXPECT_NEAR(rig.rear().forwardFriction.stiffness, c.stiffness / std::max(b.slip, 1.0f), 1e-4f);
        EXPECT_NEAR(rig.rear().sidewaysFriction.stiffness, c.stiffness / std::max(b.slip, 1.0f), 1e-4f);
        EXPECT_FLOAT_EQ(rig.front().forwardFriction.stiffness, c.stiffness) << "the front keeps its grip";
        if (c.frozenSpin) {
            EXPECT_EQ(b.wantedRPM, 0.0f);
            EXPECT_FLOAT_EQ(b.wheels[1].rotation, 10.0f) << "the rear spin is held where the brake caught it";
        } else {
            EXPECT_GT(b.wantedRPM, 0.0f);
        }
        EXPECT_NEAR(rig.brakeLight->intensity, c.light, 1e-5f);
    }
}

TEST(BikeChassis, WheelCollidersAreBuiltOnTheCentrePlaneAndTunedFromTheSettings) {
    BikeRig rig([](BikeControl& b) {
        b.bikeWheels.setting.Radius = 0.32f;
        b.bikeWheels.setting.Distance = 0.15f;
        b.bikeSetting.springs = 30000.0f;
        b.bikeSetting.stiffness = 1.2f;
    });
    struct Case {
        const char* name;
        WheelCollider* wheel;
        Transform* visual;
    } cases[] = {{"front", &rig.front(), rig.wheelFront}, {"rear", &rig.rear(), rig.wheelBack}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform& t = c.wheel->transform();
        EXPECT_EQ(t.object().name(), c.visual->object().name() + "WheelCollider");
        EXPECT_EQ(t.parent(), &rig.root->transform());
        EXPECT_EQ(t.localPosition().x, 0.0f);
        EXPECT_NEAR(t.position().z, c.visual->position().z, 1e-5f);
        EXPECT_NEAR(t.position().y, c.visual->position().y, 1e-5f);
        EXPECT_FLOAT_EQ(c.wheel->radius, 0.32f);
        EXPECT_FLOAT_EQ(c.wheel->mass, 1000.0f);
        EXPECT_FLOAT_EQ(c.wheel->suspensionDistance, 0.15f);
        EXPECT_FLOAT_EQ(c.wheel->suspensionSpring.spring, 30000.0f);
        EXPECT_FLOAT_EQ(c.wheel->suspensionSpring.damper, 4000.0f);
        EXPECT_FLOAT_EQ(c.wheel->suspensionSpring.targetPosition, 0.5f);
        EXPECT_FLOAT_EQ(c.wheel->forwardFriction.extremumSlip, 0.4f);
        EXPECT_FLOAT_EQ(c.wheel->forwardFriction.asymptoteSlip, 0.8f);
        EXPECT_FLOAT_EQ(c.wheel->forwardFriction.asymptoteValue, 0.5f);
        EXPECT_FLOAT_EQ(c.wheel->forwardFriction.stiffness, 1.2f);
        EXPECT_FLOAT_EQ(c.wheel->sidewaysFriction.extremumSlip, 0.2f);
        EXPECT_FLOAT_EQ(c.wheel->sidewaysFriction.asymptoteSlip, 0.5f);
        EXPECT_FLOAT_EQ(c.wheel->sidewaysFriction.asymptoteValue, 0.75f);
    }
    EXPECT_TRUE(rig.bike->wheels[1].drive);
    EXPECT_FALSE(rig.bike->wheels[0].drive);
    EXPECT_FLOAT_EQ(rig.bike->wheels[0].maxSteer, 30.0f);
    EXPECT_FLOAT_EQ(rig.bike->wheels[1].maxSteer, 0.0f);
    EXPECT_FALSE(rig.bike->NeutralGear) << "the automatic gearbox starts out of neutral";
    EXPECT_EQ(rig.bike->canvasController.get(), rig.canvas);
}

TEST(BikeChassis, ManualGearboxStartsInNeutral) {
    BikeRig rig([](BikeControl& b) { b.bikeSetting.automaticGear = false; });
    EXPECT_EQ(rig.bike->currentGear, 0);
    EXPECT_TRUE(rig.bike->NeutralGear);
}

TEST(BikeChassis, GroundContactMovesTheAxlesAndSwitchesTheMarks) {
    struct Case {
        const char* name;
        bool frontDown, rearDown;
        float wheelie;
        float groundBelowWheel;  // m from the visual wheel's centre down to the contact point
        // expected
        float frontDrop, rearDrop;  // axle height below its rest position
        bool frontMarks, rearMarks;
        bool grounded;
        float angularDrag;
        glm::vec3 centre;
    };
    const glm::vec3 normal(0.0f, -0.6f, 0.0f), lifted(0.0f, 0.2f, 0.0f);
    const Case cases[] = {
        {"both wheels down: each axle sits its wheel on the ground", true, true, 0.0f, 0.36f, 0.06f, 0.06f, true,
         true, true, 10.0f, normal},
        {"deep compression stops at the travel", true, true, 0.0f, 0.0f, -0.2f, -0.2f, true, true, true, 10.0f,
         normal},
        {"a wheelie counts the front as airborne even on the ground", true, true, 10.0f, 0.36f, 0.2f, 0.06f, false,
         true, true, 10.0f, normal},
        {"front down, rear up: the step ends not grounded", true, false, 0.0f, 0.36f, 0.06f, 0.2f, true, false,
         false, 10.0f, normal},
        {"both up: hanging forks, marks off, the body tips more freely", false, false, 0.0f, 0.36f, 0.2f, 0.2f,
         false, false, false, 1.0f, lifted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BikeRig rig;
        for (auto& w : rig.bike->wheels) w.collider->object().add<WheelSkidmarks>();
        Collider& ground = rig.engine.createObject("Ground").add<BoxCollider>();
        rig.bike->Wheelie = c.wheelie;
        auto contact = [&](WheelCollider& wheel, Transform& visual, bool down) {
            if (!down) return wheel.setGroundHitForTesting(nullptr);
            WheelHit hit;
            hit.point = visual.position() - glm::vec3(0.0f, c.groundBelowWheel, 0.0f);
            hit.normal = {0.0f, 1.0f, 0.0f};
            hit.collider = &ground;
            wheel.setGroundHitForTesting(&hit);
        };
        contact(rig.front(), *rig.wheelFront, c.frontDown);
        contact(rig.rear(), *rig.wheelBack, c.rearDown);
        const glm::vec3 frontRest = rig.bike->wheels[0].startPos, rearRest = rig.bike->wheels[1].startPos;
        // Read straight from the step, before any world could move the wheels.
        rig.bike->fixedUpdate();
        EXPECT_NEAR(frontRest.y - rig.axleFront->localPosition().y, c.frontDrop, 1e-5f);
        EXPECT_NEAR(rearRest.y - rig.axleBack->localPosition().y, c.rearDrop, 1e-5f);
        EXPECT_EQ(rig.axleFront->localPosition().z, frontRest.z);
        EXPECT_EQ(rig.front().object().get<WheelSkidmarks>()->enabled(), c.frontMarks);
        EXPECT_EQ(rig.rear().object().get<WheelSkidmarks>()->enabled(), c.rearMarks);
        EXPECT_EQ(rig.bike->grounded, c.grounded);
        EXPECT_FLOAT_EQ(rig.body->angularDrag, c.angularDrag);
        EXPECT_EQ(rig.body->centerOfMass, c.centre);
    }
}

TEST(BikeChassis, ACrashSwapsToTheWheelsOwnCollidersAndFreesTheBody) {
    BikeRig rig;
    Collider& ground = rig.engine.createObject("Ground").add<BoxCollider>();
    auto touchDown = [&] {
        for (auto& w : rig.bike->wheels) {
            WheelHit hit;
            hit.point = w.wheel->position() - glm::vec3(0.0f, 0.3f, 0.0f);
            hit.normal = {0.0f, 1.0f, 0.0f};
            hit.collider = &ground;
            w.collider->setGroundHitForTesting(&hit);
        }
    };
    touchDown();
    rig.bike->fixedUpdate();
    EXPECT_TRUE(rig.front().enabled());
    EXPECT_FALSE(rig.wheelFront->object().get<Collider>()->enabled());
    EXPECT_EQ(rig.body->freeze, RigidBody::FreezeRotationZ) << "roll is held while the rider is on";
    EXPECT_EQ(rig.body->centerOfMass, glm::vec3(0.0f, -0.6f, 0.0f));
    EXPECT_FLOAT_EQ(rig.body->angularDrag, 10.0f);

    rig.bike->crash = true;
    touchDown();
    rig.bike->fixedUpdate();
    for (auto* t : {rig.wheelFront, rig.wheelBack}) EXPECT_TRUE(t->object().get<Collider>()->enabled());
    EXPECT_FALSE(rig.front().enabled());
    EXPECT_FALSE(rig.rear().enabled());
    EXPECT_EQ(rig.body->freeze, RigidBody::FreezeNone);
    // The riderless motorcycle's own centre, above its wheels' (below them it would right itself
    // like a tumbler), whatever the disabled wheels read.
    const float axle = rig.root->transform().toLocalPoint(rig.wheelFront->position()).y;
    EXPECT_GT(rig.body->centerOfMass.y, axle + 0.1f);
    EXPECT_EQ(rig.body->centerOfMass.x, 0.0f);
    EXPECT_EQ(rig.body->centerOfMass.z, 0.0f);
    EXPECT_FLOAT_EQ(rig.body->angularDrag, 1.0f);
}

TEST(BikeChassis, ACrashedMotorcycleLiesOnItsWheelsNotInTheRoad) {
    BikeRig rig;
    // A long road box whose centre lies far off, as the test track's: pressed hard, contacts with it
    // give way.
    SceneObject& road = rig.engine.createObject("Road");
    road.transform().setPosition({30.0f, 99.0f, 540.0f});  // its top at y 99.5, under the rig at 100
    road.add<BoxCollider>().setSize({120.0f, 1.0f, 1600.0f});
    rig.root->transform().setRotation(glm::angleAxis(glm::radians(80.0f), glm::vec3(0.0f, 0.0f, 1.0f)));
    rig.bike->crash = true;
    float lowest = 1e9f;
    for (int i = 0; i < 180; ++i) {
        rig.engine.frame(Time::kPhysicsStep);
        if (i >= 60)
            for (Transform* w : {rig.wheelFront, rig.wheelBack}) lowest = std::min(lowest, w->position().y);
    }
    for (Transform* w : {rig.wheelFront, rig.wheelBack}) EXPECT_TRUE(w->object().get<Collider>()->enabled());
    // The wheels' own spheres (0.3 m) rest on the road rather than sunk into it.
    EXPECT_GT(lowest, 99.5f + 0.3f - 0.03f);
}

TEST(BikeChassis, SteeringLockNarrowsAboveThirty) {
    struct Case {
        float speed;
        float lock;
    } cases[] = {{0.0f, 30.0f}, {30.0f, 30.0f}, {60.0f, 15.0f}, {90.0f, 10.0f}, {2000.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        BikeRig rig;
        rig.canvas->moveRight = true;
        for (int i = 0; i < 11; ++i) rig.step(c.speed, 0.0f);
        EXPECT_FLOAT_EQ(rig.bike->steer, 1.0f);
        EXPECT_NEAR(rig.front().steerAngle, c.lock, 1e-4f);
        EXPECT_EQ(rig.rear().steerAngle, 0.0f);
    }
}

// The rear wheel rolling (or skidding) over ground of each kind the shipped motorcycle's `hitGround`
// lists, and over ground it does not know: the effect copied from the wheel-dust template throws
// dust or spray in the surface's colour with its rolling sound, or stays still.
TEST(BikeChassis, EachGroundKindChoosesItsWheelEffect) {
    SceneLoader loader(RIDEOUT_CONTENT_ROOT);
    std::vector<BikeControl::HitGround> kinds;
    {
        Engine shipped;
        shipped.setObjectBuilder(&loader);
        SceneObject* bike = shipped.instantiate("Motorbike0", {0.0f, 100.0f, 0.0f}, glm::quat(1, 0, 0, 0));
        ASSERT_NE(bike, nullptr);
        kinds = bike->get<BikeControl>()->bikeSetting.hitGround;
    }
    const auto colourOf = [&](const char* tag) {
        for (const auto& k : kinds)
            if (k.tag == tag) return k.brakeColor;
        ADD_FAILURE() << "no ground kind " << tag;
        return glm::vec4(0.0f);
    };
    struct Case {
        const char* tag;
        bool handBrake;
        // expected
        bool emitting;
        const char* clip;  // nullptr: no clip chosen
        bool sounding;
    };
    const Case cases[] = {
        {"street", false, false, "ground_rumble", false},  // rolls quietly, leaves nothing
        {"street", true, true, "skid", true},               // sliding on the hand brake: smoke and a skid
        {"grass", false, true, "ground_rumble", true},
        {"dirt", false, true, "gravel", true},               // the same dust, a different sound
        {"sand", false, true, "ground_rumble", true},
        {"water", false, true, "water_spray", true},         // spray off the quay's wet edge
        {"", false, false, nullptr, false},                  // ground of no kind: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "'" << c.tag << "'" << (c.handBrake ? " on the hand brake" : ""));
        BikeRig rig([&](BikeControl& b) {
            b.bikeSetting.hitGround = kinds;
            b.bikeParticles.brakeParticleTemplate = TemplateRef{"MotorbikeWheelDust"};
        });
        rig.engine.setObjectBuilder(&loader);
        SceneObject& ground = rig.engine.createObject("Ground");
        ground.setTag(c.tag);
        WheelHit hit;
        hit.point = rig.wheelBack->position() - glm::vec3(0.0f, 0.3f, 0.0f);
        hit.normal = {0.0f, 1.0f, 0.0f};
        hit.collider = &ground.add<BoxCollider>();
        rig.rear().setGroundHitForTesting(&hit);
        rig.front().setGroundHitForTesting(nullptr);
        rig.canvas->handBrake = c.handBrake;
        rig.body->setVelocity(rig.root->transform().forward() * (30.0f / 2.7f));
        rig.bike->fixedUpdate();

        SceneObject* fx = rig.bike->Particle[1].get();
        ASSERT_NE(fx, nullptr) << "the effect is made on the first touch of the ground";
        EXPECT_EQ(fx->name(), "WheelParticle");
        const ParticleSystem* particles = fx->getInChildren<ParticleSystem>();
        ASSERT_NE(particles, nullptr);
        EXPECT_EQ(particles->isEmitting(), c.emitting);
        if (*c.tag) {
            EXPECT_EQ(particles->startColour, colourOf(c.tag));
        }
        const AudioSource* audio = fx->get<AudioSource>();
        ASSERT_NE(audio, nullptr);
        if (c.clip) {
            ASSERT_NE(audio->clip, nullptr);
            EXPECT_EQ(audio->clip->name(), c.clip);
        } else {
            EXPECT_EQ(audio->clip, nullptr);
        }
        EXPECT_EQ(audio->isPlaying(), c.sounding);
    }
    EXPECT_NE(colourOf("grass"), colourOf("dirt")) << "the kinds look different too";
}

// The ground a wheel reads as grass, dirt or sand is drawn in that kind's own material, in every
// shipped scene a rider reaches, so the dust and the sound match what the player sees.
TEST(ShippedGround, EachKindIsDrawnInItsOwnMaterial) {
    SceneLoader loader(RIDEOUT_CONTENT_ROOT);
    for (const char* scene : {"TestTrack", "Game"}) {
        SCOPED_TRACE(scene);
        Engine engine;
        engine.setObjectBuilder(&loader);
        engine.setBuildList({scene});
        std::string error;
        ASSERT_TRUE(engine.loadSceneNow(scene, error)) << error;
        std::set<std::string> seen;
        for (MeshRenderer* r : engine.findComponentsAll<MeshRenderer>()) {
            SceneObject& o = r->object();
            const auto isKind = [](const std::string& tag) { return tag == "grass" || tag == "dirt" || tag == "sand"; };
            std::string kind = o.tag();
            if (!isKind(kind) && o.parent()) kind = o.parent()->tag();  // a drawn surface on its ground
            if (!isKind(kind)) continue;
            seen.insert(kind);
            for (const auto& m : r->materials) {
                ASSERT_NE(m, nullptr) << o.name();
                EXPECT_EQ(m->name(), kind) << (o.parent() ? o.parent()->name() + "/" : "") << o.name();
            }
        }
        EXPECT_EQ(seen, (std::set<std::string>{"dirt", "grass", "sand"}));
    }
}

}  // namespace
}  // namespace rideout::testing
