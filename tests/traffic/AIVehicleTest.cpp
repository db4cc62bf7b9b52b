// The scripted vehicle on the delivery van's template: its outputs, its despawn, and the van's body
// driving it along a lane.
#include "traffic/AIVehicle.hpp"

#include <gtest/gtest.h>

#include "platform/audio/AudioSource.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/runtime/PresentationSystems.hpp"
#include "traffic/AIVehicleBody.hpp"
#include "traffic/TrafficFixture.hpp"

namespace rideout {
namespace {

using testing::TrafficFixture;

// Tests call spawnOnLane first: it builds the lane, sets path and returns the van's driver. Until
// then path is null, so nodes can't be looked up through it.
class AIVehicleTest : public TrafficFixture {
protected:
    /// A van spawned at node 1 of a straight centre lane running north from the origin.
    AIVehicle& spawnOnLane(int nodes = 12, float length = 110.0f) {
        begin();
        SceneObject& j = junction("J", {0, 0, -10});
        SceneObject& k = junction("K", {0, 0, length + 10});
        // With the defaults, 12 nodes over 110 m leave 11 gaps of 10 m, and each junction lies 10
        // m beyond its end of the lane.
        path = &lane("Lane", line({0, 0, 0}, {0, 0, length}, nodes), &j, &k, 2);
        end();
        frames(1);
        node(*path, 1).InstantiateCar();
        SceneObject* van = engine.find("AICar");
        EXPECT_NE(van, nullptr);
        return *van->get<AIVehicle>();
    }
    SceneObject* path = nullptr;
};

TEST_F(AIVehicleTest, TheVanDrivesItsLaneToTheJunction) {
    AIVehicle& van = spawnOnLane();
    // The Ref turns false once the van is destroyed. The assertion inside the loop then leaves the
    // test before the loop condition can read van again.
    Ref<SceneObject> vanObject(&van.object());
    float widest = 0.0f;
    int frame = 0;
    // The loop allows 30 s, longer than the 20 s expected below, so a slow van is still timed
    // rather than cut off at the limit. At 7 m/s the 110 m take about 15.7 s, or some 940 frames.
    for (; frame < 60 * 30 && van.currentPoint.get() != &nodeObject(*path, 12); ++frame) {
        frames(1);
        ASSERT_TRUE(vanObject);
        // The lane runs along x = 0, so the absolute x is the sideways distance from it. The
        // largest one is kept, which catches a swerve the van later corrects.
        widest = std::max(widest, std::abs(vanObject->transform().position().x));
    }
    EXPECT_LT(frame, 60 * 20) << "7 m/s on a 110 m lane";
    EXPECT_LT(widest, 1.0f) << "a centre lane keeps it near the chain";
    EXPECT_TRUE(vanObject->get<AIVehicleBody>()->grounded);
}

// A driver without a body: it stands where it is put, facing north, its sensor 2 m ahead.
class AIVehicleDriverTest : public TrafficFixture {
protected:
    AIVehicleDriverTest() {
        begin();
        SceneObject& j = junction("J", {0, 0, -100});
        SceneObject& k = junction("K", {0, 0, 100});
        path = &lane("Lane", line({0, 0, 0}, {0, 0, 20}, 2), &j, &k, 2);
        car = &engine.createObject("Van");
        car->setTag("Vehicle");
        front = &engine.createObject("HitFront", &car->transform());
        front->transform().setLocalPosition({0, 0.8f, 2.0f});
        front->transform().setLocalScale(glm::vec3(0.1f));
        SceneObject& hornObject = engine.createObject("Horn", &car->transform());
        hornSource = &hornObject.add<AudioSource>();
        // Ten seconds of silent samples: long enough for a horn started at 4 s or 8 s to be still
        // playing when the honk test ends after about 9 s.
        hornSource->clip = std::make_shared<AudioClip>("horn", 44100, std::vector<float>(44100 * 10, 0.0f));
        driver = &car->add<AIVehicle>();
        driver->hitFront.reset(front);
        driver->horn.reset(hornSource);
        end();
    }
    /// The player (a small box tagged "Player") at `at`.
    SceneObject& player(const glm::vec3& at) {
        SceneObject& p = engine.createObject("Player");
        p.setTag("Player");
        p.transform().setPosition(at);
        return p;
    }
    /// A static box tagged `tag` at `at`, for the rays to meet.
    SceneObject& obstacle(const std::string& tag, const glm::vec3& at) {
        SceneObject& o = engine.createObject("Obstacle");
        o.setTag(tag);
        o.transform().setPosition(at);
        // The box reaches 0.5 m from its middle in x and z, so one placed at z = 4 has its near
        // face at z = 3.5, 1.5 m ahead of hitFront.
        o.add<BoxCollider>().setSize({1.0f, 2.0f, 1.0f});
        return o;
    }
    SceneObject* path = nullptr;
    SceneObject* car = nullptr;
    SceneObject* front = nullptr;
    AudioSource* hornSource = nullptr;
    AIVehicle* driver = nullptr;
};

TEST_F(AIVehicleDriverTest, TheThrottleFollowsARedStopOneFrameLate) {
    driver->currentPoint.reset(&nodeObject(*path, 2));  // labelled "next": the lane's far end
    driver->myStatue = "before";
    frames(2);
    ASSERT_EQ(driver->wayMove, WayMove::Right);
    EXPECT_FLOAT_EQ(driver->accel, 10.0f / 250.0f);
    EXPECT_FALSE(driver->brake);

    node(*path, 2).stop = true;
    frames(1);
    EXPECT_TRUE(driver->brake);
    EXPECT_FLOAT_EQ(driver->accel, 10.0f / 250.0f) << "this frame's throttle was taken before the stop";
    frames(1);
    EXPECT_EQ(driver->accel, 0.0f);
    EXPECT_EQ(driver->pointspeed, 0.0f);

    node(*path, 2).stop = false;
    // Release lags as well: one frame to notice that the stop is lifted, a second for the throttle
    // to return to 10 / 250 = 0.04.
    frames(2);
    EXPECT_FALSE(driver->brake);
    EXPECT_FLOAT_EQ(driver->accel, 10.0f / 250.0f);
}

TEST_F(AIVehicleDriverTest, ThePlayerJustAheadBrakesItButNotBesideIt) {
    struct Case {
        glm::vec3 at;  ///< hitFront is at (0, 0.8, 2)
        bool brakes;
    };
    // The first two places are 1.9 m and 2.1 m ahead of hitFront, either side of the limit. The
    // third is level with the van's origin, 1.9 m to the side, but about 2.8 m from hitFront.
    const Case cases[] = {{{0, 0.8f, 3.9f}, true}, {{0, 0.8f, 4.1f}, false}, {{1.9f, 0.8f, 0}, false}};
    SceneObject& p = player({0, 0, 50});
    frames(1);
    for (const Case& c : cases) {
        p.transform().setPosition(c.at);
        frames(1);
        EXPECT_EQ(driver->brake, c.brakes) << c.at.x << ", " << c.at.z;
    }
}

TEST_F(AIVehicleDriverTest, TheCentreRayBrakesForVehiclesAndTheSideRaysDodge) {
    struct Case {
        const char* tag;
        glm::vec3 at;
        bool brakes;
        float dodgeSign;  ///< sign of steerEvent; 0 none
    };
    // This driver brakes for "Vehicle" and ignores "car", the reverse of CarController's centre
    // ray. The side boxes begin 2 m off the centre line, clear of the centre ray; one on the left
    // must give a positive steerEvent and one on the right a negative one, both steering away.
    const Case cases[] = {
        {"Vehicle", {0, 0.8f, 4.0f}, true, 0},   {"Collider", {0, 0.8f, 4.0f}, true, 0},
        {"car", {0, 0.8f, 4.0f}, false, 0},      {"Untagged", {0, 0.8f, 4.0f}, false, 0},
        {"Vehicle", {-2.5f, 0.8f, 6.0f}, false, 1}, {"Vehicle", {2.5f, 0.8f, 6.0f}, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tag << " at (" << c.at.x << ", " << c.at.z << ")");
        SceneObject& o = obstacle(c.tag, c.at);
        // Cleared so that a dodge left over from the previous case can't pass for a reaction to
        // this box.
        driver->steerEvent = 0.0f;
        frames(3);  // a physics step places the box
        EXPECT_EQ(driver->brake, c.brakes);
        if (c.dodgeSign == 0) {
            EXPECT_EQ(driver->steerEvent, 0.0f);
            EXPECT_EQ(driver->rotateSpeed, 1.0f);
        } else {
            EXPECT_GT(driver->steerEvent * c.dodgeSign, 0.0f);
            EXPECT_EQ(driver->rotateSpeed, 3.0f);
        }
        // Removed at once, since a box left standing would still be in the rays' way in the next
        // case.
        engine.destroyNow(o);
    }
}

TEST_F(AIVehicleDriverTest, BlockedForFourSecondsItHonksAndStartsAgain) {
    obstacle("Vehicle", {0, 0.8f, 4.0f});
    frames(3);
    EXPECT_FALSE(hornSource->isPlaying());
    int honks = 0;
    float last = driver->hurnTime;
    for (int i = 0; i < 60 * 9; ++i) {
        frames(1);
        // hurnTime grows while the van is blocked and falls back when it honks, so each drop
        // counts as one honk. The audio source can't show this: the 10 s clip from the first honk
        // would still be playing at the second.
        if (driver->hurnTime < last) ++honks;
        last = driver->hurnTime;
    }
    EXPECT_EQ(honks, 2) << "after 4 s and after 8 s";
    EXPECT_TRUE(hornSource->isPlaying());
}

TEST_F(AIVehicleDriverTest, FarFromThePlayerItGoesEvenInView) {
    PresentationSystems presentation{engine};
    SceneObject& camera = engine.createObject("Camera");
    // The camera stands 20 m behind the van and looks north at it, with a far clip well beyond
    // that distance, so the van stays in view throughout.
    camera.add<Camera>().farClip = 500.0f;
    camera.transform().setPosition({0, 2, -20});
    MeshRenderer& body = car->add<MeshRenderer>();
    auto cube = std::make_shared<Mesh>("cube");
    cube->setVertices({{-1, 0, -2}, {1, 2, 2}});
    body.mesh = cube;

    SceneObject& p = player({0, 0, -109});
    frames(2);
    // Without this check the removal below could be put down to the van being out of sight, which
    // is what CarController waits for.
    EXPECT_TRUE(body.visible());
    EXPECT_FALSE(car->pendingDestroy()) << "within 110 m";
    // Taken while the van still exists: after the removal the raw car pointer dangles, and only
    // the Ref can be tested.
    Ref<SceneObject> van(car);
    p.transform().setPosition({0, 0, -110.5f});
    frames(1);
    EXPECT_FALSE(van) << "removed in the first frame beyond 110 m, though in view";
}

}  // namespace
}  // namespace rideout
