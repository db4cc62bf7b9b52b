/*
 * Measures how the motorcycles handle by riding them in a headless Program on the test track and
 * reading the results frame by frame. Each measurement loads the scene afresh through `load`,
 * which also renews the shared pointers to the motorcycle, its body and the touch controls. Most
 * then call `place` and `speedUpTo`, press or release buttons as a player would, and gather peaks
 * until the manoeuvre ends. A measurement that cannot reach its starting conditions returns its
 * result early, with the remaining figures at their defaults. `table` runs the set for four
 * motorcycles and prints it as two Markdown tables.
 */
#include "app/HandlingFigures.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "app/Program.hpp"
#include "bike/BikeControl.hpp"
#include "bike/CanvasController.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/core/Transform.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/WheelCollider.hpp"

namespace rideout {

namespace {
// Has to agree with Program::kFrame, because durations are turned into frame counts with it and
// rates are worked out from it.
constexpr int kFramesPerSecond = 60;
const glm::vec3 kStreetStart{0.0f, 0.0f, -90.0f};  // the street's near end, 1.6 km of it ahead
const glm::vec3 kOpenStreet{-50.0f, 0.0f, 350.0f};  // its left edge past the ramp, nothing ahead or right
constexpr float kRampX = 30.0f, kRampFoot = 295.2f, kRampLip = 304.85f;  // the test track's ramp

// The height part of the forward vector is the sine of the climb, so −0.5 gives 30° nose-down. The
// clamp keeps a rounding error just beyond 1 from making asin return NaN.
float pitchOf(const RigidBody& body) {
    const glm::vec3 f = body.rotation() * glm::vec3(0, 0, 1);
    return glm::degrees(std::asin(std::clamp(-f.y, -1.0f, 1.0f)));  // positive nose-down
}
}  // namespace

// A failed boot is kept in `failure_` instead of being thrown; `load` reports it and refuses to go
// on.
HandlingFigures::HandlingFigures(const std::string& dataDir, std::uint64_t seed) {
    Program::Settings s;
    s.headless = true;
    s.dataDir = dataDir;
    s.seed = seed;
    program_ = std::make_unique<Program>(s);
    if (!program_->boot(failure_)) failure_ = "boot: " + failure_;
}

// Defaulted here, where Program is a complete type, as deleting it through the unique_ptr
// requires.
HandlingFigures::~HandlingFigures() = default;

Engine& HandlingFigures::engine() { return program_->engine(); }

// Clears the three pointers first, so that none is left pointing into the scene about to be
// replaced. They may be used only after this returns true, and only until the next load.
bool HandlingFigures::load(int bikeIndex, std::string& error) {
    bike_ = nullptr;
    body_ = nullptr;
    controls_ = nullptr;
    if (!failure_.empty()) {
        error = failure_;
        return false;
    }
    engine().prefs().setInt("Car", bikeIndex);
    if (!program_->loadScene("TestTrack", error)) return false;
    // The scene's spawner places the motorcycle in the first frame, so looking for the player any
    // earlier would find nothing.
    program_->runFrames(1);
    SceneObject* player = engine().findWithTag("Player");
    SceneObject* canvas = engine().find("CanvasCotroller");
    if (!player || !canvas) {
        error = "TestTrack: no motorcycle or no controls were placed";
        return false;
    }
    bike_ = player->get<BikeControl>();
    body_ = player->get<RigidBody>();
    controls_ = canvas->get<CanvasController>();
    if (!bike_ || !body_ || !controls_) {
        error = "TestTrack: the motorcycle lacks its BikeControl or RigidBody";
        return false;
    }
    return true;
}

// Takes the yaw in degrees, clockwise from +z towards +x as `heading` reports it. Both velocities
// are cleared so that no earlier motion carries over, and 0.3 s, or 18 frames, let the suspension
// settle before anything is measured.
void HandlingFigures::place(const glm::vec3& at, float yaw) {
    body_->transform().setPositionAndRotation(at, glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)));
    body_->setVelocity(glm::vec3(0.0f));
    body_->setAngularVelocity(glm::vec3(0.0f));
    seconds(0.3f);
}

void HandlingFigures::frame() { program_->frame(); }

// Rounds to whole frames, so a time that floating point puts just under a frame boundary does not
// lose a frame.
void HandlingFigures::seconds(float s) { program_->runFrames(std::lround(s * kFramesPerSecond)); }

// Leaves the throttle pressed on return, whether or not the speed was reached; a caller that wants
// to coast or brake must release it. False means that `limit` seconds passed first.
bool HandlingFigures::speedUpTo(float shown, float limit) {
    controls_->MoveForwardOn();
    for (long i = 0; i < std::lround(limit * kFramesPerSecond) && bike_->speed < shown; ++i) frame();
    return bike_->speed >= shown;
}

double HandlingFigures::now() { return engine().time().sinceLoad(); }

// Degrees from +z towards +x, between −180 and 180: facing +x reads 90.
float HandlingFigures::heading() const {
    const glm::quat q = body_->rotation();
    const glm::vec3 f = q * glm::vec3(0, 0, 1);
    return glm::degrees(std::atan2(f.x, f.z));
}

// The second component, `y`, holds the world's z.
glm::vec2 HandlingFigures::groundVelocity() const {
    const glm::vec3 v = body_->velocity();
    return {v.x, v.z};
}

float HandlingFigures::slipAngle() const {
    const glm::vec2 v = groundVelocity();
    // Below 1 m/s the direction of motion is mostly jitter and would show up as a large false
    // slip.
    if (glm::length(v) < 1.0f) return 0.0f;
    const float motion = glm::degrees(std::atan2(v.x, v.y));
    // Wraps the difference into −180 to 180, and adding 540 keeps fmod's argument from going
    // negative. With motion at 170° and heading at −170°, 340 + 540 = 880 leaves 160, and minus
    // 180 that is −20: a slip of 20°, not 340°.
    float d = std::fmod(motion - heading() + 540.0f, 360.0f) - 180.0f;
    return std::fabs(d);
}

HandlingFigures::Launch HandlingFigures::launch(int bikeIndex, float duration, float delay) {
    Launch out;
    std::string error;
    if (!load(bikeIndex, error)) return out;  // at the start, on the street with 1.5 km ahead
    // `load` has already run one frame, so that frame is taken off the delay; a delay of zero
    // gives a negative time, which is raised to nothing.
    seconds(std::max(0.0f, delay - 1.0f / kFramesPerSecond));
    controls_->MoveForwardOn();
    const long frames = std::lround(duration * kFramesPerSecond);
    constexpr int kWindow = 6;  // frames over which the acceleration is read
    std::vector<float> along(static_cast<std::size_t>(frames) + 1, 0.0f);
    for (long i = 1; i <= frames; ++i) {
        frame();
        const float shown = bike_->speed;
        const float t = static_cast<float>(i) / kFramesPerSecond;
        // A negative time marks a speed not reached yet, so only the first crossing is recorded.
        if (out.to60 < 0.0f && shown >= 60.0f) out.to60 = t;
        if (out.to100 < 0.0f && shown >= 100.0f) out.to100 = t;
        out.topSpeed = std::max(out.topSpeed, shown);
        along[static_cast<std::size_t>(i)] = shown / kShown;
        if (i >= kWindow) {
            // Measured across 6 frames, or 0.1 s, because a single frame may hold no physics step
            // or two and would give a jagged reading. A gain of 0.8 m/s over the window is 0.8 ×
            // 60 / 6 = 8 m/s².
            const float a = (along[static_cast<std::size_t>(i)] - along[static_cast<std::size_t>(i - kWindow)]) *
                            kFramesPerSecond / kWindow;
            out.peakG = std::max(out.peakG, a / kG);
        }
        // Set on the exact frame, here the 600th, so a run shorter than 10 s leaves the figure at
        // its default.
        if (i == 10 * kFramesPerSecond) out.at10 = shown;
        if (i == 20 * kFramesPerSecond) out.at20 = shown;
        if (i == 30 * kFramesPerSecond) out.at30 = shown;
    }
    return out;
}

// Rides up to the speed, lets go of the throttle and then brakes or just rolls until less than 1
// is shown. If that takes more than 60 s, the peaks gathered so far are returned without distance,
// time or heading change.
HandlingFigures::Stop HandlingFigures::stop(int bikeIndex, float fromShown, bool coasting, bool fullLock) {
    Stop out;
    std::string error;
    if (!load(bikeIndex, error)) return out;
    // Full lock runs in the open beyond the ramp, so the turn stays on the street.
    place(fullLock ? kOpenStreet : kStreetStart, 0.0f);
    if (!speedUpTo(fromShown)) return out;
    controls_->MoveForwardOff();
    if (!coasting) controls_->MoveBackOn();
    if (fullLock) controls_->MoveRightOn();
    const glm::vec3 start = body_->position();
    const float before = heading();
    const double started = now();
    constexpr int kWindow = 6;  // frames over which the deceleration is read
    // Starts with the speed before the first braking frame, so the first full window already
    // covers the onset of the brakes.
    std::vector<float> along{glm::length(groundVelocity())};
    for (long i = 0; i < 60L * kFramesPerSecond && bike_->speed >= 1.0f; ++i) {
        frame();
        along.push_back(glm::length(groundVelocity()));
        // Above 5 shown: below 1 m/s the tyres hold the motorcycle still at once.
        if (bike_->speed > 5.0f) {
            if (along.size() > kWindow) {
                // Older minus newer, so slowing down counts as positive: from 12.0 to 11.4 m/s in
                // 6 frames is 6 m/s².
                const float a = (along[along.size() - 1 - kWindow] - along.back()) * kFramesPerSecond / kWindow;
                out.peakG = std::max(out.peakG, a / kG);
            }
            out.worstSlip = std::max(out.worstSlip, slipAngle());
            WheelHit hit;
            // Wheel 1 is the rear one. Its slip is read only while it touches the ground, since
            // otherwise there is no contact to fill `hit`.
            if (bike_->wheels[1].collider->groundHit(hit))
                out.rearSlip = std::max(out.rearSlip, std::fabs(glm::degrees(hit.sidewaysSlip)));
        }
        // Kept outside the speed check above, so the dip of the last moment before standstill
        // counts as well.
        out.worstPitch = std::max(out.worstPitch, pitchOf(*body_));
        if (bike_->crash) out.riderSeated = false;
    }
    controls_->MoveBackOff();
    controls_->MoveRightOff();
    if (bike_->speed >= 1.0f) return out;
    const glm::vec3 d = body_->position() - start;
    out.distance = std::sqrt(d.x * d.x + d.z * d.z);
    out.seconds = static_cast<float>(now() - started);
    // The shortest way round between the two headings, so it lies between 0 and 180° whichever way
    // the motorcycle turned.
    out.headingChange = std::fabs(std::fmod(heading() - before + 540.0f, 360.0f) - 180.0f);
    return out;
}

// Rides the same stretch twice, first with the power shift to find the speed it reaches, then
// without it up to just that speed. Both averages then cover the same gain, even when the boost
// ends before `toShown`.
HandlingFigures::Boost HandlingFigures::powerShift(int bikeIndex, float fromShown, float toShown) {
    Boost out;
    std::string error;
    // Seconds from `fromShown` to `until` shown (with the shift: to `toShown` or its end), or −1.
    auto band = [&](bool shift, float until, float& reached) -> double {
        if (!load(bikeIndex, error)) return -1.0;
        place(kStreetStart, 0.0f);
        if (!speedUpTo(fromShown)) return -1.0;
        const double start = now();
        if (shift) controls_->NitroOn();
        bool boosting = false;
        for (long i = 0; i < 30L * kFramesPerSecond && bike_->speed < until; ++i) {
            frame();
            // `shifting` may still be false in the first frames after the button is pressed, so
            // its being false ends the run only once it has been seen true.
            if (shift && boosting && !bike_->shifting) break;  // the reserve ran out
            boosting = boosting || bike_->shifting;
        }
        controls_->NitroOff();
        reached = bike_->speed;
        return now() - start;
    };
    float reached = 0.0f, unused = 0.0f;
    const double with = band(true, toShown, reached);
    // Also rejects a time of zero, which happens when the run-up already ended at `toShown` and
    // would otherwise be divided by below.
    if (with <= 0.0 || reached <= fromShown) return out;
    const double without = band(false, reached, unused);
    if (without <= 0.0) return out;
    // The shared gain in speed, in g-seconds: dividing it by each run's time gives that run's mean
    // acceleration in g, so half the time means twice the g.
    const float gained = (reached - fromShown) / kShown / kG;
    out.upTo = reached;
    out.with = static_cast<float>(gained / with);
    out.without = static_cast<float>(gained / without);
    return out;
}

// The throttle from `speedUpTo` stays pressed through the whole turn, so the figures describe
// cornering under power.
HandlingFigures::Turn HandlingFigures::fullLock(int bikeIndex, float entryShown, float duration) {
    Turn out;
    std::string error;
    if (!load(bikeIndex, error)) return out;
    place(kOpenStreet, 0.0f);
    if (!speedUpTo(entryShown)) return out;
    controls_->MoveRightOn();
    out.lowestSpeed = bike_->speed;
    glm::vec2 last = groundVelocity();
    double turned = 0.0, lateral = 0.0, travelled = 0.0;
    const long frames = std::lround(duration * kFramesPerSecond);
    for (long i = 0; i < frames; ++i) {
        frame();
        const glm::vec2 v = groundVelocity();
        const float speed = glm::length(v);
        if (speed > 1.0f && glm::length(last) > 1.0f) {
            const glm::vec2 a = glm::normalize(last), b = glm::normalize(v);
            // The signed angle between two successive directions of travel, from their cross and
            // dot products. It needs no wrapping at ±180°, unlike a difference of headings.
            const float turn = std::atan2(a.x * b.y - a.y * b.x, glm::dot(a, b));
            turned += std::fabs(turn);
            // Turn rate times speed is the sideways acceleration: 0.02 rad in one frame is 1.2
            // rad/s, which at 10 m/s makes 12 m/s².
            lateral += std::fabs(turn) * kFramesPerSecond * speed;
            travelled += speed / kFramesPerSecond;
        }
        out.worstSlip = std::max(out.worstSlip, slipAngle());
        out.lowestSpeed = std::min(out.lowestSpeed, bike_->speed);
        last = v;
    }
    controls_->MoveRightOff();
    // Divides by all frames, so those skipped as too slow count as zero and lower the mean.
    out.lateralG = static_cast<float>(lateral / static_cast<double>(frames) / kG);
    // Path length over angle turned is the mean radius: 30 m over 1.5 rad gives 20 m. Without any
    // turn it is reported as 0 instead of dividing by zero.
    out.radius = turned > 0.0 ? static_cast<float>(travelled / turned) : 0.0f;
    return out;
}

HandlingFigures::Tap HandlingFigures::steeringTap(int bikeIndex, float shown) {
    Tap out;
    std::string error;
    if (!load(bikeIndex, error)) return out;
    place(kStreetStart, 0.0f);
    if (!speedUpTo(shown)) return out;
    out.entrySpeed = bike_->speed;
    const float before = heading();
    // Held for the one frame whose physics step first reads it (a frame may hold no step).
    controls_->MoveRightOn();
    for (int i = 0; i < 3 && bike_->steer == 0.0f; ++i) frame();
    controls_->MoveRightOff();
    // Watches one second after the release for the worst slip; what is left at its end becomes
    // `slipAfter`.
    for (int i = 0; i < kFramesPerSecond; ++i) {
        frame();
        out.worstSlip = std::max(out.worstSlip, slipAngle());
    }
    out.slipAfter = slipAngle();
    out.headingChange = std::fabs(std::fmod(heading() - before + 540.0f, 360.0f) - 180.0f);
    return out;
}

HandlingFigures::Jump HandlingFigures::rampJump(int bikeIndex, float shown) {
    Jump out;
    std::string error;
    // The run-up that reaches `shown`: measured beside the ramp's line, then taken to its foot.
    if (!load(bikeIndex, error)) return out;
    place({kRampX, 0.0f, kStreetStart.z}, 0.0f);
    if (!speedUpTo(shown)) return out;
    // The distance needed to reach `shown`. The second run starts that far before the ramp's foot,
    // so 80 m of run-up means a start at z = 295.2 − 80 = 215.2.
    const float runUp = body_->position().z - kStreetStart.z;
    if (!load(bikeIndex, error)) return out;
    place({kRampX, 0.0f, kRampFoot - runUp}, 0.0f);
    controls_->MoveForwardOn();
    auto wheelDown = [this](int i) { return bike_->wheels[static_cast<std::size_t>(i)].collider->isGrounded(); };
    double takeOff = -1.0, touch = -1.0;
    for (long i = 0; i < 20L * kFramesPerSecond; ++i) {
        frame();
        if (bike_->crash) out.riderSeated = false;
        const float z = body_->position().z;
        if (out.footSpeed == 0.0f && z >= kRampFoot) out.footSpeed = bike_->speed;
        const bool off = !wheelDown(0) && !wheelDown(1);
        // Flight counts only past the middle of the ramp, z = 300.025, so a hop where the wheels
        // meet its foot is not taken for the jump.
        if (!out.flew && off && z > (kRampFoot + kRampLip) * 0.5f) {
            out.flew = true;
            takeOff = now();
            out.lipSpeed = bike_->speed;
        }
        // The first wheel down ends the air time, and the landing is judged from this moment.
        if (out.flew && touch < 0.0 && !off) touch = now();
        if (touch >= 0.0) {
            out.worstPitch = std::max(out.worstPitch, pitchOf(*body_));
            // The second wheel has 0.3 s to follow the first; a longer ride on one wheel is not a
            // landing on both.
            if (!out.landedOnBoth && wheelDown(0) && wheelDown(1) && now() - touch <= 0.3) out.landedOnBoth = true;
            // One more second after the touch catches a late nose dive or a thrown rider.
            if (now() - touch > 1.0) break;
        }
        // More than 5 m beyond the lip without leaving the ground, the motorcycle was too slow to
        // fly, and the air time stays unset.
        if (!out.flew && z > kRampLip + 5.0f) break;
    }
    if (takeOff >= 0.0 && touch >= 0.0) out.airTime = static_cast<float>(touch - takeOff);
    controls_->MoveForwardOff();
    return out;
}

// Fills both tables in one pass, a row in each per motorcycle. When all runs succeed that is eight
// scene loads each: one for the launch, two for the power shift, one for the full lock and four
// for the stops.
std::string HandlingFigures::table() {
    std::string text =
        "| bike | 0–60 | 0–100 | top speed | 10 / 20 / 30 s | peak | "
        "power shift 60–100: g without / with | full lock at 60: g, lowest speed, slip, radius |\n"
        "|---|---|---|---|---|---|---|---|\n";
    std::string stops =
        "| bike | brakes from 50 | brakes from 100 | peak deceleration | worst pitch / slip angle / rear tyre slip | "
        "coasting from 100 | braking at full lock from 60: distance, turned, rear tyre slip |\n"
        "|---|---|---|---|---|---|---|\n";
    char line[512];
    for (int b = 0; b < 4; ++b) {
        const Launch l = launch(b);
        const Boost p = powerShift(b);
        const Turn t = fullLock(b, 60.0f);
        // The power shift's gain is printed as a percentage over the run without it, so 0.20 g
        // against 0.30 g shows +50 %; a failed run, with 0 g without the shift, shows 0 instead of
        // dividing by zero.
        std::snprintf(line, sizeof line,
                      "| %d | %.1f s | %.1f s | %.0f | %.0f / %.0f / %.0f | %.2f g | "
                      "%.2f / %.2f g (+%.0f %%) | %.2f g, %.0f, %.1f°, %.1f m |\n",
                      b, l.to60, l.to100, l.topSpeed, l.at10, l.at20, l.at30, l.peakG, p.without, p.with,
                      p.without > 0.0f ? (p.with / p.without - 1.0f) * 100.0f : 0.0f, t.lateralG, t.lowestSpeed,
                      t.worstSlip, t.radius);
        text += line;
        const Stop from50 = stop(b, 50.0f, false), from100 = stop(b, 100.0f, false);
        const Stop coast = stop(b, 100.0f, true), turning = stop(b, 60.0f, false, true);
        // A rider thrown in any one of the four stops marks the whole row.
        const bool seated = from50.riderSeated && from100.riderSeated && coast.riderSeated && turning.riderSeated;
        std::snprintf(line, sizeof line,
                      "| %d | %.1f m | %.1f m, %.1f s | %.2f g | %.1f° / %.1f° / %.1f°%s | %.0f m, %.0f s, peak %.2f g | "
                      "%.1f m, %.0f°, %.1f° |\n",
                      b, from50.distance, from100.distance, from100.seconds, from100.peakG,
                      std::max(from50.worstPitch, from100.worstPitch), std::max(from50.worstSlip, from100.worstSlip),
                      std::max(from50.rearSlip, from100.rearSlip), seated ? "" : ", rider thrown", coast.distance,
                      coast.seconds, coast.peakG, turning.distance, turning.headingChange, turning.rearSlip);
        stops += line;
    }
    return text + "\n" + stops;
}

}  // namespace rideout

