#pragma once
// Measured rides of the motorcycles on the test track, headless, through the touch controls'
// operations: launch, braking, full-lock turns, steering taps. `rideout-handling` prints them as
// the table of docs/bike.md; the handling tests hold the same rides to their bars.
#include <cstdint>
#include <memory>
#include <string>

#include <glm/glm.hpp>

namespace rideout {

class BikeControl;
class CanvasController;
class Engine;
class Program;
class RigidBody;

class HandlingFigures {
public:
    static constexpr float kG = 9.81f;
    static constexpr float kShown = 2.7f;  ///< shown km/h per m/s

    /// Boots a headless program on `dataDir` (prefs and log go there).
    HandlingFigures(const std::string& dataDir, std::uint64_t seed = 7);
    ~HandlingFigures();

    /// Loads the test track with motorcycle `bike` (0..3) at the origin and runs its first frame.
    bool load(int bike, std::string& error);

    Program& program() { return *program_; }
    Engine& engine();
    BikeControl& bike() { return *bike_; }
    RigidBody& body() { return *body_; }
    CanvasController& controls() { return *controls_; }

    /// Puts the motorcycle at rest at a point of the track, heading `yaw` degrees from +Z, and lets
    /// it settle on its wheels for a moment.
    void place(const glm::vec3& at, float yaw);
    void frame();
    void seconds(float s);
    /// Full throttle until the shown speed reaches `shown` (or `limit` seconds pass); false if not.
    bool speedUpTo(float shown, float limit = 40.0f);
    /// Seconds since the scene loaded.
    double now();

    /// Degrees of the body's heading about up (0 along +Z, positive turning right).
    float heading() const;
    /// Degrees between the body's heading and its motion along the ground (0 below 1 m/s).
    float slipAngle() const;
    /// Horizontal velocity, m/s.
    glm::vec2 groundVelocity() const;

    struct Launch {
        float to60 = -1.0f, to100 = -1.0f;  ///< s from rest to 60 and 100 shown; −1: never
        float topSpeed = 0.0f;              ///< highest shown speed within the ride
        float peakG = 0.0f;                 ///< highest forward acceleration over 0.1 s, in g
        float at10 = 0.0f, at20 = 0.0f, at30 = 0.0f;  ///< shown speed at 10 / 20 / 30 s
    };
    /// Full throttle from rest for `duration` seconds, starting `delay` seconds after the load,
    /// from where the motorcycle was placed.
    Launch launch(int bike, float duration = 30.0f, float delay = 0.5f);

    struct Stop {
        float distance = -1.0f;   ///< m from the throttle's release to below 1 shown; −1: not reached
        float seconds = 0.0f;     ///< s to get there
        float peakG = 0.0f;       ///< highest deceleration over 0.1 s above 5 shown, in g
        float worstPitch = 0.0f;  ///< degrees nose-down, worst (a motorcycle going over passes 90)
        float worstSlip = 0.0f;   ///< degrees of the body's slip angle, worst above 5 shown
        float rearSlip = 0.0f;    ///< degrees of the rear tyre's sideways slip, worst above 5 shown
                                  ///< (the rear stepping out; it marks the road past 23°)
        float headingChange = 0.0f;  ///< degrees the heading turned over the stop
        bool riderSeated = true;  ///< no throw along the way
    };
    /// From `fromShown` on the street, the throttle let go and then the back input held (both
    /// brakes), or nothing (coasting), until below 1 shown; with `fullLock` the steering is held
    /// at full lock to the right from the release on.
    Stop stop(int bike, float fromShown, bool coasting, bool fullLock = false);

    struct Boost {
        float without = 0.0f;  ///< g, mean forward acceleration over the band without the power shift
        float with = 0.0f;     ///< g, the same with it held
        float upTo = 0.0f;     ///< shown speed the band ends at: `toShown`, or where the shift ran out
    };
    /// Full throttle from rest; from `fromShown` the power shift held until `toShown` or until its
    /// reserve runs out, and the same ride without it over the same band of speed.
    Boost powerShift(int bike, float fromShown = 60.0f, float toShown = 100.0f);

    struct Turn {
        float lateralG = 0.0f;    ///< mean over the turn
        float lowestSpeed = 0.0f; ///< shown
        float worstSlip = 0.0f;   ///< degrees of slip angle, worst
        float radius = 0.0f;      ///< m, mean path radius
    };
    /// Full lock to the right with full throttle entered at `entryShown`, held `duration` seconds;
    /// the run-up starts at the street's left edge beyond the ramp, so the turn stays on the street.
    Turn fullLock(int bike, float entryShown, float duration = 5.0f);

    struct Tap {
        float slipAfter = 0.0f;     ///< degrees of slip angle one second after the tap
        float headingChange = 0.0f; ///< degrees of heading change over that second
        float worstSlip = 0.0f;     ///< degrees, worst within it
        float entrySpeed = 0.0f;    ///< shown at the tap; 0 where `shown` was never reached
    };
    /// Throttle held at `shown`, one frame of right steer, then one second.
    Tap steeringTap(int bike, float shown);

    struct Jump {
        float footSpeed = 0.0f;   ///< shown, at the ramp's foot
        float lipSpeed = 0.0f;    ///< shown, as both wheels leave
        float airTime = 0.0f;     ///< s with both wheels off
        bool flew = false;        ///< both wheels left the ground past the ramp's middle
        bool landedOnBoth = false;  ///< both wheels on the ground within 0.3 s of the first touch
        bool riderSeated = true;  ///< no throw from take-off to a second after landing
        float worstPitch = 0.0f;  ///< degrees nose-down, worst from landing to a second after
    };
    /// Straight over the ramp with the throttle held, reaching its foot at about `shown`.
    Jump rampJump(int bike, float shown);

    /// The table of docs/bike.md for the four motorcycles.
    std::string table();

private:
    std::unique_ptr<Program> program_;
    BikeControl* bike_ = nullptr;
    RigidBody* body_ = nullptr;
    CanvasController* controls_ = nullptr;
    std::string failure_;
};

}  // namespace rideout
