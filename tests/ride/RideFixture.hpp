/*
 * Sets up an engine with its systems and a small ride scene so that tests can drive a GameManager
 * frame by frame and read its state back. The constructor prepares the surroundings, buildRide
 * creates the objects and hands their pointers to the GameManager, and frames then steps the
 * engine. Preferences, templateCount and initiallyHidden take effect while the scene is being
 * built, so a test sets them before calling buildRide or startRiding.
 */
#pragma once
// The scene "Game" built in code, small: a heads-up display with the four control layouts and the
// ride's texts, the panels, two maps with four spawn points each, a main camera with the chase
// camera, the touch controls, and four motorcycle templates, each a stand-in root named and tagged
// "Player" with a rigid body and a BikeControl.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bike/BikeControl.hpp"
#include "bike/CanvasController.hpp"
#include "camera/BikeCamera.hpp"
#include "platform/anim/Rig.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/math/Euler.hpp"
#include "platform/os/AddressOpener.hpp"
#include "platform/os/OutsideWorld.hpp"
#include "platform/os/Share.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/Slider.hpp"
#include "platform/ui/Text.hpp"
#include "ride/CodeScenes.hpp"
#include "ride/GameManager.hpp"
#include "settings/PreferenceKeys.hpp"
#include "support/TempDir.hpp"

namespace rideout::testing {

class RideFixture : public ::testing::Test {
protected:
    // Sixty of these steps add up to one second of engine time.
    static constexpr float kFrame = 1.0f / 60;

    RideFixture() {
        Log::setQuiet(true);
        // These settings belong to the whole process, not to this fixture, which is why the
        // destructor resets them.
        BuildSettings::setCurrent({"games.rideout.test", "Rideout Test Garage"});
        // The store lives in this test's own temporary folder, so values saved by one test do not
        // reach another.
        engine.prefs().open(dir.str());
        engine.addSystem(&audio);
        // Replaces the real launch: the last argument is recorded in `opened` and success is
        // reported, so a test can check which address would have been opened.
        opener.setLauncher([this](const std::vector<std::string>& argv) {
            opened.push_back(argv.back());
            return true;
        });
        // The world is given pointers to the fixture's own members, so those members have to
        // outlive its use.
        world.opener = &opener;
        world.share = &share;
        engine.addSystem(&world);
        // Registers Motorbike0 to Motorbike3 whatever templateCount says; buildRide lists names
        // from this same series.
        for (int i = 0; i < 4; ++i)
            scenes.templates["Motorbike" + std::to_string(i)] = [](Engine& e) -> SceneObject& { return standInBike(e); };
        engine.setObjectBuilder(&scenes);
    }
    ~RideFixture() override { BuildSettings::resetCurrent(); }

    /// The stand-in motorcycle: no wheels, no gravity, so it stays where it is put. Its controller
    /// is disabled, so the speed and gear the test writes stay as written.
    static SceneObject& standInBike(Engine& e) {
        SceneObject& bike = e.createObject("Player");
        bike.setTag("Player");
        RigidBody& body = bike.add<RigidBody>();
        body.mass = 200.0f;
        body.useGravity = false;
        bike.add<BoxCollider>().setSize({0.4f, 1.0f, 2.0f});
        BikeControl& control = bike.add<BikeControl>();
        control.setEnabled(false);
        // The rider is a child of the motorcycle, 1.2 above its origin, and gives the controller's
        // bikerMan reference a real transform to point at.
        SceneObject& rider = e.createObject("Rider", &bike.transform());
        rider.transform().setLocalPosition({0.0f, 1.2f, 0.0f});
        control.bikeSetting.bikerMan.reset(&rider.transform());
        return bike;
    }

    SceneObject& child(SceneObject& parent, const std::string& name) {
        return engine.createObject(name, &parent.transform());
    }
    Ref<Text> text(SceneObject& parent, const std::string& name) { return &child(parent, name).add<Text>(); }

    /// Builds the scene; "Car", "Map" and the other keys are read from the preferences as they are now.
    void buildRide() {
        // The batch stays open until the GameManager has received its references, so any further
        // wiring belongs before endBatch.
        engine.beginBatch();
        SceneObject& canvas = engine.createObject("Canvas");
        hud = &child(canvas, "HUD");
        // Iterates over the addresses of the member pointers, so the assignment fills the members
        // themselves. All four objects share the name "Layout" and are told apart by pointer, not
        // by path.
        for (auto* slot : {&arrow, &arrowAG, &tilt, &tiltAG}) *slot = &child(*hud, "Layout");
        fade = &child(*hud, "FadePanel");
        fade->add<Rig>();
        pause = &child(canvas, "Pause");
        outOfFuel = &child(canvas, "OutOfFuel");
        tank = &child(canvas, "Tank");
        loading = &child(canvas, "Loading");
        tap = &child(canvas, "TapToStart");
        // Covers just these five panels; the display and its fade panel are left as created.
        for (SceneObject* o : {pause, outOfFuel, tank, loading, tap}) o->setActive(!initiallyHidden);

        firstRoot = &engine.createObject("City");
        secondRoot = &engine.createObject("Harbour");
        // Spawn points stand 100 apart along x, and the second map lies 5000 away in z, so a
        // position identifies both map and index. For i = 2 the first map gives (200, 0, 0) turned
        // by 180 degrees, the second (200, 0, 5000) turned by 90. The lists are appended to, so
        // build once per fixture.
        for (int i = 0; i < 4; ++i) {
            SceneObject& a = child(*firstRoot, "Spawn");
            a.transform().setPositionAndRotation({100.0f * i, 0.0f, 0.0f}, math::fromEuler({0.0f, 90.0f * i, 0.0f}));
            firstSpawns.push_back(&a.transform());
            SceneObject& b = child(*secondRoot, "Spawn");
            b.transform().setPositionAndRotation({100.0f * i, 0.0f, 5000.0f}, math::fromEuler({0.0f, 45.0f * i, 0.0f}));
            secondSpawns.push_back(&b.transform());
        }

        SceneObject& cam = engine.createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.add<Camera>();
        chase = &cam.add<BikeCamera>();

        touch = &engine.createObject("CanvasCotroller").add<CanvasController>();

        SceneObject& holder = engine.createObject("GameManager");
        gm = &holder.add<GameManager>();
        gm->controlPanel.controlPanelRoot = hud;
        gm->controlPanel.arrowControl = arrow;
        gm->controlPanel.arrowControlAG = arrowAG;
        gm->controlPanel.tiltControl = tilt;
        gm->controlPanel.tiltControlAG = tiltAG;
        gm->controlPanel.distanceText = text(*hud, "Distance");
        gm->controlPanel.speedText = text(*hud, "Speed");
        gm->controlPanel.gearText = text(*hud, "Gear");
        Slider& fuel = child(*hud, "Fuel").add<Slider>();
        // Matching the slider's range to the starting fuel makes a full tank a full slider.
        fuel.maxValue = GameManager::kStartFuel;
        gm->controlPanel.fuelSlider = &fuel;
        gm->controlPanel.countDownText = text(*hud, "CountDown");
        gm->controlPanel.fadePanel = fade;
        gm->pausePanel.pausePanelRoot = pause;
        gm->outOfFuelPanel.outOfFuelPanelRoot = outOfFuel;
        gm->tankPanel.tankPanelRoot = tank;
        gm->firstMap.firstMapRoot = firstRoot;
        gm->secondMap.secondMapRoot = secondRoot;
        for (Transform* t : firstSpawns) gm->firstMap.spawnPoints.emplace_back(t);
        for (Transform* t : secondSpawns) gm->secondMap.spawnPoints.emplace_back(t);
        gm->loadingPanel = loading;
        gm->tapToStartPanel = tap;
        gm->canvasController = touch;
        // A lower templateCount offers fewer motorcycles; above four, the list would name
        // templates the constructor never registered.
        for (int i = 0; i < templateCount; ++i) gm->carTemplates.push_back({"Motorbike" + std::to_string(i)});
        engine.endBatch();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
    /// Builds the ride, runs its first frame and taps to start.
    void startRiding() {
        buildRide();
        frames(1);
        // Calls the manager directly instead of sending a tap through the input.
        gm->Resume();
    }

    // Dereferences what the GameManager holds, so a motorcycle must already have been spawned.
    BikeControl& bike() { return *gm->bikeScript; }
    RigidBody& body() { return *gm->rb; }
    float volume() const { return AudioSystem::listenerVolume(engine); }
    // An unset reference yields a readable placeholder, so a comparison fails with a message
    // instead of dereferencing null.
    std::string shown(const Ref<Text>& t) const { return t ? t->text : "(no text)"; }
    // The fallback of -1 tells a missing key from a stored distance of 0.
    int storedDistance() { return engine.prefs().getInt(prefkeys::kDistance.name, -1); }
    /// Index of the spawn point at `position` in `points`, or -1.
    static int spawnAt(const std::vector<Transform*>& points, const glm::vec3& position) {
        // The tolerance of 0.001 absorbs rounding, and with points 100 apart at most one can
        // match.
        for (std::size_t i = 0; i < points.size(); ++i)
            if (glm::length(points[i]->position() - position) < 1e-3f) return static_cast<int>(i);
        return -1;
    }

    TempDir dir;
    AudioSystem audio;
    AddressOpener opener;
    Share share;
    OutsideWorld world;
    CodeScenes scenes;
    // Declared after the systems, scenes and folder it uses, so it is destroyed before them.
    Engine engine;
    std::vector<std::string> opened;

    // Number of names buildRide puts in the GameManager's list.
    int templateCount = 4;
    bool initiallyHidden = false;  ///< false: every panel starts active, so the code must hide them
    SceneObject *hud = nullptr, *arrow = nullptr, *arrowAG = nullptr, *tilt = nullptr, *tiltAG = nullptr;
    SceneObject *fade = nullptr, *pause = nullptr, *outOfFuel = nullptr, *tank = nullptr, *loading = nullptr;
    SceneObject *tap = nullptr, *firstRoot = nullptr, *secondRoot = nullptr;
    std::vector<Transform*> firstSpawns, secondSpawns;
    BikeCamera* chase = nullptr;
    CanvasController* touch = nullptr;
    GameManager* gm = nullptr;
};

}  // namespace rideout::testing
