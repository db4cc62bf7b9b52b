#include "app/CommandLine.hpp"

#include <CLI/CLI.hpp>

namespace rideout {

std::optional<CommandLine::Options> CommandLine::parse(int argc, const char* const* argv, int& exitCode) {
    Options o;
    CLI::App app{"Rideout: ride a motorcycle through the city."};
    app.add_flag("--headless", o.headless, "Run without a window or sound device");
    app.add_flag("--console", o.console, "Read console commands from standard input (docs/console.md)");
    app.add_option("--data-dir", o.dataDir, "Folder for preferences and the log (default: $RIDEOUT_DATA_DIR, "
                                            "else the XDG data folder)");
    app.add_option("--seed", o.seed, "Seed of the game's random numbers");
    app.add_option("--scene", o.scene, "Scene to load after booting");
    app.add_option("--frames", o.frames, "Run this many frames of 1/60 s, then quit")->check(CLI::NonNegativeNumber);
    auto* shot = app.add_option("--screenshot", o.screenshot, "Write a picture of the screen to FILE");
    app.add_option("--after", o.screenshotAfter, "Seconds of game to run before --screenshot")
        ->check(CLI::NonNegativeNumber)
        ->needs(shot);
    app.add_option("--bench-render", o.benchRenderFrames, "Draw this many frames and report their times")
        ->check(CLI::PositiveNumber);
    auto* demo = app.add_option("--demo", o.demoSeconds, "Let the autopilot ride for SECONDS")->check(CLI::PositiveNumber);
    app.add_option("--bike", o.demoBike, "Motorcycle of the demo (0-3)")->check(CLI::Range(0, 3))->needs(demo);
    app.add_option("--map", o.demoMap, "Map of the demo (0-1)")->check(CLI::Range(0, 1))->needs(demo);
    app.add_flag("--window", o.demoWindow, "Show the demo in a window (it runs headless otherwise)")
        ->needs(demo)
        ->excludes("--headless");
    app.add_option("--traffic", o.traffic, "Most computer-driven vehicles at once (default: the scene's, 8)")
        ->check(CLI::Range(0, 1000));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        exitCode = code == 0 ? 0 : 2;
        return std::nullopt;
    }
    return o;
}

}  // namespace rideout
