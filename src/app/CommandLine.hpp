#pragma once
// The `rideout` command line (docs/console.md lists the options).
#include <cstdint>
#include <optional>
#include <string>

namespace rideout {

class CommandLine {
public:
    static constexpr const char* kVersion = "0.1.0";

    struct Options {
        bool headless = false;
        bool console = false;
        std::string dataDir;  ///< empty: $RIDEOUT_DATA_DIR, else the XDG data folder
        std::optional<std::uint64_t> seed;
        std::string scene;  ///< loaded after booting through build index 0
        std::optional<long long> frames;
        std::string screenshot;
        std::optional<double> screenshotAfter;
        std::optional<long long> benchRenderFrames;
        std::optional<double> demoSeconds;
        std::optional<int> demoBike;
        std::optional<int> demoMap;
        bool demoWindow = false;
        std::optional<int> traffic;  ///< the traffic registry's limit for the run
    };

    /// The options, or nothing with the exit code to leave with (0 after --help, 2 for bad
    /// arguments; CLI11 has printed its message).
    static std::optional<Options> parse(int argc, const char* const* argv, int& exitCode);
};

}  // namespace rideout
