#pragma once
// A motorcycle built in code for the bike's unit tests: the body, visual body, handlebar, forks,
// wheels, sounds, power-shift particles and a brake light that BikeControl expects, with the touch
// controls it reads. Its wheels are stand-ins: before each step the test says how fast the rear
// wheel turns and how fast the bike goes, and whatever the physics did in between is overwritten.
#include <memory>

#include "bike/BikeControl.hpp"
#include "bike/CanvasController.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/core/Engine.hpp"
#include "platform/fx/ParticleSystem.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/SphereCollider.hpp"
#include "platform/physics/WheelCollider.hpp"
#include "platform/render/Light.hpp"
#include "support/TempDir.hpp"

namespace rideout::testing {

enum class Pedal { None, Forward, Back };

class BikeRig {
public:
    /// `tune` runs on the new component before it wakes, as data from a template would.
    template <typename Tune>
    explicit BikeRig(Tune tune) {
        engine.prefs().open(data.str());
        canvas = &engine.createObject("CanvasCotroller").add<CanvasController>();

        root = &engine.createObject("Player");
        root->transform().setPosition({0.0f, 100.0f, 0.0f});  // far above anything
        body = &root->add<RigidBody>();
        body->mass = 200.0f;
        Transform& r = root->transform();
        mainBody = &child("MainBody", r, {0.0f, 0.0f, -0.7f});
        bar = &child("Handlebar", *mainBody, {0.0f, 0.9f, 1.3f});
        axleFront = &child("AxleFront", *bar, {0.0f, -0.5f, 0.1f});
        // Offset sideways on purpose: the wheel colliders still go on the centre plane.
        wheelFront = &child("WheelFront", *axleFront, {0.05f, 0.0f, 0.0f});
        axleBack = &child("AxleBack", *mainBody, {0.0f, 0.4f, 0.0f});
        wheelBack = &child("WheelBack", *axleBack, {-0.05f, 0.0f, 0.0f});
        for (Transform* w : {wheelFront, wheelBack}) {
            auto& sphere = w->object().add<SphereCollider>();
            sphere.setRadius(0.3f);
            sphere.setEnabled(false);
        }
        idle = &sound("IdleEngine");
        low = &sound("LowEngine");
        high = &sound("HighEngine");
        crashSound = &sound("LowCrash");
        nitro = &sound("Nitro");
        gear = &sound("SwitchGear");
        shift1 = &child("Shift1", r, {0.1f, 0.5f, -1.0f}).object().add<ParticleSystem>();
        shift2 = &child("Shift2", r, {-0.1f, 0.5f, -1.0f}).object().add<ParticleSystem>();
        for (ParticleSystem* p : {shift1, shift2}) p->setRate(0.0f);
        brakeLight = &child("BrakeLight", *mainBody, {0.0f, 0.8f, -0.3f}).object().add<Light>();
        brakeLight->intensity = 0.0f;

        engine.beginBatch();
        bike = &root->add<BikeControl>();
        BikeControl& b = *bike;
        b.controlMode = ControlMode::touch;
        b.activeControl = true;
        b.bikeWheels.wheels.wheelFront.reset(wheelFront);
        b.bikeWheels.wheels.wheelBack.reset(wheelBack);
        b.bikeWheels.wheels.AxleFront.reset(axleFront);
        b.bikeWheels.wheels.AxleBack.reset(axleBack);
        b.bikeLights.brakeLights = {Ref<Light>(brakeLight)};
        b.bikeSounds.IdleEngine.reset(idle);
        b.bikeSounds.LowEngine.reset(low);
        b.bikeSounds.HighEngine.reset(high);
        b.bikeSounds.lowCrash.reset(crashSound);
        b.bikeSounds.nitro.reset(nitro);
        b.bikeSounds.switchGear.reset(gear);
        b.bikeParticles.shiftParticle1.reset(shift1);
        b.bikeParticles.shiftParticle2.reset(shift2);
        b.bikeSetting.MainBody.reset(mainBody);
        b.bikeSetting.bikeSteer.reset(bar);
        tune(b);
        engine.endBatch();
    }
    BikeRig() : BikeRig([](BikeControl&) {}) {}

    WheelCollider& front() const { return *bike->wheels[0].collider; }
    WheelCollider& rear() const { return *bike->wheels[1].collider; }

    void pedal(Pedal p) {
        canvas->moveForward = p == Pedal::Forward;
        canvas->moveBack = p == Pedal::Back;
    }

    /// One frame holding exactly one physics step, with the bike at `speedShown` straight ahead and
    /// the rear wheel turning at `rearRpm` when the step reads them.
    void step(float speedShown, float rearRpm, float frontRpm = 0.0f) {
        body->setVelocity(root->transform().forward() * (speedShown / 2.7f));
        body->setAngularVelocity(glm::vec3(0.0f));
        rear().setRpmForTesting(rearRpm);
        front().setRpmForTesting(frontRpm);
        engine.frame(Time::kPhysicsStep);
    }

    /// Whether the source was started in the frame just run.
    static bool startedThisFrame(const AudioSource& s) { return s.isPlaying() && s.playTime() == 0.0; }

    TempDir data;
    Engine engine;
    CanvasController* canvas = nullptr;
    SceneObject* root = nullptr;
    RigidBody* body = nullptr;
    BikeControl* bike = nullptr;
    Transform *mainBody = nullptr, *bar = nullptr, *axleFront = nullptr, *axleBack = nullptr;
    Transform *wheelFront = nullptr, *wheelBack = nullptr;
    AudioSource *idle = nullptr, *low = nullptr, *high = nullptr, *crashSound = nullptr, *nitro = nullptr,
                *gear = nullptr;
    ParticleSystem *shift1 = nullptr, *shift2 = nullptr;
    Light* brakeLight = nullptr;

private:
    Transform& child(const char* name, Transform& parent, glm::vec3 at) {
        SceneObject& o = engine.createObject(name, &parent);
        o.transform().setLocalPosition(at);
        return o.transform();
    }
    AudioSource& sound(const char* name) {
        AudioSource& s = child(name, root->transform(), glm::vec3(0.0f)).object().add<AudioSource>();
        // Long enough that nothing ends by itself during a test.
        s.clip = std::make_shared<AudioClip>(name, 1000, std::vector<float>(100000, 0.0f), true);
        s.volume = 0.0f;
        return s;
    }
};

}  // namespace rideout::testing
