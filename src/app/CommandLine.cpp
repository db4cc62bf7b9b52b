/*
 * Turns the program's arguments into an Options value, or into an exit code when the run should
 * stop there. CLI11 fills the fields and checks each option with its validators and its needs and
 * excludes links. A rule that spans three options is checked by hand after the parse, once their
 * final values are known.
 */
#include "app/CommandLine.hpp"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <iostream>

namespace rideout {

namespace {

// CLI11's own range checks print the largest double in full; these say what is wanted.
CLI::Validator numberAbove(double floor, bool orEqual, const std::string& what) {
    // Builds a check for one option by CLI11's convention: an empty string accepts the text, and
    // anything else is the complaint to print. `orEqual` decides the edge, so `--frames 0` passes
    // while `--bench-render 0` is refused.
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            double v = 0.0;
            const char* end = text.data() + text.size();
            const auto [p, ec] = std::from_chars(text.data(), end, v);
            // The whole text has to be used up, so "12x" fails because `p` stops before `end`. The
            // isfinite test is needed because from_chars accepts "inf" and "nan".
            const bool ok = ec == std::errc() && p == end && std::isfinite(v) && (orEqual ? v >= floor : v > floor);
            return ok ? std::string() : "\"" + text + "\" is not " + what;
        },
        what);
}

}  // namespace

std::optional<CommandLine::Options> CommandLine::parse(int argc, const char* const* argv, int& exitCode) {
    Options o;
    CLI::App app{"Rideout: ride a motorcycle through the city."};
    app.add_flag("--headless", o.headless, "Run without a window or sound device");
    app.add_flag("--console", o.console, "Read console commands from standard input (docs/console.md)");
    app.add_option("--data-dir", o.dataDir, "Folder for preferences and the log (default: $RIDEOUT_DATA_DIR, "
                                            "else the XDG data folder)");
    app.add_option("--seed", o.seed, "Seed of the game's random numbers");
    app.add_option("--scene", o.scene, "Scene to load after booting (with --demo: the scene ridden)");
    app.set_version_flag("--version", std::string("rideout ") + kVersion);
    app.add_option("--frames", o.frames, "Run this many frames of 1/60 s, then quit")
        ->check(numberAbove(0, true, "a whole number of frames, 0 or more"));
    // Kept so that `--after` can be tied to it: given without `--screenshot`, that option is a
    // parse error.
    auto* shot = app.add_option("--screenshot", o.screenshot, "Write a picture of the screen to FILE");
    app.add_option("--after", o.screenshotAfter, "Seconds of game to run before --screenshot")
        ->check(numberAbove(0, true, "a number of seconds, 0 or more"))
        ->needs(shot);
    app.add_option("--bench-render", o.benchRenderFrames, "Draw this many frames and report their times")
        ->check(numberAbove(0, false, "a whole number of frames above 0"));
    auto* demo = app.add_option("--demo", o.demoSeconds, "Let the autopilot ride for SECONDS")
                     ->check(numberAbove(0, false, "a number of seconds above 0"));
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
        // CLI11 reports --help and --version as exceptions too, with code 0. Its various error
        // codes are folded into 2.
        exitCode = code == 0 ? 0 : 2;
        return std::nullopt;
    }
    // A headless demo draws nothing: refuse before riding it rather than fail at its end.
    if (o.demoSeconds && !o.screenshot.empty() && !o.demoWindow) {
        std::cerr << "--screenshot: a demo draws only with --window (rideout --demo S --window --screenshot FILE)\n"
                  << "Run with --help for more information.\n";
        exitCode = 2;
        return std::nullopt;
    }
    return o;
}

}  // namespace rideout
