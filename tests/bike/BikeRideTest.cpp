// Scripted rides on the TestTrack scene, headless, through the touch controls' operations: full
// throttle on every motorcycle, a full-lock turn, a hand-brake slide, the ramp, the slope, and the
// same ride twice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "app/Program.hpp"
#include "bike/BikeControl.hpp"
#include "bike/CanvasController.hpp"
#include "effects/Skidmarks.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/render/Mesh.hpp"
#include "platform/core/Log.hpp"
#include "platform/math/Euler.hpp"
#include "platform/math/Smoothing.hpp"
#include "platform/physics/CapsuleCollider.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/WheelCollider.hpp"
#include "support/TempDir.hpp"
#include "traffic/CarController.hpp"

namespace rideout::testing {
namespace {

// Each ride boots its own headless Program through TrackRide, works the CanvasController as a
// player would, and reads the motorcycle's BikeControl and RigidBody as frames go by. The ride
// advances only while a test runs frames, counted as 60 to the second, and a control stays held
// until its Off call. What matters during a ride is gathered in a callback after each frame, and
// the rest is read at the end. The last test hashes the final state to compare two identical
// rides.
constexpr float kG = 9.81f;

class TrackRide {
public:
    // Reports problems with ADD_FAILURE because the fatal ASSERT macros cannot be used in a
    // constructor. It therefore returns normally even when setup failed, and without a player
    // object the component pointers stay null.
    explicit TrackRide(int car, std::uint64_t seed = 7) {
        Log::setQuiet(true);
        Program::Settings s;
        s.headless = true;
        s.dataDir = data.str();
        s.seed = seed;
        program = std::make_unique<Program>(s);
        std::string error;
        if (!program->boot(error)) ADD_FAILURE() << "boot: " << error;
        // The choice of motorcycle has to be stored before the scene loads, since the load is
        // followed straight away by the search for the placed player.
        engine().prefs().setInt("Car", car);
        if (!program->loadScene("TestTrack", error)) ADD_FAILURE() << "TestTrack: " << error;
        program->runFrames(1);
        SceneObject* player = engine().findWithTag("Player");
        if (!player) {
            ADD_FAILURE() << "no motorcycle was placed";
            return;
        }
        bike = player->get<BikeControl>();
        body = player->get<RigidBody>();
        controls = engine().find("CanvasCotroller")->get<CanvasController>();
        marks = engine().findComponent<Skidmarks>();
    }
    // The quiet switch belongs to Log as a whole, not to this ride, so it has to be put back here.
    ~TrackRide() { Log::setQuiet(false); }

    Engine& engine() { return program->engine(); }
    double now() { return engine().time().sinceLoad(); }
    // Rounds to whole frames, so 0.3 s is 18 frames even if the float product falls just short of
    // 18.
    void seconds(float s) { program->runFrames(std::lround(s * 60.0f)); }
    /// Runs frames for `s` seconds, calling `each` after every frame.
    template <typename Each>
    void seconds(float s, Each each) {
        // The callback runs after its frame and so sees that frame's result; 3 s means 180 calls.
        for (long i = 0, n = std::lround(s * 60.0f); i < n; ++i) {
            program->frame();
            each();
        }
    }
    bool grounded(int wheel) const { return bike->wheels[static_cast<std::size_t>(wheel)].collider->isGrounded(); }
    bool bothGrounded() const { return grounded(0) && grounded(1); }
    // Not the opposite of bothGrounded: with one wheel up, both functions return false.
    bool bothAirborne() const { return !grounded(0) && !grounded(1); }
    /// Puts the motorcycle at rest at a pose (writing a dynamic body's transform moves it at once).
    void place(glm::vec3 at, float pitch, float yaw) {
        body->transform().setPositionAndRotation(at, math::fromEuler({pitch, yaw, 0.0f}));
        // Moving the transform does not stop the body, so both velocities are cleared or the old
        // motion would carry on from the new pose.
        body->setVelocity(glm::vec3(0.0f));
        body->setAngularVelocity(glm::vec3(0.0f));
    }
    // The signed range lets tests compare sizes with fabs: a nose-up pitch reads as -10 rather
    // than 350.
    float pitch() const { return math::wrapAngle180(math::toEuler(body->rotation()).x); }
    float roll() const { return math::wrapAngle180(math::toEuler(body->rotation()).z); }
    /// Full throttle until the shown speed reaches `shown`.
    void speedUpTo(float shown, float limitSeconds = 30.0f) {
        // The throttle is still on when this returns, so the caller keeps accelerating until it
        // calls MoveForwardOff.
        controls->MoveForwardOn();
        // Gives up after the time limit without failing, so whether the speed was reached is for
        // the caller to check.
        for (long i = 0; i < std::lround(limitSeconds * 60.0f) && bike->speed < shown; ++i) program->frame();
    }

    // Declared before program because members are destroyed in reverse order: the Program goes
    // first, while its data directory still exists.
    TempDir data;
    std::unique_ptr<Program> program;
    // These four pointers are borrowed from the loaded scene and must not be used after program is
    // gone.
    BikeControl* bike = nullptr;
    RigidBody* body = nullptr;
    CanvasController* controls = nullptr;
    Skidmarks* marks = nullptr;
};

TEST(BikeRide, FullThrottleFromStandstillOnEveryMotorcycle) {
    float atThirty[4] = {};
    for (int car = 0; car < 4; ++car) {
        SCOPED_TRACE("Motorbike" + std::to_string(car));
        TrackRide ride(car);
        ASSERT_NE(ride.bike, nullptr);
        ride.controls->MoveForwardOn();
        int frame = 0, firstGearFrame = -1;
        int lastGear = ride.bike->currentGear;
        // Starting ten seconds in the past keeps the first shift from counting as too quick: at
        // 0.05 s its gap is 10.05.
        double lastShift = -10.0, closest = 100.0;
        float shown[3] = {};
        ride.seconds(30.0f, [&] {
            ++frame;
            if (firstGearFrame < 0 && ride.bike->currentGear == 1) firstGearFrame = frame;
            if (ride.bike->currentGear != lastGear) {
                closest = std::min(closest, ride.now() - lastShift);
                lastShift = ride.now();
                lastGear = ride.bike->currentGear;
            }
            // Frames 600, 1200 and 1800 fill entries 0, 1 and 2. The 30 s ride is exactly 1800
            // frames, so a longer one would write past the array.
            if (frame % 600 == 0) shown[frame / 600 - 1] = ride.bike->speed;
        });
        EXPECT_GE(firstGearFrame, 1);
        EXPECT_LE(firstGearFrame, 3) << "first gear goes in at once";
        EXPECT_GE(ride.bike->currentGear, 4);
        // A shift is noticed only at the end of a frame, about 0.017 s apart, so a true one-second
        // gap can measure slightly less.
        EXPECT_GE(closest, 1.0 - 0.04) << "one shift a second at most";
        EXPECT_TRUE(ride.bothGrounded());
        EXPECT_LT(std::fabs(ride.roll()), 1.0f);
        atThirty[car] = shown[2];
        std::printf("Motorbike%d: %.1f / %.1f / %.1f shown km/h at 10 / 20 / 30 s, gear %d\n", car, shown[0],
                    shown[1], shown[2], ride.bike->currentGear);
        if (car == 3) {
            // Stock tuning: the wheel model's yardstick ride.
            const float yardstick[3] = {94.0f, 118.0f, 124.0f};
            // Within 15 percent either way: the first figure, 94, accepts about 80 to 108.
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(shown[i], yardstick[i], 0.15f * yardstick[i]) << (i + 1) * 10 << " s";
        }
    }
    // Compared after the loop because each motorcycle is measured against the one before it.
    for (int car = 1; car < 4; ++car) EXPECT_GT(atThirty[car], atThirty[car - 1]) << "Motorbike" << car;
}

TEST(BikeRide, FullLockAtSixtyTurnsHardWithoutSpinningOrLifting) {
    TrackRide ride(3);
    ride.speedUpTo(60.0f);
    ASSERT_GE(ride.bike->speed, 60.0f);
    ride.controls->MoveRightOn();
    glm::vec3 lastV = ride.body->velocity();
    double lateral = 0.0, worstDrift = 0.0, driftAfterOne = 0.0;
    int frames = 0;
    bool leftGround = false;
    ride.seconds(3.0f, [&] {
        const glm::vec3 v = ride.body->velocity();
        const glm::vec3 flatV(v.x, 0.0f, v.z), flatLast(lastV.x, 0.0f, lastV.z);
        // Below 1 m/s the direction of travel means little and normalising nears a division by
        // zero, so such frames add nothing.
        if (glm::length(flatV) > 1.0f && glm::length(flatLast) > 1.0f) {
            // For unit vectors the cross product's Y part is the sine of the angle turned in this
            // frame. The clamp keeps rounding from pushing it past 1, where asin gives NaN.
            const float turn = std::asin(std::clamp(glm::cross(glm::normalize(flatLast), glm::normalize(flatV)).y, -1.0f, 1.0f));
            // Sideways acceleration is turning rate times speed: 0.006 rad in a frame at 20 m/s is
            // 0.36 rad/s, or 7.2 m/s², about 0.73 g.
            lateral += std::fabs(turn) * 60.0f * glm::length(flatV);
            const glm::vec3 f = ride.body->transform().forward();
            // Drift is the angle between where the bike points and where it travels, both
            // flattened to the ground.
            const float drift = glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(glm::vec3(f.x, 0, f.z)),
                                                                          glm::normalize(flatV)), -1.0f, 1.0f)));
            worstDrift = std::max(worstDrift, static_cast<double>(drift));
        }
        if (!ride.bothGrounded()) leftGround = true;
        lastV = v;
        // Frame 120 is two seconds into the three. As worstDrift can only grow, the later
        // difference is what the last second added.
        if (++frames == 120) driftAfterOne = worstDrift;
    });
    const double g = lateral / frames / kG;
    std::printf("full lock from 60: %.2f g lateral, worst drift %.1f degrees, ends at %.1f km/h\n", g, worstDrift,
                ride.bike->speed);
    EXPECT_GE(g, 0.5);
    EXPECT_LE(g, 1.2);
    // A held slide, not a spin: the tail steps out and stays there.
    EXPECT_LT(worstDrift, 45.0);
    EXPECT_LT(worstDrift - driftAfterOne, 10.0) << "the drift has settled in the last second";
    EXPECT_FALSE(leftGround);
    EXPECT_LT(std::fabs(ride.roll()), 1.0f) << "the physical body stays upright; only the visual body leans";
    EXPECT_LT(ride.bike->MotorRotation, -5.0f) << "the visual body leans into a right turn";
}

TEST(BikeRide, AHandBrakeSlideLeavesMarksThatStopWithTheSlide) {
    TrackRide ride(3);
    ASSERT_NE(ride.marks, nullptr);
    ride.engine().screen().drawn = true;  // the mesh is built only while something draws
    ride.speedUpTo(70.0f);
    const int before = ride.marks->numMarks;
    ride.controls->HandBrakeOn();
    ride.controls->MoveRightOn();
    int markingFrames = 0, frames = 0;
    int last = ride.marks->numMarks;
    ride.seconds(3.0f, [&] {
        ++frames;
        // The count is compared from frame to frame, so a frame scores once however many sections
        // it adds.
        if (ride.marks->numMarks > last) ++markingFrames;
        last = ride.marks->numMarks;
    });
    const int slid = ride.marks->numMarks - before;
    std::printf("hand-brake slide: %d sections, marking in %d of %d frames, %.1f km/h after\n", slid, markingFrames,
                frames, ride.bike->speed);
    EXPECT_GT(markingFrames, frames / 2) << "the road is marked for most of the slide";
    EXPECT_GT(ride.bike->slip, 1.5f) << "the rear was loosened";
    const Mesh* mesh = ride.marks->mesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_GT(mesh->triangles().size(), 0u);

    // Everything let go: the bike slides to a stop, and once stopped it marks nothing more.
    ride.controls->HandBrakeOff();
    ride.controls->MoveRightOff();
    ride.controls->MoveForwardOff();
    // Waits at most ten seconds; the assertion after it tells a real stop from running out of
    // time.
    for (int i = 0; i < 600 && ride.bike->speed >= 1.0f; ++i) ride.program->frame();
    ASSERT_LT(ride.bike->speed, 1.0f);
    const int stopped = ride.marks->numMarks;
    ride.seconds(2.0f);
    EXPECT_EQ(ride.marks->numMarks, stopped) << "no marks once the slide has stopped";
}

TEST(BikeRide, OverTheRampBothWheelsFlyAndItLandsLevel) {
    TrackRide ride(3);
    ride.place({30.0f, 0.0f, 50.0f}, 0.0f, 0.0f);
    ride.seconds(0.3f);
    ride.controls->MoveForwardOn();
    bool flew = false, landed = false;
    double takeOff = 0.0, touchDown = 0.0;
    float speedAtLip = 0.0f;
    for (long i = 0; i < 40 * 60 && !landed; ++i) {
        ride.program->frame();
        // Requiring z beyond 295 keeps a hop on the way there from being taken for the jump.
        if (!flew && ride.bothAirborne() && ride.body->position().z > 295.0f) {
            flew = true;
            takeOff = ride.now();
            speedAtLip = ride.bike->speed;
        } else if (flew && ride.bothGrounded()) {
            // Landing needs both wheels down, so the time between the first and second wheel
            // touching still counts as air time.
            landed = true;
            touchDown = ride.now();
        }
    }
    ASSERT_TRUE(flew) << "both wheels leave the ground off the lip";
    ASSERT_TRUE(landed);
    ride.seconds(1.0f);
    std::printf("ramp: off the lip at %.1f km/h, %.2f s in the air, pitch %.1f degrees a second after landing\n",
                speedAtLip, touchDown - takeOff, ride.pitch());
    EXPECT_LT(touchDown - takeOff, 3.0);
    EXPECT_LT(std::fabs(ride.pitch()), 10.0f) << "back level after landing";
    EXPECT_TRUE(ride.bothGrounded());
    EXPECT_LT(std::fabs(ride.roll()), 1.0f);
}

TEST(BikeRide, RidingIntoTheWallPlaysTheCrashSound) {
    TrackRide ride(1);
    ride.place({-30.0f, 0.0f, 130.0f}, 0.0f, 0.0f);
    ride.seconds(0.3f);
    AudioSource* crash = ride.bike->bikeSounds.lowCrash.get();
    ASSERT_NE(crash, nullptr);
    EXPECT_FALSE(crash->isPlaying());
    ride.controls->MoveForwardOn();
    bool heard = false;
    // Once heard, the flag stays true, because the sound may have ended before the ride does.
    ride.seconds(8.0f, [&] { heard = heard || crash->isPlaying(); });
    EXPECT_TRUE(heard);
    EXPECT_LT(ride.body->position().z, 160.0f) << "the wall stops the bike";
}

// Head-on into a parked car above the crash speed: the rider comes off and the motorcycle, left to
// itself, goes over (on its side, or over its front wheel) and stays this side of the car's front;
// at the end of the rest it is set upright again. With its centre of mass on the road it would stand
// upright at the bumper through the whole rest.
TEST(BikeRide, HeadOnIntoACarTheMotorcycleGoesOverAndTheRestRightsIt) {
    TrackRide ride(2);
    SceneObject* car = ride.engine().instantiate("Saloon", {0.0f, 0.0f, 90.0f}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(car, nullptr);
    car->get<CarController>()->carMode = CarController::CarMode::Empty;  // parked
    ride.controls->MoveForwardOn();
    float hitSpeed = 0.0f;
    for (int i = 0; i < 20 * 60 && !ride.bike->crash; ++i) {
        // Read before the frame runs, so after the loop it holds the speed just before the impact,
        // not the speed left after it.
        hitSpeed = ride.bike->speed;
        ride.program->frame();
    }
    ASSERT_TRUE(ride.bike->crash) << "no crash at the car";
    EXPECT_GT(hitSpeed, 50.0f);
    ride.controls->MoveForwardOff();
    float mostTilt = 0.0f, farthestPast = -10.0f;
    int crashedFrames = 0;
    int sinceRest = 0;
    // Deliberately bad starting values: if the righted pose is never sampled, the final checks
    // fail instead of passing on zeros.
    float rightedRoll = 180.0f, rightedPitch = 180.0f;
    ride.seconds(6.0f, [&] {
        if (!ride.bike->crash) {
            // The righting turn lands at the next physics step: the pose just after it.
            if (crashedFrames > 0 && ++sinceRest == 2) rightedRoll = ride.roll(), rightedPitch = ride.pitch();
            return;
        }
        ++crashedFrames;
        const float up = glm::dot(ride.body->rotation() * glm::vec3(0, 1, 0), glm::vec3(0, 1, 0));
        // The dot product with world up is the cosine of the tilt, so 0.5 is 60 degrees. The
        // largest tilt is kept because the bike is upright again by the end.
        mostTilt = std::max(mostTilt, glm::degrees(std::acos(std::clamp(up, -1.0f, 1.0f))));
        // Negative while the motorcycle is short of a point 2.25 m along Z from the car's origin.
        // The car's position is read afresh in case it was pushed.
        farthestPast = std::max(farthestPast, ride.body->position().z - (car->transform().position().z + 2.25f));
    });
    std::printf("head-on at %.0f km/h: tilted %.0f degrees at most\n", hitSpeed, mostTilt);
    EXPECT_GT(mostTilt, 60.0f) << "the riderless motorcycle stays standing";
    EXPECT_LT(farthestPast, 0.0f) << "beyond the car's front";
    // At least 240 of the 360 frames must be crashed, while the next check wants the crash over
    // within them.
    EXPECT_GE(crashedFrames, 4 * 60);
    ASSERT_FALSE(ride.bike->crash) << "the rest is over";
    EXPECT_LT(std::fabs(rightedRoll), 2.0f);
    EXPECT_LT(std::fabs(rightedPitch), 5.0f);
}

// A thrown rider's forearm (a thin light capsule) lying on the street rests on it anywhere along
// the track, not only near the middle of the street's collider.
TEST(BikeRide, TheStreetHoldsWhatLiesOnItAllAlongTheTrack) {
    TrackRide ride(0);
    std::vector<std::pair<float, RigidBody*>> arms;
    for (float z : {-80.0f, 40.0f, 160.0f, 700.0f, 1250.0f, 1300.0f, 1480.0f}) {
        SceneObject& o = ride.engine().createObject("Forearm");
        // The quarter turn about Z lays the capsule across the street, starting 0.3 m up so that
        // it has to fall and be caught.
        o.transform().setPositionAndRotation({-5.0f, 0.3f, z}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
        RigidBody& body = o.add<RigidBody>();
        body.mass = 1.5f;
        CapsuleCollider& c = o.add<CapsuleCollider>();
        // A capsule lying flat has its centre one radius above the surface, so this is also the
        // height expected after three seconds.
        c.setRadius(0.045f);
        c.setHeight(0.48f);
        arms.emplace_back(z, &body);
    }
    ride.program->runFrames(180);
    for (const auto& [z, body] : arms)
        EXPECT_NEAR(body->position().y, 0.045f, 0.01f) << "at z " << z;
}

TEST(BikeRide, TheHandBrakeHoldsOnTheSlope) {
    TrackRide ride(3);
    const float tilt = glm::radians(10.0f);
    const float along = 12.0f;  // metres up the slope from where it leaves the field
    // Twelve metres along a 10 degree slope is about 2.08 up and 11.82 forward; 0.02 more lifts it
    // clear of the surface. The pitch of -10 points the nose up the slope.
    ride.place({110.0f, along * std::sin(tilt) + 0.02f, 100.0f + along * std::cos(tilt)}, -10.0f, 0.0f);
    ride.seconds(0.5f);  // settles on its wheels, coasting
    ride.controls->HandBrakeOn();
    // Half a second for the brake to take hold, so that settling is not counted as creeping.
    ride.seconds(0.5f);
    const glm::vec3 start = ride.body->position();
    ride.seconds(10.0f);
    const float moved = glm::distance(ride.body->position(), start);
    std::printf("slope: moved %.1f mm in 10 s with the hand brake\n", moved * 1000.0f);
    EXPECT_LT(moved, 0.05f);
    EXPECT_TRUE(ride.bothGrounded());
}

// Folds the raw bytes of pose, velocities, gear and engine speed into one number. A difference in
// the last bit of a float counts, so this asks for identical results, not close ones.
std::uint64_t stateHash(const TrackRide& ride) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        // Multiplying after each byte makes the order matter, so swapped values give a different
        // hash.
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    const glm::vec3 p = ride.body->position(), v = ride.body->velocity(), w = ride.body->angularVelocity();
    const glm::quat q = ride.body->rotation();
    mix(&p, sizeof p);
    mix(&q, sizeof q);
    mix(&v, sizeof v);
    mix(&w, sizeof w);
    mix(&ride.bike->currentGear, sizeof(int));
    mix(&ride.bike->motorRPM, sizeof(float));
    return h;
}

// Rides a fixed 20 s script with a fixed seed in a new Program, so nothing carries over between
// calls. It takes in a turn, nitro, a hand-brake slide, coasting and the back control, so that a
// divergence in any of them can reach the hash.
std::uint64_t scriptedRide() {
    TrackRide ride(2, 99);
    CanvasController& c = *ride.controls;
    c.MoveForwardOn();
    ride.seconds(8.0f);
    c.MoveLeftOn();
    ride.seconds(2.0f);
    c.MoveLeftOff();
    c.NitroOn();
    ride.seconds(3.0f);
    c.NitroOff();
    c.HandBrakeOn();
    c.MoveRightOn();
    ride.seconds(1.5f);
    c.HandBrakeOff();
    c.MoveRightOff();
    c.MoveForwardOff();
    ride.seconds(2.5f);
    c.MoveBackOn();
    ride.seconds(3.0f);
    return stateHash(ride);
}

TEST(BikeRide, TheSameRideTwiceEndsInTheSameState) {
    const std::uint64_t first = scriptedRide();
    const std::uint64_t second = scriptedRide();
    std::printf("scripted ride: state hash %016llx\n", static_cast<unsigned long long>(first));
    // The runs are compared with each other and not with a stored value, so retuning the
    // motorcycle changes the printed hash without failing the test.
    EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace rideout::testing
