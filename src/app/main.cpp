// rideout: the game. docs/console.md describes the command line and the console.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <thread>

#include "app/CommandLine.hpp"
#include "app/Console.hpp"
#include "app/Demo.hpp"
#include "app/Program.hpp"
#include "app/RenderBench.hpp"

namespace {

using rideout::CommandLine;
using rideout::Program;

// With no --frames and no console the game runs in real time until it quits.
void runRealTime(Program& program) {
    using Clock = std::chrono::steady_clock;
    // Converted once to whole clock ticks, because adding a floating-point duration to the
    // deadline would not compile without a cast.
    const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(Program::kFrame));
    auto next = Clock::now();
    while (program.running()) {
        program.frame();
        // The deadline moves on from the last deadline, not from now, so a late wake-up is not
        // added to later frames. With a 20 ms frame, waking 1 ms late at 21 ms still aims for 40
        // ms, not 41.
        next += frame;
        const auto now = Clock::now();
        if (next > now) std::this_thread::sleep_until(next);
        else next = now;  // fell behind: don't race to catch up
    }
}

}  // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    const auto options = CommandLine::parse(argc, argv, exitCode);
    // No options means parsing has already settled the outcome, and exitCode holds what to return.
    if (!options) return exitCode;
    // The benchmark and the demo return from here before a Program exists, and the benchmark wins
    // if both are asked for.
    if (options->benchRenderFrames) return rideout::RenderBench::main(*options->benchRenderFrames);
    if (options->demoSeconds) {
        rideout::Demo::Settings demo;
        demo.seconds = *options->demoSeconds;
        demo.bike = options->demoBike.value_or(0);
        demo.map = options->demoMap.value_or(0);
        // Set only when a scene was named, so that the demo's own default scene survives
        // otherwise.
        if (!options->scene.empty()) demo.scene = options->scene;
        demo.seed = options->seed;
        demo.dataDir = options->dataDir;
        demo.window = options->demoWindow;
        demo.screenshot = options->screenshot;
        demo.trafficLimit = options->traffic;
        return rideout::Demo(demo).run(std::cout, std::cerr);
    }

    Program::Settings settings;
    settings.headless = options->headless;
    settings.dataDir = options->dataDir;
    settings.seed = options->seed;
    settings.scene = options->scene;
    settings.trafficLimit = options->traffic;
    Program program(settings);
    std::string error;
    if (!program.boot(error)) {
        std::fprintf(stderr, "rideout: %s\n", error.c_str());
        return 2;
    }
    int code = 0;
    if (!options->screenshot.empty()) {
        // At least one frame, so there is something on screen to take.
        const double after = options->screenshotAfter.value_or(0.0);
        // Seconds become the nearest whole number of frames: with 0.02 s frames, 0.5 s gives 25,
        // and 0 s is raised to 1.
        program.runFrames(std::max(1LL, std::llround(after / Program::kFrame)));
        if (!program.backend().screenshot(program.engine(), options->screenshot, error)) {
            std::fprintf(stderr, "rideout: --screenshot: %s\n", error.c_str());
            code = 1;
        }
    } else if (options->console) {
        rideout::Console console(program);
        code = console.run(std::cin, std::cout);
    } else if (options->frames) {
        program.runFrames(*options->frames);
    } else {
        runRealTime(program);
    }
    // Reached from each of the run modes above, even after a failed screenshot, so the preferences
    // still get their chance to be saved.
    if (!program.shutdown()) {
        // The log file is closed by now; the player hears it here.
        std::fprintf(stderr, "rideout: the preferences could not be saved to %s (%s); this session's changes are lost\n",
                     program.engine().prefs().path().c_str(), program.engine().prefs().writeError().c_str());
        // An earlier failure keeps its own exit code; a failed save only turns success into 1.
        if (code == 0) code = 1;
    }
    return code;
}
