/*
 * Runs one demo ride from boot to summary. `run` settles the data folder and hands it to `ride`,
 * which boots a Program, writes the menu preferences, loads the scene and picks who steers: an
 * Autopilot where a GameManager exists, otherwise a throttle held straight ahead. Each turn of the
 * main loop then runs one frame, samples the motorcycle and the live vehicles into a DemoTally,
 * and checks whether the ride has ended early. The preferences must be written before the scene is
 * loaded, and the screenshot must be taken before the program shuts down.
 */
#include "app/Demo.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <thread>

#include "app/DemoTally.hpp"
#include "app/Program.hpp"
#include "platform/ads/HouseAdsView.hpp"
#include "bike/BikeControl.hpp"
#include "bike/CanvasController.hpp"
#include "platform/physics/RigidBody.hpp"
#include "ride/Autopilot.hpp"
#include "ride/GameManager.hpp"
#include "settings/PreferenceKeys.hpp"

namespace rideout {

namespace fs = std::filesystem;

namespace {

// Cuts the text at 255 characters, because snprintf stops at the buffer's end. The values go
// through C varargs, so a std::string must be passed as its c_str().
std::string format(const char* pattern, auto... values) {
    char buf[256];
    std::snprintf(buf, sizeof buf, pattern, values...);
    return buf;
}

// Gear 0 stands for both neutral and reverse, and only NeutralGear tells them apart.
std::string gearName(const BikeControl& bike) {
    if (bike.currentGear >= 1) return std::to_string(bike.currentGear);
    return bike.NeutralGear ? "N" : "R";
}

// Why the ride manager has no motorcycle, as far as can be told from outside.
std::string noMotorcycle(Program& program, const GameManager& gm, int bike) {
    if (gm.carTemplates.empty()) return "GameManager lists no motorcycle templates (carTemplates is empty)";
    // An index past the end falls back to the first template, so with four templates bike 7 is
    // reported under the name of template 0.
    const int index = bike < static_cast<int>(gm.carTemplates.size()) ? bike : 0;
    const std::string& name = gm.carTemplates[static_cast<std::size_t>(index)].name;
    if (!program.loader().hasTemplate(name))
        return "the motorcycle template \"" + name + "\" does not exist (data/templates/" + name + ".json)";
    return "the motorcycle \"" + name + "\" was spawned without the tag \"Player\" or without a BikeControl";
}

}  // namespace

// The value follows the six characters of "VmHWM:". strtoull skips the blanks before the number
// and stops at the unit behind it; the kernel counts in KiB, so 20480 becomes 20971520 bytes.
std::uint64_t Demo::peakMemory() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
    return 0;
}

int Demo::run(std::ostream& out, std::ostream& err) {
    std::string dataDir = settings_.dataDir;
    const bool temporary = dataDir.empty();
    if (temporary) {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string, and afterwards it holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "rideout-demo-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            err << "rideout: --demo: cannot make a temporary data folder at " << pattern << "\n";
            return 2;
        }
        dataDir = pattern;
    }
    // The Program lives inside `ride`, so it is destroyed before the folder it works in is removed
    // below.
    const int code = ride(dataDir, out, err);
    if (temporary) {
        // With an error_code, remove_all does not throw on a file system error, and a folder that
        // cannot be removed leaves the ride's exit code as it was.
        std::error_code ec;
        fs::remove_all(dataDir, ec);
    }
    return code;
}

int Demo::ride(const std::string& dataDir, std::ostream& out, std::ostream& err) {
    // A seed that was not given is drawn here and printed in the first line of output, so that the
    // same seed can be asked for again.
    const std::uint64_t seed = settings_.seed ? *settings_.seed : std::random_device{}();
    Program::Settings ps;
    ps.headless = !settings_.window;
    ps.dataDir = dataDir;
    ps.contentDir = settings_.contentDir;
    ps.seed = seed;
    ps.trafficLimit = settings_.trafficLimit;
    Program program(ps);
    std::string error;
    if (!program.boot(error)) {
        err << "rideout: " << error << "\n";
        return 2;
    }
    Engine& engine = program.engine();
    // Nobody taps the house advertisement's close button in a demo.
    if (auto* adsView = engine.findComponent<HouseAdsView>()) adsView->autoCloseSeconds = 2.0f;
    const std::string& scene = settings_.scene;
    const auto& list = engine.buildList();
    if (std::find(list.begin(), list.end(), scene) == list.end()) {
        err << "rideout: --scene: scene \"" << scene << "\" is not in the build list\n";
        return 2;
    }
    // The menu's choices, and the arrow buttons without automatic throttle, which the autopilot presses.
    Preferences& prefs = engine.prefs();
    prefkeys::set(prefs, prefkeys::kCar, settings_.bike);
    prefkeys::set(prefs, prefkeys::kMap, settings_.map);
    prefkeys::set(prefs, prefkeys::kControl, 1);
    prefkeys::set(prefs, prefkeys::kAutoGas, 0);
    program.frame();
    if (!program.loadScene(scene, error)) {
        err << "rideout: " << error << "\n";
        return 2;
    }

    // Up to this point failures return 2, as the game did not start; from here on the scene is
    // loaded and a ride that cannot happen returns 1.
    auto cannotRide = [&](const std::string& why) {
        err << "rideout: --demo: cannot ride: " << why << "\n";
        return 1;
    };
    // With a ride manager the autopilot rides the streets; elsewhere (the test track) the motorcycle
    // rides straight ahead with the throttle held.
    GameManager* gm = engine.findComponent<GameManager>();
    Autopilot* pilot = nullptr;
    Ref<BikeControl> straight;
    if (gm) {
        if (!gm->bikeScript) return cannotRide(noMotorcycle(program, *gm, settings_.bike));
        pilot = &engine.createObject("Autopilot").add<Autopilot>();
        // The pilot gets one frame before its problem is read, and an empty problem means that it
        // can ride.
        program.frame();
        if (!pilot->problem().empty()) return cannotRide(pilot->problem());
    } else {
        program.frame();  // the scene's spawner places the motorcycle in its first frame
        SceneObject* player = engine.findWithTag("Player");
        straight.reset(player ? player->get<BikeControl>() : nullptr);
        if (!straight) return cannotRide("the scene \"" + scene + "\" has no motorcycle: no object tagged \"Player\" with a BikeControl");
        SceneObject* holder = engine.find("CanvasCotroller");
        CanvasController* controls = holder ? holder->get<CanvasController>() : nullptr;
        if (!controls) return cannotRide("no touch controls: no CanvasController on \"CanvasCotroller\"");
        straight->controlMode = ControlMode::touch;
        // Pressed once and not released anywhere in the ride, so the motorcycle keeps accelerating
        // without a pilot.
        controls->MoveForwardOn();
    }

    out << "demo: motorcycle " << settings_.bike
        << (gm ? " on map " + std::to_string(settings_.map) : " in the scene " + scene) << ", seed " << seed << ", "
        << settings_.seconds << " s of game time, " << (settings_.window ? "with a window" : "headless") << "\n"
        << std::flush;

    // SDL's offscreen driver shows nothing to anyone, so such a run goes as fast as it can, like a
    // headless one.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const bool realTime = settings_.window && !(driver && std::string(driver) == "offscreen");
    using Clock = std::chrono::steady_clock;
    const auto frameLength = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(Program::kFrame));
    const auto began = Clock::now();
    auto next = began;

    DemoTally tally;
    double nextProgress = kProgressEvery;
    double lastGameTime = 0.0;
    int frozen = 0;
    std::vector<std::uint64_t> vehicleIds;
    std::string why;
    while (engine.time().sinceLoad() < settings_.seconds) {
        if (!program.running()) {
            why = "the window was closed";
            break;
        }
        program.frame();
        // Looked up again after each frame, since the frame may have destroyed the motorcycle or
        // changed the scene; the old pointer must not be kept across `frame`.
        BikeControl* bike = gm ? gm->bikeScript.get() : straight.get();
        if (!bike || engine.activeSceneName() != scene) {
            why = "the ride ended: the motorcycle or the scene is gone";
            break;
        }
        DemoTally::Sample s;
        const RigidBody* body = gm ? gm->rb.get() : bike->object().get<RigidBody>();
        s.position = body ? body->position() : bike->transform().position();
        // Without a rigid body the speed comes from the speedometer, where 2.7 shown is 1 m/s: 54
        // shown gives 20 m/s.
        s.velocity = body ? glm::length(body->velocity()) : bike->speed / 2.7f;
        s.shownSpeed = bike->speed;
        s.gear = bike->currentGear;
        if (body) {
            const glm::vec3 v = body->velocity();
            // Gear 0 counts as reversing only at more than 0.5 m/s against the forward direction,
            // so a motorcycle standing or creeping in neutral does not add "R" to the gears used.
            s.reversing = bike->currentGear == 0 && glm::dot(v, bike->transform().forward()) < -0.5f;
        }
        s.crash = bike->crash;
        s.repairs = pilot ? pilot->repairs() : 0;
        tally.add(s);
        vehicleIds.clear();
        for (SceneObject* v : engine.findAllWithTag("Vehicle")) vehicleIds.push_back(v->id());
        tally.vehicles(vehicleIds);

        const double gameTime = engine.time().sinceLoad();
        // Counts consecutive frames in which game time did not advance, and a single advancing
        // frame resets it. Because the main loop ends on game time, a game that stays paused would
        // otherwise keep it running forever; 600 frames are 10 s at 60 a second.
        frozen = gameTime > lastGameTime ? 0 : frozen + 1;
        lastGameTime = gameTime;
        if (frozen >= kFrozenFrames) {
            why = format("the game stood still for %d frames at %.1f s of game time", kFrozenFrames, gameTime);
            break;
        }
        if (gameTime >= nextProgress) {
            // Stepping from the last mark rather than from the current time keeps the lines from
            // drifting: one printed at 10.01 s is still followed by one at 20 s.
            nextProgress += kProgressEvery;
            out << format("%6.1f s  position (%.1f, %.1f, %.1f)  speed %.0f km/h  gear %s", gameTime, s.position.x,
                          s.position.y, s.position.z, bike->speed, gearName(*bike).c_str())
                << (gm ? format("  fuel %.0f s", std::max(0.0f, gm->timeToReFuel)) : std::string())
                << format("  trip %.0f m", tally.trip()) << "\n"
                << std::flush;
        }
        if (realTime) {
            // Each deadline is built on the previous one, so small oversleeps even out over the
            // following frames. When a frame overruns its deadline, the schedule restarts from
            // now, which avoids a burst of unpaced frames to catch up.
            next += frameLength;
            const auto now = Clock::now();
            if (next > now) std::this_thread::sleep_until(next);
            else next = now;
        }
    }
    const double wall = std::chrono::duration<double>(Clock::now() - began).count();
    const double simulated = engine.time().sinceLoad();

    if (!why.empty()) out << "demo stopped early: " << why << "\n";
    out << format("trip distance: %.0f m\n", tally.trip())
        << format("top speed: %.0f km/h\n", tally.topSpeed())
        << "gears used: " << tally.gearsUsed() << "\n"
        << "crashes: " << tally.crashes() << "\n"
        << "respawns: " << tally.respawns() << "\n"
        << "repairs: " << (pilot ? pilot->repairs() : 0) << "\n"
        << "refuels: " << (pilot ? pilot->refuels() : 0) << "\n"
        << "vehicles spawned: " << tally.vehiclesSpawned() << "\n"
        << "vehicles removed: " << tally.vehiclesRemoved() << "\n"
        << "most vehicles alive at once: " << tally.mostVehiclesAlive() << "\n"
        << format("simulated seconds per wall second: %.0f (%.1f s in %.2f s)\n", wall > 0.0 ? simulated / wall : 0.0,
                  simulated, wall)
        << format("peak memory: %.1f MiB\n", static_cast<double>(peakMemory()) / (1024.0 * 1024.0)) << std::flush;

    // Closing the window is a normal end and gives 0, while any other early stop gives 1. The test
    // compares the text, so it must stay identical to the one assigned in the loop.
    int code = why.empty() || why == "the window was closed" ? 0 : 1;
    // Taken after early stops too, while the engine still has its scene. A failed screenshot turns
    // even a good ride's code into 1.
    if (!settings_.screenshot.empty() && !program.backend().screenshot(engine, settings_.screenshot, error)) {
        err << "rideout: --screenshot: " << error << "\n";
        code = 1;
    }
    program.shutdown();
    return code;
}

}  // namespace rideout
