#pragma once
// `rideout --demo SECONDS`: the autopilot rides the chosen motorcycle on the chosen map for SECONDS
// of game time in fixed frames of 1/60 s, printing a progress line every 10 s and a summary at the
// end (docs/demo.md). Headless unless a window is asked for; a temporary data folder unless one is
// given, so a demo never touches the player's preferences.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace rideout {

class Demo {
public:
    struct Settings {
        double seconds = 60.0;   ///< of game time
        int bike = 0;            ///< preference "Car"
        int map = 0;             ///< preference "Map"
        std::string scene = "Game";  ///< ridden by the autopilot, or straight ahead where it has no ride manager
        std::optional<std::uint64_t> seed;
        std::string dataDir;     ///< empty: a temporary folder, removed afterwards
        std::string contentDir;  ///< empty: the build's data/
        bool window = false;
        std::string screenshot;  ///< written at the end when not empty
        std::optional<int> trafficLimit;  ///< the traffic registry's limit for the ride; none: the scene's
    };

    static constexpr double kProgressEvery = 10.0;  ///< s of game time between progress lines
    static constexpr int kFrozenFrames = 600;       ///< frames without game time that end a demo

    explicit Demo(Settings settings) : settings_(std::move(settings)) {}

    /// Rides, printing to `out` (log lines go to standard error). 0 after a ride; 1 when the game
    /// cannot be ridden (what is missing is said on `err`); 2 when the game does not start.
    int run(std::ostream& out, std::ostream& err);

    /// Peak resident memory of this process in bytes (VmHWM), 0 where it cannot be read.
    static std::uint64_t peakMemory();

private:
    int ride(const std::string& dataDir, std::ostream& out, std::ostream& err);

    Settings settings_;
};

}  // namespace rideout
