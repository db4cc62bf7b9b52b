/*
 * Runs an engine in fixed steps and checks how a chase camera places and turns itself, widens its
 * field of view, fills a dashboard and passes commands to a motorcycle. The base fixture builds
 * the scene; a second fixture adds needle, bar and text widgets and runs the first frame. Tests
 * write bike, camera or time fields directly, then step frames so that the camera reacts, or call
 * a camera method and read the result at once. Since the camera takes the bike's script, body,
 * mounts and rider from its target while frames run, a test needs at least one frame before it
 * relies on them.
 */
#include "camera/BikeCamera.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "bike/BikeControl.hpp"
#include "camera/RiderRagdoll.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/math/Euler.hpp"
#include "platform/math/Smoothing.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/EventBinding.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"
#include "ride/CodeScenes.hpp"
#include "support/TempDir.hpp"

namespace rideout {
namespace {

// One simulated step in seconds, so frames(60) is one second and frames(300) is five, before any
// time scale is applied.
constexpr float kFrame = 1.0f / 60;

// A chase camera following a stand-in motorcycle (its controller disabled, so speed and crash stay
// as the test writes them) with two mount points and a rider.
class BikeCameraTest : public ::testing::Test {
protected:
    BikeCameraTest() {
        Log::setQuiet(true);
        engine.prefs().open(dir.str());
        bikeObject = &engine.createObject("Player");
        bikeObject->setTag("Player");
        bikeObject->transform().setPosition({10.0f, 0.0f, 20.0f});
        // Kinematic keeps gravity from moving the motorcycle, so its position stays at (10, 0, 20)
        // unless a test moves it. Tests of the righting push switch this off first.
        bikeObject->add<RigidBody>().kinematic = true;
        bike = &bikeObject->add<BikeControl>();
        bike->setEnabled(false);
        for (int i = 0; i < 2; ++i) {
            SceneObject& mount = engine.createObject("Mount", &bikeObject->transform());
            mount.transform().setLocalPosition({0.0f, 1.0f + i, -1.0f - i});
            // Each mount differs from the others in place and pitch, so a test can tell which one
            // the camera took: mount 0 is at (0, 1, -1) pitched 10 degrees, mount 1 at (0, 2, -2)
            // pitched 20.
            mount.transform().setLocalRotation(math::fromEuler({10.0f * (i + 1), 0.0f, 0.0f}));
            bike->bikeSetting.cameraSwitchView.emplace_back(&mount.transform());
        }
        rider = &engine.createObject("Rider", &bikeObject->transform());
        rider->transform().setLocalPosition({0.0f, 1.2f, 0.0f});
        bike->bikeSetting.bikerMan.reset(&rider->transform());

        SceneObject& cam = engine.createObject("Main Camera");
        cam.setTag("MainCamera");
        view = &cam.add<Camera>();
        chase = &cam.add<BikeCamera>();
        // The target is the one link handed to the camera; the other references are for it to take
        // from there.
        chase->target.reset(&bikeObject->transform());
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
    Transform& camera() { return chase->transform(); }
    // Holds the key down for exactly one frame. The release comes after that frame, so a later
    // press of the same key counts as a new one.
    void press(const char* key) {
        engine.input().scripted().keyDown(key);
        frames(1);
        engine.input().scripted().keyUp(key);
    }

    // Declared before the engine because members are destroyed in reverse order: the engine, whose
    // preferences were opened in this directory, goes first.
    testing::TempDir dir;
    Engine engine;
    // These are plain pointers into the engine's scene. Loading another scene destroys the
    // objects, so they must not be used after that.
    SceneObject* bikeObject = nullptr;
    SceneObject* rider = nullptr;
    BikeControl* bike = nullptr;
    Camera* view = nullptr;
    BikeCamera* chase = nullptr;
};

TEST_F(BikeCameraTest, AtStartTakesTheMotorcyclesMountsAndRider) {
    frames(1);
    EXPECT_EQ(chase->bikeScript.get(), bike);
    EXPECT_EQ(chase->myRigidbody.get(), bikeObject->get<RigidBody>());
    ASSERT_EQ(chase->cameraSwitchView.size(), 2u);
    EXPECT_EQ(chase->cameraSwitchView[1].get(), bike->bikeSetting.cameraSwitchView[1].get());
    EXPECT_EQ(chase->BikerMan.get(), &rider->transform());
}

// Switch 0 is the chase view and Switch n is mount n - 1. Two mounts therefore give three views,
// and four switches from 0 read 1, 2, 0, 1.
TEST_F(BikeCameraTest, ViewsCycleThroughTheMountPointsAndBack) {
    frames(1);
    const std::vector<int> expected = {1, 2, 0, 1};
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        chase->CameraSwitch();
        seen.push_back(chase->Switch);
    }
    EXPECT_EQ(seen, expected);

    // Writing Switch directly selects a view without going through CameraSwitch; the camera moves
    // there on the next frame. Value 2 means the mount at index 1.
    chase->Switch = 2;
    frames(1);
    const Transform& second = *bike->bikeSetting.cameraSwitchView[1];
    EXPECT_NEAR(glm::length(camera().position() - second.position()), 0.0f, 1e-4f);

    press("c");
    EXPECT_EQ(chase->Switch, 0) << "the C key switches like the button";
}

// A mount view takes the mount's position at once but eases its rotation. Here the chase pitch of
// 20 degrees has to come down to the mount's 10, so one frame must leave more than half a degree,
// and two seconds must close the gap to under 0.05.
TEST_F(BikeCameraTest, AMountViewTurnsTowardTheMountRotationOverTime) {
    frames(1);
    chase->Switch = 1;
    const glm::quat mount = bike->bikeSetting.cameraSwitchView[0]->rotation();
    frames(1);
    const float first = math::angleBetween(camera().rotation(), mount);
    EXPECT_GT(first, 0.5f) << "not there in one frame";
    frames(120);
    EXPECT_LT(math::angleBetween(camera().rotation(), mount), 0.05f);
}

TEST_F(BikeCameraTest, WithoutMountPointsOnlyTheChaseViewIsReachable) {
    // Cleared before the first frame, because that is when the camera takes over the list. With no
    // mounts there is one view left, and each switch wraps from 0 back to 0.
    bike->bikeSetting.cameraSwitchView.clear();
    frames(1);
    for (int i = 0; i < 3; ++i) {
        chase->CameraSwitch();
        EXPECT_EQ(chase->Switch, 0);
    }
}

TEST_F(BikeCameraTest, TheChaseViewSitsBehindTheLookPointAtTheFixedPitch) {
    bikeObject->transform().setRotation(math::fromEuler({-25.0f, 0.0f, 0.0f}));  // a wheelie
    frames(1);
    frames(300);  // the heading has settled
    const glm::vec3 angles = camera().eulerAngles();
    EXPECT_NEAR(angles.x, 20.0f, 1e-3f) << "the motorcycle's pitch does not tilt the view";
    EXPECT_NEAR(angles.z, 0.0f, 1e-3f);
    // The look point is one metre up in world space, not along the bike's own up axis, so a
    // wheelie does not shift it. At 5 m and 20 degrees the camera stands about 4.70 m behind and
    // 1.71 m above it, near (10, 2.71, 15.30).
    const glm::vec3 look = bikeObject->transform().position() + glm::vec3(0.0f, 1.0f, 0.0f);
    EXPECT_NEAR(glm::length(camera().position() - look), 5.0f, 1e-3f);
    EXPECT_LT(camera().position().z, look.z) << "behind a motorcycle heading +Z";
    EXPECT_GT(camera().position().y, look.y) << "above, looking down";
}

TEST_F(BikeCameraTest, TheHeadingEasesTowardTheMotorcycles) {
    frames(60);
    bikeObject->transform().setRotation(math::fromEuler({0.0f, 90.0f, 0.0f}));
    // Ten frames are a sixth of a second. The two bounds below reject both a camera that snaps to
    // 90 degrees and one that hardly turns.
    frames(10);
    const float after = camera().eulerAngles().y;
    EXPECT_GT(after, 5.0f);
    EXPECT_LT(after, 60.0f);
    frames(300);
    EXPECT_NEAR(camera().eulerAngles().y, 90.0f, 0.1f);
}

TEST_F(BikeCameraTest, AWallPullsTheCameraInFrontOfItButAnEmptyMaskNever) {
    // A wall 2 m behind the look point, across the line of sight.
    SceneObject& wall = engine.createObject("Wall");
    // The extra 0.05 is half the wall's thickness: with the centre at z = 17.95 the near face lies
    // at z = 18, exactly 2 m from the look point at z = 20.
    const glm::vec3 centre{10.0f, 1.0f, 20.0f - 2.0f - 0.05f};
    wall.transform().setPosition(centre);
    wall.add<BoxCollider>().setSize({20.0f, 20.0f, 0.1f});
    chase->Angle = 0.0f;  // level, so the ray runs straight back along −Z
    const glm::vec3 look{10.0f, 1.0f, 20.0f};

    struct Case {
        std::uint32_t mask;
        float reach;
    };
    // The wall is created without a layer being set and is found under the default bit. An empty
    // mask and the vehicles bit both miss it, so the full 5 m remains.
    for (const Case& c : {Case{0u, 5.0f}, Case{LayerTable::bit(LayerTable::kDefault), 2.0f},
                          Case{LayerTable::bit(LayerTable::kVehicles), 5.0f}}) {
        SCOPED_TRACE(c.mask);
        chase->lineOfSightMask = c.mask;
        frames(3);
        EXPECT_NEAR(chase->AdjustLineOfSight(look, {0.0f, 0.0f, -1.0f}), c.reach, 1e-3f);
        // AdjustLineOfSight returns the bare distance to the wall, and the clearance comes off
        // only when the camera is placed. Without a hit nothing is taken off: the camera stands at
        // 5 m, not at 5 m less the clearance.
        const float stands = c.reach < 5.0f ? c.reach - BikeCamera::kWallClearance : c.reach;
        EXPECT_NEAR(glm::length(camera().position() - look), stands, 1e-3f);
    }

    // Square to the ray or turned across it, the view stands the clearance off the wall's face,
    // so its near plane never cuts into the building.
    chase->lineOfSightMask = LayerTable::bit(LayerTable::kDefault);
    for (const float yaw : {0.0f, 30.0f, 60.0f}) {
        SCOPED_TRACE(yaw);
        wall.transform().setRotation(math::fromEuler({0.0f, yaw, 0.0f}));
        frames(3);
        // The wall turns about its centre, so its near face moves and must be worked out again for
        // each yaw: half the thickness from the centre along the turned normal.
        const glm::vec3 normal = wall.transform().rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
        const glm::vec3 face = centre + normal * 0.05f;
        EXPECT_NEAR(glm::dot(camera().position() - face, normal), BikeCamera::kWallClearance, 1e-3f);
        // Still on the line of sight behind the look point.
        const float square = std::cos(glm::radians(yaw));
        // Dividing by the cosine turns a distance square to the wall into one along the ray. At 60
        // degrees the look point is 2.05 * 0.5 - 0.05 = 0.975 m from the face plane, which is 1.95
        // m along the ray, and the clearance costs twice its length there.
        EXPECT_NEAR(glm::length(camera().position() - look),
                    (glm::dot(look - face, normal) - BikeCamera::kWallClearance) / square, 1e-3f);
    }
}

TEST_F(BikeCameraTest, FieldOfViewWidensWithSpeed) {
    struct Case {
        float speed, fov;
    };
    frames(1);
    // The field of view grows by one degree for every 10 units of speed, from 60 up to 90: 150
    // gives 60 + 15 = 75. Speeds of 300 and 400 both give 90, and a negative speed stays at 60.
    // One frame is enough, so the value is not eased.
    for (const Case& c : {Case{0.0f, 60.0f}, Case{150.0f, 75.0f}, Case{300.0f, 90.0f}, Case{400.0f, 90.0f},
                          Case{-50.0f, 60.0f}}) {
        SCOPED_TRACE(c.speed);
        bike->speed = c.speed;
        frames(1);
        EXPECT_FLOAT_EQ(view->fieldOfView, c.fov);
    }
    bike->crash = true;
    bike->speed = 150.0f;
    frames(1);
    EXPECT_FLOAT_EQ(view->fieldOfView, 75.0f) << "also in the crash view";
}

TEST_F(BikeCameraTest, TheCrashViewStaysPutAndLooksAtTheRider) {
    frames(10);
    // Here view is a Switch value and hides the fixture's Camera pointer of the same name.
    for (int view : {0, 1, 2}) {
        SCOPED_TRACE(view);
        chase->Switch = view;
        frames(2);
        bike->crash = true;
        const glm::vec3 before = camera().position();
        rider->transform().setPosition({30.0f, 0.3f, 25.0f});  // thrown off
        // The bike is moved as well, so a camera still tied to it or to one of its mounts would
        // shift by 3 m and fail the position check.
        bikeObject->transform().setPosition(bikeObject->transform().position() + glm::vec3(3.0f, 0.0f, 0.0f));
        // Switching during the crash still advances the choice, so the starting views 0, 1 and 2
        // become 1, 2 and 0.
        chase->CameraSwitch();
        const int chosen = chase->Switch;
        frames(5);
        EXPECT_NEAR(glm::length(camera().position() - before), 0.0f, 1e-5f);
        const glm::vec3 toRider = glm::normalize(rider->transform().position() - camera().position());
        // A dot product above 0.9999 allows an error of about 0.8 degrees.
        EXPECT_GT(glm::dot(camera().forward(), toRider), 0.9999f);
        EXPECT_EQ(chase->Switch, chosen) << "the switch is kept for after the crash";
        bike->crash = false;
        rider->transform().setLocalPosition({0.0f, 1.2f, 0.0f});
        frames(1);
        // Choice 0 is the chase view, which has no mount to compare with, so only the mount views
        // are checked for position.
        if (chosen > 0) {
            const Transform& mount = *chase->cameraSwitchView[static_cast<std::size_t>(chosen - 1)];
            EXPECT_NEAR(glm::length(camera().position() - mount.position()), 0.0f, 1e-4f);
        }
    }
}

TEST_F(BikeCameraTest, TheCrashViewFollowsABuiltRidersHipsNotHisSeat) {
    // The motorcycles name the rider's root; his body is the ragdoll built under it, and only that flies.
    RiderRagdoll& ragdoll = rider->add<RiderRagdoll>();
    ragdoll.playerRider = false;
    frames(10);
    // The body is not there when the component is added; the frames before this give the ragdoll
    // time to build it.
    ASSERT_NE(ragdoll.body(), nullptr);
    EXPECT_EQ(ragdoll.body()->object().name(), "Hips");
    bike->crash = true;
    // The rider's root stays at the seat, so the two aims differ clearly: from the chase position
    // the seat lies about 18 degrees below level and these hips about 6, far more than the
    // tolerance below allows.
    ragdoll.body()->setPosition({10.0f, 0.3f, 40.0f});  // thrown far ahead of the empty saddle
    frames(2);
    const glm::vec3 toHips = glm::normalize(ragdoll.body()->position() - camera().position());
    EXPECT_GT(glm::dot(camera().forward(), toHips), 0.9999f);
}

TEST_F(BikeCameraTest, WithoutATargetNothingMoves) {
    chase->target.reset();
    camera().setPosition({1.0f, 2.0f, 3.0f});
    bike->speed = 200.0f;
    frames(10);
    EXPECT_EQ(camera().position(), glm::vec3(1.0f, 2.0f, 3.0f));
    // With a target, a speed of 200 would give 80 degrees; staying at 60 shows that the speed is
    // not applied without one.
    EXPECT_FLOAT_EQ(view->fieldOfView, 60.0f);
}

TEST_F(BikeCameraTest, FrozenTimeStopsTheHeadingButNotTheSwitching) {
    frames(10);
    // Frames still run at scale 0 but carry no scaled time. The easing therefore has nothing to
    // advance by, while the key is still read once per frame.
    engine.time().setTimeScale(0.0f);
    const float heading = camera().eulerAngles().y;
    bikeObject->transform().setRotation(math::fromEuler({0.0f, 90.0f, 0.0f}));
    frames(30);
    EXPECT_NEAR(camera().eulerAngles().y, heading, 1e-4f);
    press("c");
    EXPECT_EQ(chase->Switch, 1);
}

// A motorcycle newly followed is met from behind at once, even with time frozen (tap to start).
TEST_F(BikeCameraTest, ANewMotorcycleIsViewedFromBehindAtOnce) {
    struct Case {
        float yaw;
        float timeScale;
    };
    const Case cases[] = {{90.0f, 0.0f}, {-135.0f, 0.0f}, {180.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaw);
        SceneObject& other = engine.createObject("Player");
        other.transform().setPositionAndRotation({-40.0f, 0.0f, 5.0f}, math::fromEuler({0.0f, c.yaw, 0.0f}));
        other.add<RigidBody>().kinematic = true;
        other.add<BikeControl>().setEnabled(false);
        engine.time().setTimeScale(c.timeScale);
        // Each pass points the camera at a newly made motorcycle, since it is the change of target
        // that makes it jump behind instead of easing round.
        chase->target.reset(&other.transform());
        frames(1);
        const glm::vec3 back = other.transform().forward() * -1.0f;
        const glm::vec3 look = other.transform().position() + glm::vec3(0.0f, 1.0f, 0.0f);
        const glm::vec3 toCamera = camera().position() - look;
        // Height is left out of the comparison because the pitched view also stands above the look
        // point; only the horizontal direction has to match.
        EXPECT_GT(glm::dot(glm::normalize(glm::vec2(toCamera.x, toCamera.z)), glm::normalize(glm::vec2(back.x, back.z))),
                  0.999f);
        // The two yaws may differ by a full turn. For -135, a reading of 225 gives 225 + 135 + 360
        // = 720, which wraps to 0.
        EXPECT_NEAR(math::wrapAngle360(camera().eulerAngles().y - c.yaw + 360.0f), 0.0f, 0.01f);
        engine.time().setTimeScale(1.0f);
    }
}

TEST_F(BikeCameraTest, TheRKeyReloadsTheActiveScene) {
    testing::CodeScenes scenes;
    scenes.scenes["Track"] = [](Engine& e) { e.createObject("Ground"); };
    engine.setObjectBuilder(&scenes);
    // Track is second in the list, so it has index 1, which the check after the reload expects.
    engine.setBuildList({"Menu", "Track"});
    std::string error;
    ASSERT_TRUE(engine.loadSceneNow("Track", error)) << error;  // the fixture's objects go
    SceneObject& cam = engine.createObject("Main Camera");
    BikeCamera& again = cam.add<BikeCamera>();
    // The scene's builder makes only Ground. This object is added by hand, so its absence after
    // the key press proves that the scene was rebuilt. The references to it and to the new camera
    // are dead from then on.
    SceneObject& target = engine.createObject("Player");
    target.add<BikeControl>().setEnabled(false);
    again.target.reset(&target.transform());
    frames(1);
    engine.input().scripted().keyDown("r");
    frames(1);
    EXPECT_EQ(engine.activeSceneIndex(), 1);
    EXPECT_EQ(engine.find("Player"), nullptr) << "the scene was built afresh";
    EXPECT_NE(engine.find("Ground"), nullptr);
}

// ---- dashboard and rider commands -------------------------------------------------------------------

class DashboardTest : public BikeCameraTest {
protected:
    DashboardTest() {
        SceneObject& dash = engine.createObject("Dashboard");
        needle = &engine.createObject("Needle", &dash.transform()).add<Image>();
        bar = &engine.createObject("Bar", &dash.transform()).add<Image>();
        speed = &engine.createObject("Speed", &dash.transform()).add<Text>();
        gear = &engine.createObject("Gear", &dash.transform()).add<Text>();
        chase->BikeUI.tachometerNeedle = needle;
        chase->BikeUI.barShiftGUI = bar;
        chase->BikeUI.speedText = speed;
        chase->BikeUI.GearText = gear;
        // Lets the camera take the bike's script and body, which the tests need before they call
        // ShowBikeUI or RestBike directly.
        frames(1);
    }
    Image* needle;
    Image* bar;
    Text* speed;
    Text* gear;
};

TEST_F(DashboardTest, TheGearReadOut) {
    const glm::vec4 green{0, 1, 0, 1}, red{1, 0, 0, 1}, white{1, 1, 1, 1};
    struct Case {
        bool automatic, neutral;
        int gear;
        float speed;
        const char* text;
        glm::vec4 colour;
    };
    // In automatic mode N depends on speed, not on the neutral flag: gear 2 at 0.5 shows N, while
    // gear 1 at 1.5 shows 1 even with the flag set. In manual mode the flag decides and speed does
    // not matter, so gear 0 at rest shows R.
    const Case cases[] = {
        {true, false, 2, 0.5f, "N", white},  {true, false, 0, 20.0f, "R", red},
        {true, false, 3, 40.0f, "3", green}, {true, true, 1, 1.5f, "1", green},
        {false, true, 4, 90.0f, "N", white}, {false, false, 0, 0.0f, "R", red},
        {false, false, 5, 0.0f, "5", green},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.automatic ? "automatic" : "manual") << " gear " << c.gear
                                          << " at " << c.speed);
        bike->bikeSetting.automaticGear = c.automatic;
        bike->NeutralGear = c.neutral;
        bike->currentGear = c.gear;
        bike->speed = c.speed;
        chase->ShowBikeUI();
        EXPECT_EQ(gear->text, c.text);
        EXPECT_EQ(gear->colour, c.colour);
        // gearst keeps the real gear even when the text says N, as with gear 2 in the first case.
        EXPECT_EQ(chase->gearst, c.gear);
    }
}

TEST_F(DashboardTest, SpeedNeedleAndBoostBar) {
    struct Case {
        float rpm, angle, speed;
        const char* speedText;
        float boost;
    };
    // The needle angle is rpm / 20 - 175, held at 90: 3500 gives 0, 5300 gives exactly 90, and
    // 7000 would give 175 but stays at 90. The speed text drops the fraction instead of rounding,
    // so 12.9 reads 12.
    for (const Case& c : {Case{0.0f, -175.0f, 12.9f, "12", 50.0f}, Case{5300.0f, 90.0f, 61.0f, "61", 25.0f},
                          Case{7000.0f, 90.0f, 0.4f, "0", 100.0f}, Case{3500.0f, 0.0f, 250.7f, "250", 0.0f}}) {
        SCOPED_TRACE(c.rpm);
        bike->motorRPM = c.rpm;
        bike->speed = c.speed;
        bike->powerShift = c.boost;
        chase->ShowBikeUI();
        EXPECT_FLOAT_EQ(chase->thisAngle, c.angle);
        EXPECT_EQ(speed->text, c.speedText);
        // The needle turns about Z by the negated angle, so an angle of 90 means a rotation of -90
        // degrees.
        EXPECT_NEAR(math::angleBetween(needle->transform().rotation(), math::angleAxis(-c.angle, {0, 0, 1})), 0.0f, 0.05f);
        EXPECT_FLOAT_EQ(bar->transform().localScale().x, c.boost / 100.0f);
    }
}

TEST_F(DashboardTest, RightingWorksAtMostOnceInTwoSeconds) {
    RigidBody& body = *bikeObject->get<RigidBody>();
    body.kinematic = false;
    // Without gravity, the push from RestBike is what gives the body upward speed, so velocity
    // alone shows whether a righting took place.
    body.useGravity = false;
    body.mass = 200.0f;
    frames(1);
    struct Step {
        float waitBefore;
        bool rights;
    };
    // With the two frames after each call, the second call comes 62 frames after the first, about
    // 1.03 s, and is refused. The third comes 127 frames after it, about 2.12 s, and works. It
    // would fail if the refused call had restarted the wait, since only 65 frames lie between
    // those two.
    for (const Step& s : {Step{0.0f, true}, Step{1.0f, false}, Step{1.05f, true}}) {
        SCOPED_TRACE(s.waitBefore);
        frames(static_cast<int>(std::lround(s.waitBefore / kFrame)));
        body.setVelocity(glm::vec3(0.0f));
        chase->RestBike();
        frames(2);
        EXPECT_EQ(body.velocity().y > 1.0f, s.rights);
    }
    // restTime counts down from 2 seconds; two frames after the last righting it stands near 1.97.
    EXPECT_GT(chase->restTime, 1.9f);

    // With time stopped the cool-down stands still: a righting three seconds later is still refused.
    engine.time().setTimeScale(0.0f);
    frames(180);
    EXPECT_GT(chase->restTime, 1.9f);
    body.setVelocity(glm::vec3(0.0f));
    chase->RestBike();
    // Time must run again before the check, or a push that was wrongly accepted could not show up
    // as velocity.
    engine.time().setTimeScale(1.0f);
    frames(2);
    EXPECT_LT(body.velocity().y, 1.0f);
}

TEST_F(DashboardTest, RightingHopsTheMotorcycleClearOfTheGroundWithoutThrowingItUp) {
    // The push lifts whatever the body weighs about a metre: a light one is not thrown into the sky.
    RigidBody& body = *bikeObject->get<RigidBody>();
    body.kinematic = false;
    body.useGravity = true;
    for (const float mass : {50.0f, 300.0f, 900.0f}) {
        SCOPED_TRACE(mass);
        // The height of a hop depends on the launch speed alone, so an equal rise for 50 and 900
        // means that the push grows with the mass.
        body.mass = mass;
        body.setVelocity(glm::vec3(0.0f));
        frames(1);
        // Clears the cool-down so that each mass gets its righting regardless of how long the
        // previous pass ran.
        chase->restTime = 0.0f;
        // Taken afresh for each mass, because the scene has no ground and the body has fallen
        // during the previous pass.
        const float start = body.position().y;
        chase->RestBike();
        float highest = start;
        for (int i = 0; i < 120; ++i) {
            frames(1);
            highest = std::max(highest, body.position().y);
        }
        EXPECT_GT(highest - start, 0.7f);
        EXPECT_LT(highest - start, 1.3f);
    }
}

TEST_F(DashboardTest, RightingLevelsTheMotorcycleToTheCamerasHeading) {
    RigidBody& body = *bikeObject->get<RigidBody>();
    body.kinematic = false;
    body.useGravity = false;
    camera().setRotation(math::fromEuler({20.0f, 135.0f, 0.0f}));
    chase->target.reset();  // keep the camera where it is pointed
    // Set by hand, since there is no longer a target for the camera to take the body from.
    chase->myRigidbody.reset(&body);
    bikeObject->transform().setRotation(math::fromEuler({10.0f, 30.0f, 80.0f}));
    frames(1);
    chase->RestBike();
    frames(1);
    const glm::vec3 angles = math::toEuler(body.rotation());
    // Only the camera's yaw of 135 is carried over. Its pitch of 20 is not, and the bike's own
    // pitch of 10 and roll of 80 are removed.
    EXPECT_NEAR(angles.y, 135.0f, 0.05f);
    // Wrapping to a half turn either way lets a tiny negative angle that reads as almost 360 still
    // count as near 0.
    EXPECT_NEAR(math::wrapAngle180(angles.x), 0.0f, 0.05f);
    EXPECT_NEAR(math::wrapAngle180(angles.z), 0.0f, 0.05f);
}

// No frame is run between the calls and the checks: each setter writes its field on the bike at
// once.
TEST_F(DashboardTest, TheSettersWriteTheMotorcyclesFieldsAndTheLightsNeedALightBar) {
    chase->BikeAccelForward(0.7f);
    chase->BikeAccelBack(0.2f);
    chase->BikeSteer(-0.5f);
    chase->BikeHandBrake(true);
    chase->BikeShift(true);
    EXPECT_FLOAT_EQ(bike->accelFwd, 0.7f);
    EXPECT_FLOAT_EQ(bike->accelBack, 0.2f);
    EXPECT_FLOAT_EQ(bike->steerAmount, -0.5f);
    EXPECT_TRUE(bike->brake);
    EXPECT_TRUE(bike->shift);
    chase->PoliceLightSwitch();
    EXPECT_EQ(chase->PLValue, 0) << "no light bar on this motorcycle";
}

TEST_F(DashboardTest, TheSettersAreReachableFromWidgetBindings) {
    // As a button binds them with an argument, or passes a slider's value or a toggle's state.
    auto bind = [&](const char* operation, Value argument, Value eventValue = Value::null()) {
        EventBinding b;
        b.target.reset(&chase->object());
        b.operation = operation;
        b.argument = argument;
        EXPECT_TRUE(b.invoke(eventValue)) << operation;
    };
    bind("BikeCamera.BikeAccelForward", Value::fromNumber(1.0));
    bind("BikeCamera.BikeAccelBack", Value::fromNumber(0.25));
    bind("BikeCamera.BikeSteer", Value::null(), Value::fromNumber(-0.75));
    bind("BikeCamera.BikeHandBrake", Value::fromBool(true));
    bind("BikeCamera.BikeShift", Value::null(), Value::fromBool(true));
    EXPECT_FLOAT_EQ(bike->accelFwd, 1.0f);
    EXPECT_FLOAT_EQ(bike->accelBack, 0.25f);
    EXPECT_FLOAT_EQ(bike->steerAmount, -0.75f);
    EXPECT_TRUE(bike->brake);
    EXPECT_TRUE(bike->shift);
    // Shifting back to false shows that the argument itself arrives, not merely that the call
    // switches the field on.
    bind("BikeCamera.BikeShift", Value::fromBool(false));
    EXPECT_FALSE(bike->shift);
}

}  // namespace
}  // namespace rideout
