// The motorcycle's drivetrain on stand-in wheels: gearboxes with their delays and sounds, reverse,
// engine speed, the limiter, the efficiency table, drive torque with its speed limits and the
// power shift.
#include <gtest/gtest.h>

#include <optional>

#include "BikeRig.hpp"

namespace rideout::testing {
namespace {

/// A stretch of riding: the same inputs, speed and rear-wheel spin for `steps` physics steps.
struct Ride {
    // One step is 0.02 s, so 50 steps make a second; the step counts in the cases below are chosen
    // against the gearbox's 1 s and 0.1 s delays.
    int steps = 1;
    float speed = 0.0f;    ///< shown km/h
    float rearRpm = 0.0f;
    Pedal pedal = Pedal::None;
    bool brake = false;
    bool nitro = false;
    const char* key = nullptr;  ///< pressed in the stretch's first frame
};

// One row of the table. A plain name is a value put on the motorcycle before the ride, and the
// same name with a trailing underscore is what it must read afterwards. Rows use designated
// initializers, which must follow the order of declaration, so a field moved here breaks the rows
// that name it.
struct Case {
    const char* name;
    // starting state
    bool automatic = true;
    int gear = 0;
    // Applied only with the manual gearbox; an automatic row keeps whatever the rig's set-up left.
    bool neutral = false;
    bool backward = false;
    float motorRPM = 0.0f;
    float rearTorque = 0.0f;
    bool activeControl = true;
    bool crash = false;
    // Stretches run in order on one rig, so gear, engine speed and reserve carry over from one to
    // the next.
    std::vector<Ride> ride;
    // expected at the end (unset: not checked)
    std::optional<int> gear_;
    std::optional<bool> neutral_;
    // Starts of the gear sound over the whole ride. This tells a refused shift, which is silent,
    // from one that was made and then undone.
    std::optional<int> gearSounds;
    std::optional<float> accel;
    std::optional<float> motorRPM_;
    // An upper bound, for rows where the engine must stay low but its exact speed is not the
    // point.
    std::optional<float> motorRPMBelow;
    std::optional<int> efficiencyIndex;
    std::optional<float> rearMotor;
    std::optional<float> rearMotorAbove;  ///< drives forward: torque above this
    std::optional<float> rearMotorBelow;  ///< drives backward: torque below this
    std::optional<float> rearBrake;
    std::optional<float> frontBrake;
    std::optional<float> powerShift;
    std::optional<bool> shifmotor;
    std::optional<bool> shifting;
    std::optional<float> curTorque;
    std::optional<bool> nitroPlaying;
    std::optional<float> shiftTime;
};

Ride hold(int steps, float speed, float rpm, Pedal pedal = Pedal::None) { return {steps, speed, rpm, pedal}; }
// The key goes down once per stretch, so two presses need two stretches, and `steps` sets the time
// between them.
Ride press(const char* key, int steps = 1) { return {steps, 0.0f, 0.0f, Pedal::None, false, false, key}; }
// Throttle with the rear wheel fixed at 1000 rpm; with `nitro` false it is the same riding with
// the button released, which lets the reserve refill.
Ride boost(int steps, float speed, bool nitro = true) { return {steps, speed, 1000.0f, Pedal::Forward, false, nitro}; }

TEST(BikeDrivetrain, GearsEngineSpeedTorqueAndPowerShift) {
    std::vector<Case> cases;
    auto add = [&](Case c) { cases.push_back(std::move(c)); };

    // ---- automatic gearbox ----
    add({.name = "standing in gear 0 with throttle takes first at once, with the gear sound",
         .ride = {hold(1, 0.0f, 0.0f, Pedal::Forward)}, .gear_ = 1, .gearSounds = 1, .shiftTime = 0.9f});
    // 125 steps are 2.5 s: the first shift comes at once and the others after 1 s and 2 s, so
    // first becomes fourth with three sounds.
    add({.name = "revving above 4000 past 10 km/h shifts up once a second",
         .gear = 1, .motorRPM = 5000.0f, .ride = {hold(125, 20.0f, 2000.0f, Pedal::Forward)}, .gear_ = 4,
         .gearSounds = 3});
    add({.name = "no upshift with the hand brake held",
         .gear = 2, .motorRPM = 5000.0f, .ride = {{10, 20.0f, 2000.0f, Pedal::Forward, true}}, .gear_ = 2,
         .gearSounds = 0});
    add({.name = "no upshift at 10 km/h or slower",
         .gear = 2, .motorRPM = 5000.0f, .ride = {hold(10, 10.0f, 2000.0f, Pedal::Forward)}, .gear_ = 2});
    // 30 steps are 0.6 s, time enough for more than the three shifts from fourth to first, so a
    // shift beyond first would show.
    add({.name = "below 1500 it shifts down every 0.1 s, to first and no further",
         .gear = 4, .ride = {hold(30, 20.0f, 0.0f)}, .gear_ = 1, .gearSounds = 3});
    // In gear 0 the inputs swap: back input reads as accel +1, and the torque it gives is
    // negative.
    add({.name = "back input standing in first selects reverse and drives backwards",
         .gear = 1, .ride = {hold(1, 0.0f, 0.0f, Pedal::Back)}, .gear_ = 0, .gearSounds = 1, .accel = 1.0f,
         .rearMotorBelow = 0.0f, .rearBrake = 0.0f});
    // The other half of the swap: forward input reads as accel -1, which brakes instead of
    // driving.
    add({.name = "gear 0 rolling back: the forward input brakes both wheels",
         .gear = 0, .backward = true, .ride = {hold(1, 20.0f, -300.0f, Pedal::Forward)}, .gear_ = 0,
         .accel = -1.0f, .rearMotor = 0.0f, .rearBrake = 8000.0f, .frontBrake = 8000.0f});
    // Above the swap's speed range back input reads -1 again, as it would in a forward gear.
    add({.name = "gear 0 at 100 km/h no longer swaps the inputs",
         .gear = 0, .backward = true, .ride = {hold(1, 100.0f, -1000.0f, Pedal::Back)}, .accel = -1.0f});
    add({.name = "gear keys do nothing with the automatic gearbox",
         .gear = 1, .ride = {press("page up", 60)}, .gear_ = 1, .gearSounds = 0});

    // ---- manual gearbox ----
    add({.name = "manual starts from reverse through neutral to fifth, one upshift a second",
         .automatic = false,
         .ride = {press("page up", 55), press("page up", 55), press("page up", 55), press("page up", 55),
                  press("page up", 55), press("page up", 55), press("page up", 55)},
         .gear_ = 5, .neutral_ = false, .gearSounds = 6});
    // The presses are 25 steps, 0.5 s, apart, so only the first counts and neutral becomes first.
    add({.name = "an upshift sooner than a second after the last is refused",
         .automatic = false, .neutral = true, .ride = {press("page up", 25), press("page up", 25)}, .gear_ = 1,
         .neutral_ = false, .gearSounds = 1});
    // Neutral and reverse are both gear 0 and differ only in NeutralGear. Five presses 0.12 s
    // apart make four shifts, and the fifth, already in reverse, makes no sound.
    add({.name = "downshifts 0.1 s apart: third, second, first, neutral, reverse, and reverse stays",
         .automatic = false, .gear = 3,
         .ride = {press("page down", 6), press("page down", 6), press("page down", 6), press("page down", 6),
                  press("page down", 6)},
         .gear_ = 0, .neutral_ = false, .gearSounds = 4, .shiftTime = 0.9f});
    // Three steps are 0.06 s, inside the 0.1 s delay, so third becomes second and stays there.
    add({.name = "a downshift sooner than 0.1 s after the last is refused",
         .automatic = false, .gear = 3, .ride = {press("page down", 3), press("page down", 3)}, .gear_ = 2,
         .gearSounds = 1});
    add({.name = "gear keys do nothing without active control",
         .automatic = false, .neutral = true, .activeControl = false, .ride = {press("page up", 5)}, .gear_ = 0,
         .neutral_ = true, .gearSounds = 0});

    // ---- engine speed ----
    add({.name = "revving in neutral climbs past 5500 and the limiter drops it to 5200, no drive",
         .automatic = false, .neutral = true, .ride = {hold(60, 0.0f, 0.0f, Pedal::Forward)}, .gear_ = 0,
         .rearMotor = 0.0f});
    // Through first gear a rear wheel at 3000 rpm would take the engine past 10000 within 10 steps.
    add({.name = "with the hand brake in first a spinning rear wheel does not rev the engine",
         .gear = 1, .ride = {{10, 20.0f, 3000.0f, Pedal::Forward, true}}, .motorRPMBelow = 3000.0f});
    // Second gear multiplies the wheel's speed by 6, and 700 x 6 = 4200. The 300 steps, 6 s, give
    // the engine time to climb there from 3000.
    add({.name = "the engine settles at the rear wheel's speed through the gear: 700 rpm in second is 4200",
         .gear = 2, .motorRPM = 3000.0f, .ride = {hold(300, 40.0f, 700.0f)}, .motorRPM_ = 4200.0f});
    // Thrown off, the wheel colliders are switched off and keep the spin they had: the engine must
    // not go on reading it, or the needle stands at 3600 beside 0 km/h until the rider is back on.
    add({.name = "after a crash the engine winds down whatever spin the switched-off wheel kept",
         .gear = 2, .motorRPM = 3600.0f, .crash = true, .ride = {hold(300, 1.0f, 600.0f)},
         .motorRPMBelow = 50.0f});
    // First gear multiplies by 9, and 600 x 9 = 5400, so the engine is already at the wheel's
    // speed and the single step leaves it there for the table lookup.
    add({.name = "engine speed 5400 reads the last efficiency entry",
         .gear = 1, .motorRPM = 5400.0f, .ride = {hold(1, 20.0f, 600.0f)}, .motorRPM_ = 5400.0f,
         .efficiencyIndex = 21});
    // The wheel speed is 1999 / 9 for the same reason: the engine must not drift to a neighbouring
    // entry during the step.
    add({.name = "engine speed 1999 reads entry 7, the peak",
         .gear = 1, .motorRPM = 1999.0f, .ride = {hold(1, 20.0f, 1999.0f / 9.0f)}, .efficiencyIndex = 7});

    // ---- drive torque ----
    // At 900 rpm in first (entry 0.75) one step's term is 810 N·m.
    add({.name = "one step of throttle gives the first gear's term",
         .gear = 1, .motorRPM = 900.0f, .ride = {hold(1, 20.0f, 100.0f, Pedal::Forward)},
         .efficiencyIndex = 3, .rearMotor = 810.0f, .rearBrake = 0.0f});
    // The wheel's 100 rpm holds the engine at 900, so the table entry stays 3 throughout and only
    // the build-up changes the torque, from 810 to 8100.
    add({.name = "held, the drive torque builds up over the steps to ten times one step's term",
         .gear = 1, .motorRPM = 900.0f, .ride = {hold(200, 20.0f, 100.0f, Pedal::Forward)},
         .efficiencyIndex = 3, .rearMotor = 8100.0f, .rearBrake = 0.0f});
    // The wheel starts with 500 of torque, so a 0 at the end shows that the step cleared it.
    add({.name = "no drive while the wheel turns faster than the demanded engine speed",
         .gear = 1, .motorRPM = 5400.0f, .rearTorque = 500.0f, .ride = {hold(1, 20.0f, 600.0f, Pedal::Forward)},
         .rearMotor = 0.0f});
    add({.name = "at 220 in a forward gear: no drive and the limiter brake",
         .gear = 5, .motorRPM = 2000.0f, .rearTorque = 3000.0f, .ride = {hold(1, 220.0f, 100.0f, Pedal::Forward)},
         .rearMotor = 0.0f, .rearBrake = 2000.0f});
    // Paired with the row above: 1 km/h less and both the cut in drive and the limiter brake are
    // gone.
    add({.name = "just under 220 it still drives",
         .gear = 5, .motorRPM = 2000.0f, .ride = {hold(1, 219.0f, 100.0f, Pedal::Forward)},
         .rearMotorAbove = 0.0f, .rearBrake = 0.0f});
    add({.name = "at 60 in reverse: no drive and the limiter brake",
         .gear = 0, .backward = true, .ride = {hold(1, 60.0f, -100.0f, Pedal::Back)}, .accel = 1.0f,
         .rearMotor = 0.0f, .rearBrake = 2000.0f});

    // ---- power shift ----
    // It arms in the first step (the reserve starts full), so the first step drains once, not twice.
    add({.name = "the power shift boosts while held, draining 20 a second",
         .automatic = false, .gear = 2, .ride = {boost(200, 100.0f)}, .powerShift = 20.2f, .shifmotor = true,
         .shifting = true, .curTorque = 150.0f, .nitroPlaying = true});
    // Draining 20 a second empties the full 100 in about 5 s; 260 steps are 5.2 s.
    add({.name = "a drained reserve disarms the power shift even while held",
         .automatic = false, .gear = 2, .ride = {boost(260, 100.0f)}, .shifmotor = false, .shifting = false,
         .curTorque = 120.0f});
    // The reserve runs out about nine steps before the first stretch ends and regains 0.2 in each
    // of them, 1.8 in all. The 110 steps without the button add 22, which makes 23.8, past the 20
    // needed to rearm.
    add({.name = "the reserve refills at 10 a second and rearms past 20",
         .automatic = false, .gear = 2, .ride = {boost(260, 100.0f), boost(110, 100.0f, false)},
         .powerShift = 23.8f, .shifmotor = true, .shifting = false, .curTorque = 120.0f});
    add({.name = "no power shift in first gear",
         .automatic = false, .gear = 1, .ride = {boost(10, 100.0f)}, .powerShift = 100.0f, .shifting = false,
         .curTorque = 120.0f, .nitroPlaying = false});
    add({.name = "no power shift at 50 km/h",
         .automatic = false, .gear = 2, .ride = {boost(10, 50.0f)}, .powerShift = 100.0f, .shifting = false});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The gearbox kind has to be set in this callback, because the motorcycle's set-up reads
        // it to decide whether to start in neutral. The running state further down is written
        // after set-up so that it is not overwritten.
        BikeRig rig([&](BikeControl& b) {
            b.bikeSetting.automaticGear = c.automatic;
            b.activeControl = c.activeControl;
        });
        BikeControl& b = *rig.bike;
        b.currentGear = c.gear;
        if (!c.automatic) b.NeutralGear = c.neutral;
        b.Backward = c.backward;
        b.motorRPM = c.motorRPM;
        b.crash = c.crash;
        rig.rear().motorTorque = c.rearTorque;

        int gearSounds = 0;
        // Kept outside the loop over stretches, so a start still showing when a new stretch begins
        // is not counted twice.
        bool wasStarted = false;
        float peakRpm = 0.0f;
        for (const Ride& r : c.ride) {
            rig.pedal(r.pedal);
            rig.canvas->handBrake = r.brake;
            rig.canvas->nitro = r.nitro;
            for (int i = 0; i < r.steps; ++i) {
                // Released right after the same step, so the key is down for one step only and the
                // next stretch can press it afresh.
                if (r.key && i == 0) rig.engine.input().scripted().keyDown(r.key);
                rig.step(r.speed, r.rearRpm);
                if (r.key && i == 0) rig.engine.input().scripted().keyUp(r.key);
                // A start shows for a frame or two (it may come after the source's own update).
                const bool started = BikeRig::startedThisFrame(*rig.gear);
                // Counts only the change from not started to started: a start seen in two frames
                // running adds one.
                if (started && !wasStarted) ++gearSounds;
                wasStarted = started;
                // Taken after each step, since the limiter pulls the engine back down and the
                // final speed alone would hide an overshoot.
                peakRpm = std::max(peakRpm, b.motorRPM);
            }
        }

        // The braces in these checks matter: the gtest macros expand to an if/else of their own,
        // which would otherwise sit ambiguously under the outer if.
        if (c.gear_) { EXPECT_EQ(b.currentGear, *c.gear_); }
        if (c.neutral_) { EXPECT_EQ(b.NeutralGear, *c.neutral_); }
        if (c.gearSounds) { EXPECT_EQ(gearSounds, *c.gearSounds); }
        if (c.accel) { EXPECT_FLOAT_EQ(b.accel, *c.accel); }
        if (c.motorRPM_) { EXPECT_NEAR(b.motorRPM, *c.motorRPM_, 0.5f); }
        if (c.motorRPMBelow) { EXPECT_LT(b.motorRPM, *c.motorRPMBelow); }
        if (c.efficiencyIndex) { EXPECT_EQ(b.efficiencyIndex(), *c.efficiencyIndex); }
        // The tolerance grows with the torque: 0.01 where 0 is expected, about 0.09 at 8100, where
        // rounding adds up over 200 steps.
        if (c.rearMotor) { EXPECT_NEAR(rig.rear().motorTorque, *c.rearMotor, 0.01f + 1e-5f * *c.rearMotor); }
        if (c.rearMotorAbove) { EXPECT_GT(rig.rear().motorTorque, *c.rearMotorAbove); }
        if (c.rearMotorBelow) { EXPECT_LT(rig.rear().motorTorque, *c.rearMotorBelow); }
        if (c.rearBrake) { EXPECT_FLOAT_EQ(rig.rear().brakeTorque, *c.rearBrake); }
        if (c.frontBrake) { EXPECT_FLOAT_EQ(rig.front().brakeTorque, *c.frontBrake); }
        // Within a step's refill: rounding may move the step at which the reserve reads exactly 0.
        if (c.powerShift) { EXPECT_NEAR(b.powerShift, *c.powerShift, 0.25f); }
        if (c.shifmotor) { EXPECT_EQ(b.shifmotor, *c.shifmotor); }
        if (c.shifting) { EXPECT_EQ(b.shifting, *c.shifting); }
        if (c.curTorque) { EXPECT_FLOAT_EQ(b.curTorque, *c.curTorque); }
        if (c.nitroPlaying) { EXPECT_EQ(rig.nitro->isPlaying(), *c.nitroPlaying); }
        if (c.shiftTime) { EXPECT_NEAR(b.shiftTime, *c.shiftTime, 1e-4f); }
        // Chosen by the start of the row's name, so renaming that row silently drops both checks.
        // The peak covers the whole ride, while the lower bound looks at the last step, after the
        // limiter's drops to 5200.
        if (std::string(c.name).rfind("revving in neutral", 0) == 0) {
            EXPECT_LE(peakRpm, 5500.0f) << "the limiter never lets it stay above 5500";
            EXPECT_GE(b.motorRPM, 5200.0f);
        }
    }
}

}  // namespace
}  // namespace rideout::testing
