#pragma once
// A motorcycle stand-in built in code for the rider's tests: a box body with a leaning MainBody, a
// handlebar with two grips, two pegs, the probe point at the front and a crash sound, the real
// rider (skeleton, rig, ragdoll, head sensor) in the saddle, and BikeAnimation on the root. The
// BikeControl is there for the fields the rider reads and writes; it is switched off (and so are the
// wheel colliders it makes), so each test sets speed, steering and ground contact itself.
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "bike/BikeControl.hpp"
#include "camera/BikeAnimation.hpp"
#include "camera/RiderRagdoll.hpp"
#include "platform/anim/Rig.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/core/Engine.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/WheelCollider.hpp"
#include "platform/runtime/PresentationSystems.hpp"
#include "support/TempDir.hpp"

namespace rideout::testing {

class RiderFixture {
public:
    struct Options {
        bool dynamicBike = false;  ///< false: the bike body is held still (kinematic)
        bool ikActive = true;
        float restTime = 5.0f;
    };

    explicit RiderFixture(Options options) {
        engine.prefs().open(data.str());
        PhysicsWorld::of(engine);

        engine.beginBatch();
        root = &engine.createObject("Player");
        root->setTag("Player");
        body = &root->add<RigidBody>();
        body->mass = 200.0f;
        body->kinematic = !options.dynamicBike;
        // Low and narrow, clear of the seated rider's capsules.
        auto& frame = root->add<BoxCollider>();
        frame.setSize({0.16f, 0.5f, 1.8f});
        frame.setCenter({0.0f, 0.3f, 0.0f});

        Transform& r = root->transform();
        mainBody = &child("MainBody", r, {0.0f, 0.0f, 0.0f});
        bar = &child("Handlebar", *mainBody, {0.0f, 1.05f, 0.25f});
        leftGrip = &child("LeftGrip", *bar, {-0.3f, 0.0f, 0.0f});
        rightGrip = &child("RightGrip", *bar, {0.3f, 0.0f, 0.0f});
        leftPeg = &child("LeftPeg", *mainBody, {-0.2f, 0.4f, 0.0f});
        rightPeg = &child("RightPeg", *mainBody, {0.2f, 0.4f, 0.0f});
        eventPoint = &child("EventPoint", r, {0.0f, 0.5f, 1.0f});
        crashSound = &child("CrashSound", r, {0.0f, 0.0f, 0.0f}).object().add<AudioSource>();
        // Long enough that it never ends by itself during a test.
        crashSound->clip = std::make_shared<AudioClip>("crash", 1000, std::vector<float>(1000000, 0.0f));

        riderRoot = &child("Rider", *mainBody, {0.0f, 0.85f, -0.25f});
        ragdoll = &riderRoot->object().add<RiderRagdoll>();

        bike = &root->add<BikeControl>();
        bike->bikeSetting.MainBody.reset(mainBody);
        bike->bikeSetting.bikerMan.reset(riderRoot);
        bike->canCrash = true;
        bike->setEnabled(false);

        animation = &root->add<BikeAnimation>();
        BikeAnimation& a = *animation;
        a.ikActive = options.ikActive;
        a.RestTime = options.restTime;
        a.IKPoints.leftHand.reset(leftGrip);
        a.IKPoints.rightHand.reset(rightGrip);
        a.IKPoints.leftFoot.reset(leftPeg);
        a.IKPoints.rightFoot.reset(rightPeg);
        a.myBike.reset(&r);
        a.player.reset(riderRoot);
        a.eventPoint.reset(eventPoint);
        a.crashSound.reset(crashSound);
        engine.endBatch();

        for (const BikeControl::WheelComponent& w : bike->wheels)
            if (WheelCollider* c = w.collider.get()) c->setEnabled(false);
        rig = animation->rig();
    }
    RiderFixture() : RiderFixture(Options{}) {}

    /// A static box whose near face is `gap` metres straight ahead of the probe point.
    SceneObject& wallAhead(float gap, Transform* parent = nullptr, float height = 3.0f, float bottom = -1.0f) {
        SceneObject& wall = engine.createObject("Wall", parent);
        const glm::vec3 front = eventPoint->position() + eventPoint->forward() * gap;
        wall.transform().setPosition({front.x, bottom + height * 0.5f, front.z + 0.5f});
        wall.add<BoxCollider>().setSize({4.0f, height, 1.0f});
        return wall;
    }

    /// One frame holding exactly one physics step.
    void frame() { engine.frame(Time::kPhysicsStep); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }

    std::vector<RigidBody*> riderBodies() const { return riderRoot->object().getAllInChildren<RigidBody>(); }
    std::vector<Collider*> riderColliders() const {
        std::vector<Collider*> out;
        for (RigidBody* b : riderBodies())
            for (Collider* c : b->object().getAll<Collider>()) out.push_back(c);
        return out;
    }
    bool seated() const { return riderRoot->parent() == mainBody; }

    TempDir data;
    Engine engine;
    PresentationSystems presentation{engine};
    SceneObject* root = nullptr;
    RigidBody* body = nullptr;
    BikeControl* bike = nullptr;
    BikeAnimation* animation = nullptr;
    RiderRagdoll* ragdoll = nullptr;
    Rig* rig = nullptr;
    AudioSource* crashSound = nullptr;
    Transform *mainBody = nullptr, *bar = nullptr, *leftGrip = nullptr, *rightGrip = nullptr;
    Transform *leftPeg = nullptr, *rightPeg = nullptr, *eventPoint = nullptr, *riderRoot = nullptr;

private:
    Transform& child(const char* name, Transform& parent, glm::vec3 at) {
        SceneObject& o = engine.createObject(name, &parent);
        o.transform().setLocalPosition(at);
        return o.transform();
    }
};

}  // namespace rideout::testing
