#include "app/DemoTally.hpp"

#include <gtest/gtest.h>

namespace rideout {
namespace {

using Sample = DemoTally::Sample;

Sample at(float x, float velocity) {
    Sample s;
    s.position = {x, 0.0f, 0.0f};
    s.velocity = velocity;
    return s;
}

TEST(DemoTallyTest, TripIsWhatWasRiddenNotTheJumps) {
    DemoTally t;
    // 10 m/s for 60 frames of 1/60 s: a physics step of 0.2 m in most frames, none in some.
    float x = 0.0f;
    t.add(at(x, 10.0f));
    for (int f = 0; f < 60; ++f) {
        if (f % 6 != 5) x += 0.2f;
        t.add(at(x, 10.0f));
    }
    const double ridden = t.trip();
    EXPECT_NEAR(ridden, 50 * 0.2, 1e-4);

    // A respawn across the map, standing still.
    t.add(at(x + 500.0f, 0.0f));
    EXPECT_NEAR(t.trip(), ridden, 1e-4);
    EXPECT_EQ(t.respawns(), 1);

    // A repair asked for: the 1.6 m lift that follows is not ridden and not a respawn.
    Sample lifted = at(x + 500.0f, 0.0f);
    lifted.position.y = 1.6f;
    lifted.repairs = 1;
    t.add(lifted);
    EXPECT_NEAR(t.trip(), ridden, 1e-4);
    EXPECT_EQ(t.repairJumps(), 1);
    EXPECT_EQ(t.respawns(), 1);

    // A hard hit: the speed drops at once, the place does not jump. Still ridden.
    DemoTally u;
    u.add(at(0.0f, 45.0f));
    u.add(at(2.0f, 1.0f));
    EXPECT_NEAR(u.trip(), 2.0, 1e-4);
    EXPECT_EQ(u.respawns(), 0);
}

TEST(DemoTallyTest, TopSpeedGearsAndCrashes) {
    DemoTally t;
    EXPECT_EQ(t.gearsUsed(), "none");
    struct Step {
        float shown;
        int gear;
        bool reversing, crash;
    };
    for (const Step& s : std::vector<Step>{{0, 0, false, false},   // neutral at rest: no gear used
                                           {20, 1, false, false},
                                           {60, 3, false, true},
                                           {10, 3, false, true},   // still down: one crash
                                           {12, 0, true, false},
                                           {5, 0, false, true}}) {
        Sample x = at(0.0f, 0.0f);
        x.shownSpeed = s.shown;
        x.gear = s.gear;
        x.reversing = s.reversing;
        x.crash = s.crash;
        t.add(x);
    }
    EXPECT_FLOAT_EQ(t.topSpeed(), 60.0f);
    EXPECT_EQ(t.gearsUsed(), "R 1 3");
    EXPECT_EQ(t.crashes(), 2);
}

TEST(DemoTallyTest, VehiclesThatCameAndWent) {
    DemoTally t;
    t.vehicles({});
    t.vehicles({1, 2});
    t.vehicles({2, 3});
    t.vehicles({2, 3});
    t.vehicles({});
    EXPECT_EQ(t.vehiclesSpawned(), 3);
    EXPECT_EQ(t.vehiclesRemoved(), 3);
    EXPECT_EQ(t.mostVehiclesAlive(), 2);
}

}  // namespace
}  // namespace rideout
