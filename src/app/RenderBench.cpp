/*
 * Measures how long the desktop backend takes to draw a street built in code. main() chooses the
 * quality levels, and run() gives each one a fresh engine and window, fills the engine through
 * buildScene() and times every frame from event handling to finished drawing. A BenchDriver on the
 * camera moves the view and alters the dashboard as the frames pass, so the work is not one still
 * picture. run() reduces the timings to a median, 90th percentile and mean, which main() prints;
 * the first level that fails ends the benchmark with status 1.
 */
#include "app/RenderBench.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "app/Demo.hpp"
#include "content/ProceduralMeshes.hpp"
#include "content/ProceduralTextures.hpp"
#include "platform/backend/DesktopLibrary.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/fx/ParticleSystem.hpp"
#include "platform/gui/Gui.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Light.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/runtime/PresentationSystems.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Slider.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Widget.hpp"

namespace rideout {
namespace {

// Metres along Z, centred on the origin: the street runs from -160 to 160, and the loops that
// place buildings, crates and lamps derive their limits from it.
constexpr float kStreetLength = 320.0f;

/// Drives the camera down the street and keeps the HUD changing, as a ride would.
class BenchDriver : public Component {
public:
    // Set by buildScene() to parts of widgets that belong to the engine's objects; the driver does
    // not own them, and update() skips one left null.
    Text* speed = nullptr;
    Slider* fuel = nullptr;
    SceneObject* needle = nullptr;

    // Everything here is a function of the time since the load, with no state kept between frames.
    // With fixed frame steps, frame n therefore shows the same view and readings at every quality
    // level.
    void update() override {
        const float t = static_cast<float>(engine().time().sinceLoad());
        // Runs from -96 to 96 at 14 m/s and then jumps back to the start, about every 13.7
        // seconds. The camera so stays at least 64 m from either end of the street.
        const float z = std::fmod(t * 14.0f, kStreetLength * 0.6f) - kStreetLength * 0.3f;
        transform().setPosition({std::sin(t * 0.4f) * 1.5f, 3.0f, z});
        // The order matters: the fixed pitch of 0.12 radians is applied first and the swinging yaw
        // turns the result about the upright axis, so the horizon stays level.
        transform().setRotation(glm::angleAxis(std::sin(t * 0.3f) * 0.25f, glm::vec3(0, 1, 0)) *
                                glm::angleAxis(0.12f, glm::vec3(1, 0, 0)));
        // Swings between 40 and 100. The needle below follows it: 40 gives 60 degrees and 100
        // gives -30.
        const int kmh = 40 + static_cast<int>(30.0f * (1.0f + std::sin(t)));
        if (speed) speed->text = std::to_string(kmh);
        if (fuel) fuel->setValue(0.5f + 0.5f * std::cos(t * 0.2f));
        if (needle) needle->transform().setLocalEulerAngles({0.0f, 0.0f, 120.0f - kmh * 1.5f});
    }

    // Adds labels and a texture through the immediate Gui, so its cost is part of the measured
    // frame beside that of the canvas widgets.
    void onGui(Gui& gui) override {
        gui.skin().labelFontSize = 18;
        gui.label({20, 20, 400, 30}, "Trip 12.4 km  Top 131 km/h");
        gui.drawTexture({20, 56, 40, 40}, ProceduralTextures::make("lamp_green"));
        gui.label({70, 64, 300, 30}, "Lap 2 / 3");
    }
};

// Replaces the renderer's material list with the single one given. Objects passed the same pointer
// share that material, so a later change to it shows on all of them.
MeshRenderer& addRenderer(SceneObject& o, const std::string& mesh, const std::shared_ptr<Material>& material) {
    auto& r = o.add<MeshRenderer>();
    r.mesh = ProceduralMeshes::make(mesh);
    r.materials = {material};
    return r;
}

// Makes a new material on every call, even for a name used before; to share one, keep the returned
// pointer. An empty texture name leaves the main texture unset.
std::shared_ptr<Material> material(const std::string& name, glm::vec4 colour, const std::string& texture = {}) {
    auto m = std::make_shared<Material>(name, colour);
    if (!texture.empty()) m->mainTexture = ProceduralTextures::make(texture);
    return m;
}

// Both anchors are set to the same point, so the widget keeps its given size instead of stretching
// with its parent, and the position is an offset from that point.
Widget& widget(Engine& engine, SceneObject& parent, const std::string& name, glm::vec2 anchor, glm::vec2 position,
               glm::vec2 size) {
    SceneObject& o = engine.createObject(name, &parent.transform());
    auto& w = o.add<Widget>();
    w.anchorMin = w.anchorMax = anchor;
    w.position = position;
    w.size = size;
    return w;
}

}  // namespace

// Fills an engine with the street, its lights, effects and HUD. The random draws come from one
// stream in a fixed order, so adding or removing a draw shifts everything placed after it and
// makes new figures hard to compare with old ones.
void RenderBench::buildScene(Engine& engine) {
    Random& rng = engine.fxRandom();
    SceneObject& sun = engine.createObject("Sun");
    auto& sunLight = sun.add<Light>();
    sunLight.kind = Light::Kind::Directional;
    sunLight.intensity = 1.0f;
    sunLight.colour = {1.0f, 0.96f, 0.88f, 1.0f};
    // quatLookAt points the local -Z axis along the given direction; the half turn about Y makes
    // it +Z that faces down the sunlight's path.
    sun.transform().setRotation(glm::quatLookAt(glm::normalize(glm::vec3(-0.4f, -0.75f, -0.5f)), glm::vec3(0, 1, 0)) *
                                glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)));

    SceneObject& ground = engine.createObject("Ground");
    addRenderer(ground, "plane 600x600", material("grass", glm::vec4(0.8f, 0.9f, 0.75f, 1.0f), "grass"));
    SceneObject& road = engine.createObject("Road");
    // Flat layers are stacked by small heights: the ground at 0, the road at 0.02 and the skid
    // mark at 0.03. Equal heights would make them flicker through each other.
    road.transform().setPosition({0, 0.02f, 0});
    addRenderer(road, "road 10x" + std::to_string(static_cast<int>(kStreetLength)), material("road", glm::vec4(1.0f), "road"));
    for (float side : {-1.0f, 1.0f}) {
        SceneObject& walk = engine.createObject("Pavement");
        // With a width of 6 centred at 8, each pavement spans 5 to 11 from the middle and meets
        // the edge of the 10 m road. Its top lies at 0.2, which the crates below use as their
        // floor.
        walk.transform().setPosition({side * 8.0f, 0.1f, 0});
        walk.transform().setLocalScale({6.0f, 0.2f, kStreetLength});
        addRenderer(walk, "box", material("pavement", glm::vec4(0.9f), "concrete"));
    }

    // Buildings both sides, three heights of one facade mesh so they batch.
    const auto facade = material("facade", glm::vec4(0.95f, 0.9f, 0.85f, 1.0f), "windows");
    const char* buildings[] = {"building 14x20x14", "building 14x32x14", "building 14x44x14"};
    // Counts buildings and crates together, so the total stays at 320 however many buildings fit.
    // Twenty stand on each side, from -152 to 152 in steps of 16, which leaves 280 crates.
    int count = 0;
    for (float side : {-1.0f, 1.0f})
        for (float z = -kStreetLength * 0.5f + 8.0f; z < kStreetLength * 0.5f; z += 16.0f) {
            // The index relies on the integer range leaving out its upper bound, as the array has
            // three entries.
            const char* mesh = buildings[rng.range(0, 3)];
            SceneObject& b = engine.createObject("Building");
            // Takes the height out of the mesh name. Skipping 12 characters of "building 14x20x14"
            // leaves "20x14", and atof stops at the x, giving 20. A name with a width of other
            // than two digits would break this.
            const float height = static_cast<float>(std::atof(std::string(mesh).substr(12).c_str()));
            b.transform().setPosition({side * 19.0f, height * 0.5f, z});
            addRenderer(b, mesh, facade);
            ++count;
        }
    // Crates, cars and posts between: the bulk of the boxes, each its own colour.
    while (count < 320) {
        SceneObject& box = engine.createObject("Crate");
        const float side = rng.range(0, 2) ? 1.0f : -1.0f;
        const glm::vec3 size(rng.range(0.6f, 2.2f), rng.range(0.6f, 1.8f), rng.range(0.6f, 4.0f));
        box.transform().setPosition({side * rng.range(5.5f, 10.5f), size.y * 0.5f + 0.2f,
                                     rng.range(-kStreetLength * 0.5f, kStreetLength * 0.5f)});
        box.transform().setRotation(glm::angleAxis(rng.range(-0.4f, 0.4f), glm::vec3(0, 1, 0)));
        box.transform().setLocalScale(size);
        const glm::vec4 colour(rng.range(0.2f, 1.0f), rng.range(0.2f, 1.0f), rng.range(0.2f, 1.0f), 1.0f);
        // Every crate gets a material of its own, unlike the buildings with their shared facade,
        // so the scene holds both kinds of load.
        addRenderer(box, "box", material("crate", colour));
        ++count;
    }

    // Street lamps: a pole, a head and a light that glows.
    const auto pole = material("pole", glm::vec4(0.25f, 0.26f, 0.28f, 1.0f));
    auto head = material("lamp", glm::vec4(1.0f, 0.9f, 0.6f, 1.0f));
    // All lamp heads share this material, so making it unlit once keeps every head at full colour
    // regardless of the lights around it.
    head->lit = false;
    for (float z = -kStreetLength * 0.5f + 10.0f; z < kStreetLength * 0.5f; z += 24.0f) {
        for (float side : {-1.0f, 1.0f}) {
            SceneObject& p = engine.createObject("Lamp");
            // The right-hand lamps are moved 12 m along, half the spacing of 24, so the two sides
            // alternate. Thirteen rows give 26 lamps, each with its own point light.
            p.transform().setPosition({side * 5.6f, 3.0f, z + (side > 0 ? 12.0f : 0.0f)});
            addRenderer(p, "cylinder 0.2x6x0.2", pole);
            SceneObject& h = engine.createObject("LampHead", &p.transform());
            // Relative to the pole's centre at height 3, this puts the head at 6, the pole's top,
            // and 0.6 m in towards the road.
            h.transform().setLocalPosition({-side * 0.6f, 3.0f, 0});
            addRenderer(h, "sphere 0.5", head);
            auto& light = h.add<Light>();
            light.kind = Light::Kind::Point;
            light.intensity = 2.5f;
            light.colour = {1.0f, 0.85f, 0.55f, 1.0f};
            light.range = 12.0f;
        }
    }

    // Smoke and sparks along the street.
    for (int i = 0; i < 6; ++i) {
        SceneObject& fx = engine.createObject("Smoke");
        fx.transform().setPosition({(i % 2 ? 3.0f : -3.0f), 0.3f, -120.0f + i * 45.0f});
        auto& ps = fx.add<ParticleSystem>();
        ps.rate = 60.0f;
        ps.startLifetime = 2.0f;
        ps.startSpeed = 1.5f;
        ps.startSize = 0.8f;
        ps.spread = 35.0f;
        // Emitters 0 and 3 are orange, the other four grey.
        ps.startColour = i % 3 == 0 ? glm::vec4(1.0f, 0.7f, 0.2f, 0.9f) : glm::vec4(0.75f, 0.75f, 0.78f, 0.6f);
        // Runs each emitter for one full lifetime before timing starts. At 60 particles a second
        // living 2 seconds, that is about 120 each, so the first frames carry the same load as
        // later ones.
        ps.simulate(2.0f);
    }

    // A skid mark: a strip whose vertices fade out towards its start.
    SceneObject& skid = engine.createObject("Skidmarks");
    auto& skidRenderer = skid.add<MeshRenderer>();
    auto strip = std::make_shared<Mesh>("skid");
    std::vector<glm::vec3> v;
    std::vector<glm::vec4> c;
    std::vector<glm::vec3> n;
    std::vector<std::uint32_t> t;
    // Builds 41 rows of two vertices, left then right, with opacity rising from 0 in the first row
    // to 1 in the last; row 10 has 0.25.
    for (int i = 0; i <= 40; ++i) {
        const float z = -20.0f + i * 0.8f, x = 1.5f + std::sin(i * 0.2f) * 0.8f;
        v.insert(v.end(), {{x - 0.12f, 0.03f, z}, {x + 0.12f, 0.03f, z}});
        const float a = static_cast<float>(i) / 40.0f;
        c.insert(c.end(), {{0.05f, 0.05f, 0.05f, a}, {0.05f, 0.05f, 0.05f, a}});
        n.insert(n.end(), {{0, 1, 0}, {0, 1, 0}});
        // The first row has no predecessor to join. For row 1, k is 2 and the two triangles are 0,
        // 1, 3 and 0, 3, 2; both keep the same winding, so they face the same way.
        if (i > 0) {
            const std::uint32_t k = static_cast<std::uint32_t>(2 * i);
            t.insert(t.end(), {k - 2, k - 1, k + 1, k - 2, k + 1, k});
        }
    }
    strip->setVertices(v);
    strip->setNormals(n);
    strip->setColours(c);
    strip->setTriangles(t);
    skidRenderer.mesh = strip;
    auto skidMaterial = std::make_shared<Material>("skid", glm::vec4(1.0f));
    // The fade is stored in the vertex colours, so the material has to blend by them.
    skidMaterial->vertexAlphaBlend = true;
    skidRenderer.materials = {skidMaterial};

    // The HUD.
    SceneObject& canvasObject = engine.createObject("Canvas");
    canvasObject.add<Canvas>();
    SceneObject& camera = engine.createObject("Camera");
    camera.setTag("MainCamera");
    camera.add<Camera>().fieldOfView = 60.0f;
    auto& driver = camera.add<BenchDriver>();

    Widget& dial = widget(engine, canvasObject, "Dial", {1, 0}, {-200, 200}, {300, 300});
    dial.object().add<Image>().texture = ProceduralTextures::make("lamp_amber");
    Widget& needle = widget(engine, dial.object(), "Needle", {0.5f, 0.5f}, {0, 0}, {12, 130});
    // Places the pivot at the middle of the needle's lower end, which sits on the dial's centre,
    // so the driver's rotation swings it like a hand instead of spinning it about its middle.
    needle.pivot = {0.5f, 0.0f};
    needle.object().add<Image>().colour = {0.9f, 0.1f, 0.1f, 1.0f};
    driver.needle = &needle.object();
    Widget& speed = widget(engine, dial.object(), "Speed", {0.5f, 0.5f}, {0, -70}, {260, 90});
    auto& speedText = speed.object().add<Text>();
    speedText.fontSize = 72;
    speedText.bold = true;
    speedText.alignment = TextAlign::Centre;
    driver.speed = &speedText;
    Widget& unit = widget(engine, dial.object(), "Unit", {0.5f, 0.5f}, {0, -125}, {200, 40});
    auto& unitText = unit.object().add<Text>();
    unitText.text = "km/h";
    unitText.fontSize = 28;
    unitText.alignment = TextAlign::Centre;
    Widget& fuel = widget(engine, canvasObject, "Fuel", {0, 0}, {260, 60}, {400, 32});
    driver.fuel = &fuel.object().add<Slider>();
    const char* names[] = {"Brake", "Throttle", "Left", "Right"};
    for (int i = 0; i < 4; ++i) {
        // The first two buttons hang from the right corner at -540 and -370, the other two from
        // the left at 120 and 290. A step of 170 leaves 20 between buttons 150 wide.
        Widget& b = widget(engine, canvasObject, names[i], {i < 2 ? 1.0f : 0.0f, 0.0f},
                           {i < 2 ? -540.0f + i * 170.0f : 120.0f + (i - 2) * 170.0f, 150}, {150, 150});
        b.object().add<Image>().texture = ProceduralTextures::make(i == 0 ? "lamp_red" : "lamp_green");
        b.object().add<Button>();
        Widget& label = widget(engine, b.object(), "Label", {0.5f, 0.5f}, {0, 0}, {150, 40});
        auto& text = label.object().add<Text>();
        text.text = names[i];
        text.fontSize = 26;
        text.alignment = TextAlign::Centre;
    }
}

// Expects at least one frame, as the averages divide by the count. A false return leaves the
// reason in error, and result may then be partly filled.
bool RenderBench::run(long long frames, int quality, Result& result, std::string& error, const std::string& screenshot) {
    // Offscreen unless the caller chose a driver: the figure must not depend on a display's vsync.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Locals are destroyed in reverse order, so the window goes before the presentation systems
    // and the engine they work on. Keep these declarations in this order.
    Engine engine;
    PresentationSystems presentation(engine);
    engine.quality().setLevel(quality);
    DesktopSettings settings;
    settings.width = 1280;
    settings.height = 720;
    settings.vsync = false;
    settings.sound = false;
    settings.headlessFallback = false;
    const DesktopLibrary* desktop = DesktopLibrary::get(error);
    if (!desktop) return false;
    const std::unique_ptr<Backend> window = desktop->make(settings);
    Backend& backend = *window;
    if (!backend.open(engine, error)) return false;
    buildScene(engine);

    std::vector<double> times, gameTimes;
    times.reserve(static_cast<std::size_t>(frames));
    using Clock = std::chrono::steady_clock;
    // Reads the processor time used by the whole process as seconds: 2 s and 500000000 ns give
    // 2.5. The steady clock in the loop measures elapsed time instead.
    const auto processSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
    };
    const double cpuStart = processSeconds();
    for (long long i = 0; i < frames; ++i) {
        const auto start = Clock::now();
        backend.pumpEvents(engine);
        engine.frame(1.0f / 60.0f);
        // Splits the frame in two: up to here events and simulation, after it drawing. gameTimes
        // holds the first part, times the whole.
        const auto simulated = Clock::now();
        backend.present(engine);
        // Wait for the frame to be finished, or only its submission is timed.
        backend.finishDrawing();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        gameTimes.push_back(std::chrono::duration<double, std::milli>(simulated - start).count());
    }
    // Taken right after the loop, so the screenshot, sorting and closing do not count. 600 frames
    // that used 3 s of processor time give 5 ms each; with several threads busy this can exceed
    // the elapsed time of a frame.
    result.cpuMs = (processSeconds() - cpuStart) * 1000.0 / static_cast<double>(frames);
    if (!screenshot.empty() && !backend.screenshot(engine, screenshot, error)) return false;
    // Read while the backend is still open, after the last frame.
    result.stats = backend.renderStats();
    backend.close(engine);

    result.frames = frames;
    result.width = settings.width;
    result.height = settings.height;
    // Read back from the engine, so the report names the level in force rather than the one asked
    // for.
    result.quality = engine.quality().level();
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    // For an even count this is the upper of the two middle values: of 600 frames, index 300. The
    // 90th percentile then takes index 540. Both resist a few slow frames, which the mean does
    // not.
    result.medianMs = sorted[sorted.size() / 2];
    result.p90Ms = sorted[std::min(sorted.size() - 1, sorted.size() * 9 / 10)];
    std::sort(gameTimes.begin(), gameTimes.end());
    // Sorted separately, so this median may come from a different frame than the one for the
    // whole; subtracting the two gives just an estimate of the drawing time.
    result.gameMs = gameTimes[gameTimes.size() / 2];
    double sum = 0.0;
    for (double t : times) sum += t;
    result.meanMs = sum / static_cast<double>(times.size());
    return true;
}

int RenderBench::main(long long frames) {
    Log::setQuiet(true);
    // Every level in turn, unless one is asked for.
    std::vector<int> levels{0, 1, 2, 3};
    // Text that is not a number becomes level 0 through atoi.
    if (const char* q = std::getenv("RIDEOUT_BENCH_QUALITY")) levels = {std::atoi(q)};
    // Null when the variable is unset. The call below passes an empty path in that case and for
    // every level but the last, and run() then takes no picture.
    const char* shot = std::getenv("RIDEOUT_BENCH_SCREENSHOT");
    std::vector<Result> results;
    for (std::size_t n = 0; n < levels.size(); ++n) {
        Result r;
        std::string error;
        // The picture is of the last level drawn.
        if (!run(frames, levels[n], r, error, shot && n + 1 == levels.size() ? shot : "")) {
            std::fprintf(stderr, "rideout: --bench-render: %s\n", error.c_str());
            // Stops at once: levels already measured have been printed, but neither the memory
            // line nor the summary follows.
            return 1;
        }
        std::printf("bench-render: %lld frames at %dx%d, quality %d (%s)\n", r.frames, r.width, r.height, r.quality,
                    Quality::name(r.quality));
        std::printf("  scene: %d meshes in %d batches, %d particles, %d glows\n", r.stats.meshes, r.stats.batches,
                    r.stats.particles, r.stats.glows);
        std::printf("  frame time: median %.2f ms (%.2f of it the engine's frame), 90th percentile %.2f ms, mean %.2f ms\n",
                    r.medianMs, r.gameMs, r.p90Ms, r.meanMs);
        // Processor time counts every thread's work and is not inflated by other programs' load.
        std::printf("  processor time: %.2f ms a frame, all threads together\n", r.cpuMs);
        results.push_back(r);
    }
    // The peak belongs to the process, so after several levels it is the highest of them all and
    // cannot be assigned to one.
    std::printf("  peak memory: %.1f MiB\n", static_cast<double>(Demo::peakMemory()) / (1024.0 * 1024.0));
    if (results.size() > 1) {
        std::printf("bench-render summary (median frame, frames a second):\n");
        // Frames a second is the inverse of the median, so 4 ms shows as 250; a median of zero
        // prints 0 instead of dividing by it.
        for (const Result& r : results)
            std::printf("  %-6s %7.2f ms  %6.1f fps\n", Quality::name(r.quality), r.medianMs,
                        r.medianMs > 0.0 ? 1000.0 / r.medianMs : 0.0);
    }
    return 0;
}

}  // namespace rideout
