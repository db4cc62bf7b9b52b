// The spawners' blocking test measures tagged boxes and spheres itself: it must agree with the
// physics world's sphere overlap.
#include "traffic/TaggedOverlap.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/CapsuleCollider.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/SphereCollider.hpp"

namespace rideout {
namespace {

bool worldSays(Engine& engine, const std::string& tag, const glm::vec3& at, float radius) {
    for (const Collider* c : PhysicsWorld::of(engine).overlapSphere(at, radius))
        if (c->object().tag() == tag) return true;
    return false;
}

TEST(TaggedOverlapTest, AgreesWithTheWorldsOverlapOnTurnedAndScaledShapes) {
    Log::setQuiet(true);
    Engine engine;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < 45; ++i) {  // enough vehicles that they are looked up by x
        SceneObject& o = engine.createObject("Shape");
        o.setTag(i % 3 == 0 ? "Other" : "Vehicle");
        o.transform().setPosition({u(rng) * 40, u(rng) * 3, u(rng) * 40});
        o.transform().setEulerAngles({u(rng) * 30, u(rng) * 180, u(rng) * 30});
        o.transform().setLocalScale({1.0f + 0.5f * u(rng), 1.0f + 0.5f * u(rng), 1.0f + 0.5f * u(rng)});
        if (i % 4 == 0) {
            SphereCollider& s = o.add<SphereCollider>();
            s.setRadius(1.0f + u(rng) * 0.5f);
            s.setCenter({u(rng), 0.0f, u(rng)});
        } else if (i % 7 == 0) {
            o.add<CapsuleCollider>();  // measured by the world itself
        } else {
            BoxCollider& b = o.add<BoxCollider>();
            b.setSize({2.0f + u(rng), 1.5f + u(rng), 5.0f + 2 * u(rng)});
            b.setCenter({0.0f, 0.7f, u(rng)});
            b.setTrigger(i % 5 == 0);
        }
    }
    engine.frame(0.05f);
    int near = 0;
    for (int q = 0; q < 400; ++q) {
        const glm::vec3 at{u(rng) * 60, u(rng) * 5, u(rng) * 60};
        const float radius = 2.0f + 20.0f * (u(rng) + 1.0f);
        const bool world = worldSays(engine, "Vehicle", at, radius);
        const bool ours = taggedColliderWithin(engine, "Vehicle", at, radius);
        // Within a centimetre of a surface the two may round differently.
        if (world != ours && !(taggedColliderWithin(engine, "Vehicle", at, radius + 0.01f) &&
                               !taggedColliderWithin(engine, "Vehicle", at, radius - 0.01f)))
            ADD_FAILURE() << "at (" << at.x << ", " << at.y << ", " << at.z << ") radius " << radius << ": world "
                          << world << ", ours " << ours;
        near += world;
    }
    EXPECT_GT(near, 50) << "the queries met the shapes often";
    EXPECT_LT(near, 350) << "and missed them often";
}

TEST(TaggedOverlapTest, ARayThatMeetsATaggedColliderIsNeverSkipped) {
    Log::setQuiet(true);
    Engine engine;
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < 40; ++i) {
        SceneObject& o = engine.createObject("Shape");
        o.setTag(i % 3 == 0 ? "Wall" : "Vehicle");
        o.transform().setPosition({u(rng) * 30, u(rng) * 2, u(rng) * 30});
        o.transform().setEulerAngles({u(rng) * 20, u(rng) * 180, 0});
        if (i % 4 == 0) o.add<SphereCollider>().setRadius(1.0f + u(rng) * 0.5f);
        else o.add<BoxCollider>().setSize({2.0f + u(rng), 2.0f, 5.0f + u(rng)});
    }
    engine.frame(0.05f);
    TaggedPlaces places("Vehicle");
    int met = 0, skipped = 0;
    for (int q = 0; q < 2000; ++q) {
        const glm::vec3 origin{u(rng) * 35, u(rng) * 2, u(rng) * 35};
        const glm::vec3 direction = glm::normalize(glm::vec3(u(rng), 0.1f * u(rng), u(rng)));
        const float length = 3.0f + 3.0f * (u(rng) + 1.0f);
        RayHit hit;
        const bool world = PhysicsWorld::of(engine).raycast(origin, direction, hit, length) &&
                           hit.object()->tag() == "Vehicle";
        const bool may = taggedColliderMayMeetRay(engine, places, origin, direction, length);
        if (world) {
            ++met;
            EXPECT_TRUE(may) << "a ray the world says meets a vehicle was to be skipped";
        }
        skipped += !may;
    }
    EXPECT_GT(met, 50);
    EXPECT_GT(skipped, 1000) << "most rays in the open are skipped";
}

TEST(TaggedOverlapTest, TheAskersOwnHierarchyAndInactiveObjectsAreLeftOut) {
    Log::setQuiet(true);
    Engine engine;
    SceneObject& van = engine.createObject("Van");
    van.setTag("Vehicle");
    van.add<BoxCollider>().setSize({2, 2, 5});
    SceneObject& part = engine.createObject("Part", &van.transform());
    part.setTag("Vehicle");
    part.add<SphereCollider>();
    SceneObject& parked = engine.createObject("Parked");
    parked.setTag("Vehicle");
    parked.transform().setPosition({0, 0, 20});
    parked.add<BoxCollider>();
    engine.frame(0.05f);
    EXPECT_TRUE(taggedColliderWithin(engine, "Vehicle", {0, 0, 3}, 1.0f));
    EXPECT_FALSE(taggedColliderWithin(engine, "Vehicle", {0, 0, 3}, 1.0f, &van));
    EXPECT_TRUE(taggedColliderWithin(engine, "Vehicle", {0, 0, 3}, 17.0f, &van));
    parked.setActive(false);
    EXPECT_FALSE(taggedColliderWithin(engine, "Vehicle", {0, 0, 3}, 17.0f, &van));
    EXPECT_FALSE(taggedColliderWithin(engine, "car", {0, 0, 0}, 100.0f));
}

// An interpolated body is shown between its last two steps, up to a step's travel behind where the
// world's rays meet it: a ray across the path of a fast one may meet it that far ahead of its shown
// front.
TEST(TaggedOverlapTest, ARayMeetingAFastVehicleAheadOfItsShownPoseIsNotSkipped) {
    Log::setQuiet(true);
    Engine engine;
    SceneObject& car = engine.createObject("Car");
    car.setTag("Vehicle");
    car.add<BoxCollider>().setSize({2.0f, 1.5f, 4.0f});
    RigidBody& body = car.add<RigidBody>();
    body.useGravity = false;
    body.interpolate = true;
    engine.frame(1.0f / 60.0f);
    body.setVelocity({0.0f, 0.0f, 50.0f});  // a metre a step
    TaggedPlaces places("Vehicle");
    float farthestAhead = 0.0f;
    for (int frame = 0; frame < 12; ++frame) {
        engine.frame(1.0f / 60.0f);
        const float shownFront = car.transform().position().z + 2.0f;
        for (float ahead = 0.0f; ahead < 1.5f; ahead += 0.05f) {
            const glm::vec3 origin{-5.0f, 0.0f, shownFront + ahead}, direction{1.0f, 0.0f, 0.0f};
            RayHit hit;
            if (!PhysicsWorld::of(engine).raycast(origin, direction, hit, 10.0f)) continue;
            farthestAhead = std::max(farthestAhead, ahead);
            EXPECT_TRUE(taggedColliderMayMeetRay(engine, places, origin, direction, 10.0f))
                << "frame " << frame << ": the world meets the car " << ahead << " m ahead of its shown front";
        }
    }
    EXPECT_GT(farthestAhead, 0.7f) << "the car was never shown far behind its step";
}

TEST(TaggedOverlapTest, ARayMeetingAKinematicVehicleBehindItsShownPoseIsNotSkipped) {
    // A kinematic body's mover writes its transform once a frame; the world takes it at the next
    // step, so the rays meet it where the last step left it, behind its shown pose by the frame's
    // travel. At 30 frames a second a frame holds two steps and the second sees no motion: the
    // body's velocity then says it stands still. Turning and moving, and riding a moving parent.
    Log::setQuiet(true);
    struct Case {
        const char* name;
        glm::vec3 step;   // the mover's move per frame
        float turn;       // and its turn, degrees about y
        bool onParent;    // the mover writes the parent; the body rides it
    };
    const Case cases[] = {
        {"straight on", {0.0f, 0.0f, 50.0f / 30.0f}, 0.0f, false},
        {"sideways while turning", {50.0f / 30.0f, 0.0f, 0.0f}, 12.0f, false},
        {"on a moving parent", {0.0f, 0.0f, 50.0f / 30.0f}, 0.0f, true},
    };
    for (const Case& c : cases) {
        Engine engine;
        SceneObject& car = engine.createObject("Car");
        car.setTag("Vehicle");
        SceneObject* mover = &car;
        if (c.onParent) {
            mover = &engine.createObject("Carrier");
            car.transform().setParent(&mover->transform());
        }
        BoxCollider& box = car.add<BoxCollider>();
        box.setSize({2.0f, 1.5f, 4.0f});
        box.setCenter({0.0f, 0.0f, 1.5f});
        RigidBody& body = car.add<RigidBody>();
        body.useGravity = false;
        body.kinematic = true;
        engine.frame(1.0f / 30.0f);
        TaggedPlaces places("Vehicle");
        float farthest = 0.0f;
        for (int frame = 0; frame < 10; ++frame) {
            engine.frame(1.0f / 30.0f);
            Transform& t = mover->transform();
            t.setPositionAndRotation(t.position() + c.step, glm::angleAxis(glm::radians(c.turn), glm::vec3(0, 1, 0)) * t.rotation());
            // Rays across the line of travel through the shown box and up to 2.5 m behind it.
            const glm::vec3 centre = box.transform().toWorldPoint(box.center());
            const glm::vec3 back = glm::normalize(-c.step);
            const glm::vec3 across = glm::normalize(glm::cross(back, glm::vec3(0, 1, 0)));
            for (float behind = -2.0f; behind < 5.0f; behind += 0.05f) {
                const glm::vec3 origin = centre + back * behind - across * 6.0f;
                RayHit hit;
                if (!PhysicsWorld::of(engine).raycast(origin, across, hit, 12.0f)) continue;
                farthest = std::max(farthest, behind);
                EXPECT_TRUE(taggedColliderMayMeetRay(engine, places, origin, across, 12.0f))
                    << c.name << ", frame " << frame << ": the world meets the car " << behind << " m behind its shown centre";
            }
        }
        EXPECT_GT(farthest, 3.5f) << c.name << ": the world never held the car a frame behind";
    }
}

TEST(TaggedOverlapTest, SharedPlacesSeeCollidersComeAndGoWithinAFrame) {
    // The places sort each object's colliders again when its components change: a collider added to
    // an object already gathered, switched off and on, or taken from it, shows at the next look of
    // the same frame.
    Log::setQuiet(true);
    Engine engine;
    SceneObject& van = engine.createObject("Van");
    van.setTag("Vehicle");
    SceneObject& far = engine.createObject("Far");
    far.setTag("Vehicle");
    far.transform().setPosition({-60, 0, 0});
    far.add<BoxCollider>();
    engine.frame(0.05f);
    TaggedPlaces places("Vehicle");
    const glm::vec3 at{0, 0, 3};
    EXPECT_FALSE(taggedColliderWithin(engine, places, at, 1.0f)) << "no collider on the van yet";
    BoxCollider& box = van.add<BoxCollider>();
    box.setSize({2, 2, 5});
    EXPECT_TRUE(taggedColliderWithin(engine, places, at, 1.0f)) << "the box added this frame";
    box.setEnabled(false);
    EXPECT_FALSE(taggedColliderWithin(engine, places, at, 1.0f)) << "the box switched off";
    box.setEnabled(true);
    EXPECT_TRUE(taggedColliderWithin(engine, places, at, 1.0f)) << "and on again";
    engine.destroy(box);
    EXPECT_FALSE(taggedColliderWithin(engine, places, at, 1.0f)) << "the box destroyed this frame";
    van.add<SphereCollider>().setRadius(2.5f);
    EXPECT_TRUE(taggedColliderWithin(engine, places, at, 1.0f)) << "a sphere in its place";
    EXPECT_TRUE(taggedColliderWithin(engine, places, {-60, 0, 1}, 1.0f)) << "the far one, apart along x";
}

TEST(TaggedOverlapTest, SharedPlacesSeeObjectsRetagged) {
    // The places keep their objects until the scene's structure changes: a tag given or taken
    // counts as such a change, in the same frame and the frames after.
    Log::setQuiet(true);
    Engine engine;
    SceneObject& van = engine.createObject("Van");
    van.setTag("Vehicle");
    van.add<BoxCollider>().setSize({2, 2, 5});
    SceneObject& parked = engine.createObject("Parked");
    parked.transform().setPosition({0, 0, 20});
    parked.add<BoxCollider>().setSize({2, 2, 5});
    engine.frame(0.05f);
    TaggedPlaces places("Vehicle");
    EXPECT_TRUE(taggedColliderWithin(engine, places, {0, 0, 3}, 1.0f));
    van.setTag("Untagged");
    EXPECT_FALSE(taggedColliderWithin(engine, places, {0, 0, 3}, 1.0f)) << "the van untagged this frame";
    engine.frame(0.05f);
    EXPECT_FALSE(taggedColliderWithin(engine, places, {0, 0, 3}, 1.0f)) << "and the frame after";
    parked.setTag("Vehicle");
    engine.frame(0.05f);
    EXPECT_TRUE(taggedColliderWithin(engine, places, {0, 0, 23}, 1.0f)) << "the parked one tagged";
}

TEST(TaggedOverlapTest, SharedPlacesKeepUpWithVehiclesOvertakingFrameByFrame) {
    // Shared places keep their objects in order of x from one frame to the next, and read again only
    // the poses that may have changed; vehicles passing each other change that order, and every look
    // must still answer as a fresh gathering does, whether all of them move each frame or a few, and
    // whether they are moved themselves or carried by an untagged parent.
    Log::setQuiet(true);
    struct Case {
        const char* what;
        int moveEvery;  ///< each vehicle moves every this many frames
        bool carried;
    };
    const Case cases[] = {
        {"all move, each itself", 1, false},
        {"a third move each frame", 3, false},
        {"all carried", 1, true},
        {"a third carried each frame", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        std::vector<SceneObject*> moved;
        for (int i = 0; i < 40; ++i) {
            SceneObject* carrier = c.carried ? &engine.createObject("Carrier") : nullptr;
            SceneObject& o = engine.createObject("Van", carrier ? &carrier->transform() : nullptr);
            o.setTag("Vehicle");
            o.add<BoxCollider>().setSize({2, 2, 5});
            moved.push_back(carrier ? carrier : &o);
        }
        TaggedPlaces places("Vehicle");
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (int frame = 0; frame < 30; ++frame) {
            for (std::size_t i = 0; i < moved.size(); ++i)  // each at its own speed, so they overtake
                if ((i + frame) % c.moveEvery == 0)
                    moved[i]->transform().setPosition(
                        {-80.0f + 160.0f * std::fmod(0.37f * i + 0.05f * i * frame, 1.0f), 0, 0});
            engine.frame(0.05f);
            for (int q = 0; q < 40; ++q) {
                const glm::vec3 at{u(rng) * 90, 0, u(rng) * 4};
                const float radius = 1.0f + 3.0f * (u(rng) + 1.0f);
                EXPECT_EQ(taggedColliderWithin(engine, places, at, radius),
                          taggedColliderWithin(engine, "Vehicle", at, radius))
                    << "frame " << frame << " at x " << at.x << " radius " << radius;
            }
        }
    }
}

TEST(TaggedOverlapTest, SharedPlacesSeeAVehicleMovedWithinTheFrameOnceObjectsChange) {
    // A vehicle set down elsewhere within a frame (a spawn's shift to its lane, a recovery) is looked
    // for where it stands once objects come or go, as a spawn makes them, and not only the frame after.
    Log::setQuiet(true);
    for (const int count : {3, 30}) {  // few, scanned; many, ordered along x
        SCOPED_TRACE(count);
        Engine engine;
        std::vector<SceneObject*> vans;
        for (int i = 0; i < count; ++i) {
            SceneObject& o = engine.createObject("Van");
            o.setTag("Vehicle");
            o.transform().setPosition({-100.0f + 7.0f * static_cast<float>(i), 0, 0});
            o.add<BoxCollider>().setSize({2, 2, 5});
            vans.push_back(&o);
        }
        engine.frame(0.05f);
        TaggedPlaces places("Vehicle");
        const glm::vec3 from = vans[0]->transform().position(), to{60, 0, 40};
        ASSERT_TRUE(taggedColliderWithin(engine, places, from, 1.0f));
        vans[0]->transform().setPosition(to);
        engine.createObject("Spark");
        EXPECT_TRUE(taggedColliderWithin(engine, places, to, 1.0f)) << "seen where it was set down";
        EXPECT_FALSE(taggedColliderWithin(engine, places, from, 1.0f)) << "and no longer where it was";
        engine.frame(0.05f);
        EXPECT_TRUE(taggedColliderWithin(engine, places, to, 1.0f));
    }
}

}  // namespace
}  // namespace rideout
