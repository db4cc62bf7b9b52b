// The computer-ridden motorcycle's frame work (sensing, horn, steering, lean, start-up) on a bare
// controller without a body, and its drivetrain arithmetic.
#include "aibike/BikeController.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "bike/BikeControl.hpp"
#include "content/SceneLoader.hpp"
#include "platform/audio/AudioClip.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/core/Engine.hpp"
#include "traffic/TrafficFixture.hpp"

namespace rideout {
namespace {

using testing::TrafficFixture;

// A controller at the origin facing +Z with the template's sensors: front 1.1 m ahead, sides
// 0.5 m out; its body's audio source is the horn. No rigid body, so `speed` is the test's.
class BikeControllerFrameTest : public TrafficFixture {
protected:
    // The references are filled in after `add` and before `end()`, so they are in place before a
    // test runs its first frame.
    BikeControllerFrameTest() {
        begin();
        bikeObject = &engine.createObject("Bike");
        // Sensors are children of the bike, so these local positions equal world positions as long
        // as the bike stands unrotated at the origin.
        auto sensor = [&](const char* name, const glm::vec3& at) {
            SceneObject& s = engine.createObject(name, &bikeObject->transform());
            s.transform().setLocalPosition(at);
            return &s.transform();
        };
        Transform* front = sensor("HitFront", {0, 0.6f, 1.1f});
        Transform* right = sensor("HitRight", {0.5f, 0.6f, 0});
        Transform* left = sensor("HitLeft", {-0.5f, 0.6f, 0});
        Transform* body = sensor("Body", {0, 0.8f, 0});
        horn = &body->object().add<AudioSource>();
        // A tenth of a second of silence, 4410 samples, about 6 frames long. The clip has run out
        // well before the next honk is due.
        horn->clip = std::make_shared<AudioClip>("horn", 44100, std::vector<float>(44100 / 10, 0.0f));
        bike = &bikeObject->add<BikeController>();
        bike->hitFront.reset(&front->object());
        bike->hitRight.reset(right);
        bike->hitLeft.reset(left);
        bike->carBody.reset(body);
        playerObject = &engine.createObject("Player");
        // 58.9 m ahead of `hitFront`, out of the sensors' reach, so a test that doesn't move the
        // player gets no braking or horn from it.
        playerObject->transform().setPosition({0, 0, 60});
        end();
    }
    /// Frames with `speed` held (nothing measures it without a body).
    void ride(float kmh, int n) {
        // `speed` is written again before every frame, so whatever a frame does to it can't carry
        // over into the next.
        for (int i = 0; i < n; ++i) {
            bike->speed = kmh;
            frames(1);
        }
    }

    SceneObject* bikeObject = nullptr;
    SceneObject* playerObject = nullptr;
    BikeController* bike = nullptr;
    AudioSource* horn = nullptr;
};

TEST_F(BikeControllerFrameTest, TheLeanGrowsWithSpeedUpToAHundred) {
    struct Case {
        float kmh;
        float lean;  ///< degrees with steer 1 and the default settings
    };
    // The lean is -45 degrees times steer times speed over 100, with that share held at 1: 50 km/h
    // gives -22.5, and 160 gives the same -45 as 100. `steer2` is expected at -30 even at
    // standstill, so speed affects the lean alone.
    const Case cases[] = {{0, 0}, {50, -22.5f}, {100, -45}, {160, -45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kmh);
        bike->steer = 1.0f;  // no next_point: the follower leaves it
        // 240 frames are 4 s, time for both angles to settle. The same bike goes through all the
        // cases, so each starts from the previous one's lean.
        ride(c.kmh, 240);
        EXPECT_NEAR(bike->steer2, -30.0f, 0.01f);
        EXPECT_NEAR(bike->MotorRotation, c.lean, 0.05f);
    }
}

TEST_F(BikeControllerFrameTest, ANodeStraightBehindSaturatesTheSteering) {
    SceneObject& behind = engine.createObject("Behind");
    // The node is 10 m back and 0.3 m aside, about 178 degrees off the heading, so the angle is
    // held at 65. The small offset decides the sign. Steer is that angle over 60, about 1.083, so
    // it may exceed 1.
    for (float side : {0.3f, -0.3f}) {
        SCOPED_TRACE(side);
        behind.transform().setPosition({side, 0, -10});
        bike->next_point.reset(&behind);
        frames(1);
        EXPECT_FLOAT_EQ(bike->targetAngle, side > 0 ? 65.0f : -65.0f);
        EXPECT_FLOAT_EQ(bike->steer, (side > 0 ? 65.0f : -65.0f) / 60.0f);
    }
}

TEST_F(BikeControllerFrameTest, ThePlayerInFrontStopsItAndBesideItOnlyInATurn) {
    struct Case {
        glm::vec3 at;
        float steer;
        bool brakes;
    };
    // The cases bracket the two reaches: the front one lies between 1.8 and 2.1 m, the side one
    // between 1.2 and 1.6 m. All points share the sensors' height of 0.6, which leaves height out
    // of the distances. A player at x 1.7 is also about 2.02 m from `hitFront`, and riding
    // straight must not brake for it.
    const Case cases[] = {
        {{0, 0.6f, 2.9f}, 0.0f, true},     // 1.8 m ahead of hitFront
        {{0, 0.6f, 3.2f}, 0.0f, false},    // 2.1 m
        {{1.7f, 0.6f, 0}, 0.0f, false},    // 1.2 m right of hitRight, riding straight
        {{1.7f, 0.6f, 0}, 0.5f, true},     // the same in a turn
        {{-1.7f, 0.6f, 0}, -0.5f, true},   // left, turning
        {{-2.1f, 0.6f, 0}, -0.5f, false},  // 1.6 m from hitLeft
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.at.x << ", " << c.at.z << " steer " << c.steer);
        playerObject->transform().setPosition(c.at);
        // With no `next_point` the follower leaves this value alone, so the frame sees the turn
        // set here.
        bike->steer = c.steer;
        frames(1);
        EXPECT_EQ(bike->brake, c.brakes);
    }
}

TEST_F(BikeControllerFrameTest, HeldUpTheHornSoundsAfterFourSecondsThenEveryFour) {
    // 0.9 m ahead of `hitFront`, so the bike is held up from the first frame on.
    playerObject->transform().setPosition({0, 0.6f, 2.0f});
    std::vector<int> honks;
    // Nine seconds hold the honks expected near frames 241 and 481. A third would fall near 721,
    // past the end.
    for (int frame = 1; frame <= 60 * 9; ++frame) {
        frames(1);
        // The clip plays over several frames, so a playing horn counts as a new honk only when
        // more than 30 frames have passed since the last one counted.
        if (horn->isPlaying() && (honks.empty() || frame - honks.back() > 30)) honks.push_back(frame);
    }
    ASSERT_EQ(honks.size(), 2u);
    EXPECT_NEAR(honks[0], 241, 1) << "first just past 4 s";
    EXPECT_NEAR(honks[1] - honks[0], 240, 1) << "then every 4 s";

    // A frame free of the player starts the count again.
    frames(60 * 3);
    playerObject->transform().setPosition({0, 0, 60});
    frames(1);
    EXPECT_EQ(bike->hurnTime, 0.0f);
}

TEST_F(BikeControllerFrameTest, ParkedItBrakesAndNeverSteers) {
    SceneObject& aside = engine.createObject("Aside");
    aside.transform().setPosition({10, 0, 10});
    // Steering towards the node at 45 degrees would give 45 / 60 = 0.75, so a zero steer shows
    // that the mode holds it back. The player is 60 m off, so the brake doesn't come from the
    // sensors either.
    bike->carMode = BikeController::CarMode::Empty;
    bike->next_point.reset(&aside);
    frames(3);
    EXPECT_TRUE(bike->brake);
    EXPECT_EQ(bike->steer, 0.0f);
    EXPECT_EQ(bike->steer2, 0.0f);
}

TEST(BikeControllerStartTest, TheStartDirectionSetsTheWayAndTheSideOffset) {
    struct Case {
        int randomStart;
        WayMove way;
        float low, high;  ///< range of sideLength
    };
    // 0 and 2 both ride on the right and differ only in the offset: around the middle of the way
    // or 4.5 to 5 out. The offset is checked as a range, except for 5, where it must be exactly 0.
    const Case cases[] = {{0, WayMove::Right, -0.5f, 0.5f},
                          {1, WayMove::Left, 4.5f, 5.0f},
                          {2, WayMove::Right, 4.5f, 5.0f},
                          {5, WayMove::Center, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.randomStart);
        Engine engine;
        engine.createObject("AIContoller").add<AIContoller>();
        BikeController& bike = engine.createObject("Bike").add<BikeController>();
        // Set before the first frame, because the direction is chosen during start-up, which that
        // frame runs. Each case has its own engine so that start-up happens afresh.
        bike.randomStart = c.randomStart;
        engine.frame(1.0f / 60);
        EXPECT_EQ(bike.wayMove, c.way);
        EXPECT_GE(bike.sideLength, c.low);
        EXPECT_LE(bike.sideLength, c.high);
        EXPECT_EQ(bike.minSideLength, 4.5f) << "from the registry";
    }
}

// ---- drivetrain -------------------------------------------------------------------------------

TEST(BikeControllerDrivetrainTest, EngineSpeedSettlesOnTheWheelsAndTheLimiterDropsIt) {
    Engine engine;
    BikeController& bike = engine.createObject("Bike").add<BikeController>();
    struct Case {
        int gear;
        float motor, wheel, next;
    };
    // The next speed is 0.95 of the motor's plus 0.05 of the size of wheel speed times gear ratio.
    // Third case: 5130 + 9000 / 20 = 5580, over the limit, so 5200. Last case: 5225 + 275 = 5500,
    // which is not over it.
    const Case cases[] = {
        {1, 0, 220, 99},             // toward 220 × 9 by a twentieth
        {0, 0, -22, 11},             // reverse: the size of the wheel speed times the ratio
        {1, 5400, 1000, 5200},       // past 5500: dropped to 5200
        {5, 5500, 2200, 5500},       // 5500 itself stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "gear " << c.gear << " from " << c.motor);
        bike.currentGear = c.gear;
        bike.motorRPM = c.motor;
        EXPECT_NEAR(bike.nextMotorRPM(c.wheel), c.next, 0.01f);
    }
    float rpm = 0.0f;
    bike.currentGear = 1;
    // Each step leaves 0.95 of the gap to 220 × 9 = 1980, so after 400 steps practically nothing
    // of it remains.
    for (int i = 0; i < 400; ++i) {
        bike.motorRPM = rpm;
        rpm = bike.nextMotorRPM(220.0f);
    }
    EXPECT_NEAR(rpm, 1980.0f, 1.0f);
}

TEST(BikeControllerDrivetrainTest, EfficiencyBandsAndEnginePitch) {
    Engine engine;
    BikeController& bike = engine.createObject("Bike").add<BikeController>();
    struct Band {
        float rpm;
        int band;
        float efficiency;
    };
    // A band is 250 rpm wide: 2249 / 250 is 8.996, so band 8. The index is held between 0 and 21,
    // which keeps 5500 (22 by division) and negative speeds inside the table.
    const Band bands[] = {{0, 0, 0.6f}, {1750, 7, 1.0f}, {2249, 8, 1.0f}, {4000, 16, 0.36f},
                          {5250, 21, 0.05f}, {5500, 21, 0.05f}, {-300, 0, 0.6f}};
    for (const Band& b : bands) {
        SCOPED_TRACE(b.rpm);
        const int band = bike.efficiencyBand(b.rpm);
        EXPECT_EQ(band, b.band);
        EXPECT_FLOAT_EQ(bike.efficiencyTable[static_cast<std::size_t>(band)], b.efficiency);
    }
    struct Pitch {
        float rpm, pitch;
    };
    // The pitch is 1 up to 700 rpm and then rises by 1 for each 3300 rpm: 4000 gives 1 + 3300 /
    // 3300 = 2.
    for (const Pitch& p : {Pitch{0, 1}, Pitch{700, 1}, Pitch{4000, 2}, Pitch{5500, 1 + 4800.0f / 3300}}) {
        bike.motorRPM = p.rpm;
        EXPECT_FLOAT_EQ(bike.enginePitch(), p.pitch) << p.rpm;
    }
}

TEST(BikeControllerDrivetrainTest, AnUpshiftLocksChangesForASecondADownshiftForATenth) {
    Engine engine;
    BikeController& bike = engine.createObject("Bike").add<BikeController>();
    // Runs the engine up to an absolute time, not for a duration. The small tolerance keeps
    // rounding in the summed 0.01 s steps from adding an extra frame.
    auto at = [&](float seconds) {
        while (engine.time().sinceLoad() < seconds - 1e-6) engine.frame(0.01f);
    };
    bike.ShiftUp();
    EXPECT_EQ(bike.currentGear, 2);
    at(0.5f);
    bike.ShiftUp();
    bike.ShiftDown();
    EXPECT_EQ(bike.currentGear, 2) << "locked for 1 s after an upshift";
    // The upshift at 0 s locks until 1 s. The downshift here locks until about 1.11 s, so the try
    // at 1.06 is refused and the one at 1.12 goes through.
    at(1.01f);
    bike.ShiftDown();
    EXPECT_EQ(bike.currentGear, 1);
    at(1.06f);
    bike.ShiftDown();
    EXPECT_EQ(bike.currentGear, 1) << "locked for 0.1 s after a downshift";
    at(1.12f);
    bike.ShiftDown();
    EXPECT_EQ(bike.currentGear, 0) << "reverse";
    // The last lock ended near 1.22 s, so it is the lowest gear that stops this shift, not the
    // lock.
    at(1.3f);
    bike.ShiftDown();
    EXPECT_EQ(bike.currentGear, 0) << "nothing below reverse";
    bike.currentGear = 5;
    at(3.0f);
    bike.ShiftUp();
    EXPECT_EQ(bike.currentGear, 5) << "nothing above fifth";
}

// A computer rider's wheels make the same ground sound as the player's on each ground kind (the lawn,
// the dirt path's crunch, the sandpit, the quay's wet edge).
TEST(ShippedComputerMotorcycles, EachGroundKindSoundsAsUnderThePlayer) {
    SceneLoader loader(RIDEOUT_CONTENT_ROOT);
    Engine engine;
    engine.setObjectBuilder(&loader);
    // A ground kind without a clip becomes "none", so two kinds that are both silent compare as
    // equal.
    const auto clipName = [](const std::shared_ptr<AudioClip>& clip) { return clip ? clip->name() : std::string("none"); };
    SceneObject* player = engine.instantiate("Motorbike0", {0.0f, 100.0f, 0.0f}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(player, nullptr);
    std::map<std::string, std::string> expected;
    for (const auto& kind : player->get<BikeControl>()->bikeSetting.hitGround) expected[kind.tag] = clipName(kind.groundSound);
    // Guards the comparison below: two empty maps would be equal and prove nothing.
    ASSERT_EQ(expected.count("dirt"), 1u);
    for (const char* name : {"AIRoadBike", "AIScooter"}) {
        SCOPED_TRACE(name);
        SceneObject* bike = engine.instantiate(name, {20.0f, 100.0f, 0.0f}, glm::quat(1, 0, 0, 0));
        ASSERT_NE(bike, nullptr);
        std::map<std::string, std::string> sounds;
        // Keyed by tag, so the order of the lists doesn't matter, while a tag missing or extra on
        // either side fails the comparison.
        for (const auto& kind : bike->get<BikeController>()->bikeSetting.hitGround) sounds[kind.tag] = clipName(kind.groundSound);
        EXPECT_EQ(sounds, expected);
    }
}

}  // namespace
}  // namespace rideout
