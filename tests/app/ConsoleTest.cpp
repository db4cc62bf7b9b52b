// The console in process: each command's answer, its errors, and what it does to the game.
#include "app/Console.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/Program.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Reflection.hpp"
#include "settings/PreferenceKeys.hpp"
#include "support/TempDir.hpp"

namespace rideout {
namespace {

// A record nested in the probe, so that a field path can go one level below the component, as in
// ConsoleProbe.tuning.maxWheelie.
struct ProbeTuning : Record {
    float maxWheelie = 1.5f;
};

// The component that the commands act on. It has one field for each kind of value the console
// reads and writes (whole number, float, bool, string, reference, list, nested record), and
// operations with no argument, with one argument and with a result.
class ConsoleProbe : public Component {
public:
    // Ping adds 1 and Add adds its argument, so a refused call shows as a count that did not move.
    int count = 0;
    int ticks = 0;  ///< frames updated
    float speed = 0.0f;
    bool flag = false;
    // Set by start() alone, so reading true through the console proves that the object has been
    // through a frame since its scene loaded.
    bool started = false;
    std::string label;
    // Written in the scene files as a path: "/Street/Lamp[1]" is the second of two children with
    // the same name, and "." is the object that carries the component.
    Ref<SceneObject> target;
    std::vector<Ref<SceneObject>> points;
    ProbeTuning tuning;

    // The log line is what the log command is expected to return later, so its wording is tied to
    // the answer in the log test.
    void start() override {
        started = true;
        Log::info("probe " + object().name() + " started");
    }
    // Counts one per frame, which gives the until command a field whose value changes at a known
    // rate.
    void update() override { ++ticks; }
    void Ping() { ++count; }
    void Add(int n) { count += n; }
    void Rename(const std::string& s) { label = s; }
    int Count() const { return count; }
};

}  // namespace

// Stands between the two unnamed namespaces: it needs the probe types declared above, but must
// itself have external linkage to be callable from another source file. The type, field and
// operation names given here are the ones the commands below spell out.
void registerConsoleTestTypes(TypeRegistry& types) {
    types.record<ProbeTuning>("ProbeTuning", [](auto& t) { t.fields(RIDEOUT_FIELDS(maxWheelie)); });
    types.component<ConsoleProbe>("ConsoleProbe", [](auto& t) {
        // A member left out of this list has no name the console could find, and its path would be
        // answered with "has no field".
        t.fields(RIDEOUT_FIELDS(count, ticks, speed, flag, started, label, target, points, tuning));
        t.ops(RIDEOUT_OPS(Ping, Add, Rename, Count));
    });
}

namespace {

// Creates the parent folders first, because an output stream does not. The stream is a temporary,
// so the file is flushed and closed when the statement ends, and an existing file is replaced; the
// test with a bad template relies on that to overwrite the Cone.json from SetUp.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Builds a small content folder for each test and drives a real Program through its Console. SetUp
// only writes files; a test calls boot() itself, so it can change the content or the settings
// before anything is loaded.
class ConsoleCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset takes no instance, so it acts on state shared by the whole process. It is done
        // before and after each test to keep one test's build settings out of the next.
        BuildSettings::resetCurrent();
        writeFile(content / "settings/build.json", R"({ "packagename": "p", "developername": "d" })");
        std::filesystem::create_directories(content / "rig");
        std::filesystem::copy_file(std::filesystem::path(RIDEOUT_CONTENT_ROOT) / "rig/rider.json", content / "rig/rider.json",
                                   std::filesystem::copy_options::overwrite_existing);
        // The scene a plain boot starts in. Its one object, /Title, tells the tests which scene is
        // active: it exists after boot and is gone after "load Game".
        writeFile(content / "scenes/Menu.json", R"({ "objects": [ { "name": "Title" } ] })");
        // Three objects carry the tag Light here, two lamps and the inactive Off, so a count of 2
        // shows that inactive objects are left out. The label "a b" has a space in it to check
        // that strings come back in quotes.
        writeFile(content / "scenes/Game.json", R"({ "objects": [
          { "name": "Rider", "tag": "Hero", "position": [1, 2, 3],
            "components": [ { "type": "ConsoleProbe", "fields": { "target": "/Street/Lamp[1]", "label": "a b" } } ] },
          { "name": "Street", "children": [ { "name": "Lamp", "tag": "Light" }, { "name": "Lamp", "tag": "Light" } ] },
          { "name": "Off", "active": false, "tag": "Light" } ] })");
        // The target "." must resolve to the spawned copy itself, which the spawn test checks.
        writeFile(content / "templates/Cone.json", R"({ "objects": [ { "name": "Cone", "tag": "Light",
            "components": [ { "type": "ConsoleProbe", "fields": { "target": "." } } ] } ] })");
    }
    void TearDown() override { BuildSettings::resetCurrent(); }

    // Starts a fresh game and console, and may be called more than once in a test. The console is
    // built on a reference to the program, so the old console has to go before the old program
    // does.
    void boot() {
        console.reset();
        program.reset();
        Program::Settings s;
        s.dataDir = data.str();
        s.contentDir = content.str();
        // A fixed seed, so that each boot starts from the same random state.
        s.seed = 7;
        program = std::make_unique<Program>(s);
        std::string error;
        ASSERT_TRUE(program->boot(error)) << error;
        console = std::make_unique<Console>(*program);
    }
    // Turns the absence of an answer into the text "(no answer)", so blank lines and comments can
    // be listed in a step table beside real commands.
    std::string run(const std::string& line) {
        auto answer = console->execute(line);
        return answer ? *answer : "(no answer)";
    }
    // Looks the probe up afresh on each call, since loading a scene replaces the objects. Gives
    // null while the active scene has no /Rider, as in the menu.
    ConsoleProbe* rider() const {
        SceneObject* o = program->engine().findPath("/Rider");
        return o ? o->get<ConsoleProbe>() : nullptr;
    }

    // Members are destroyed in reverse order: the console first, then the program it refers to,
    // and the two folders only after the program that uses them.
    testing::TempDir content, data;
    std::unique_ptr<Program> program;
    std::unique_ptr<Console> console;
};

// One command and the answer it must give. The steps of a table run in order on the same game, so
// a later answer may depend on an earlier command.
struct Step {
    std::string command;
    std::string answer;  ///< exact, or with a trailing '*' a prefix
};

// Runs the steps one after another and goes on after a mismatch, so one run shows all the wrong
// answers; the trace names the command that gave each of them.
void play(const std::vector<Step>& steps, const std::function<std::string(const std::string&)>& run) {
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        const std::string got = run(s.command);
        // For a prefix, both sides are cut to the length before the '*'. An answer shorter than
        // that is compared whole and so fails. For example, "scale=1 level=0.55000*" accepts
        // whatever digits follow, which keeps float rounding out of the test.
        if (!s.answer.empty() && s.answer.back() == '*')
            EXPECT_EQ(got.substr(0, s.answer.size() - 1), s.answer.substr(0, s.answer.size() - 1)) << got;
        else
            EXPECT_EQ(got, s.answer);
    }
}

// One long session in which the steps build on each other. For instance Ping adds 1 and Add 4 adds
// 4, so Count answers 5, and clearing the preferences makes Car read "none" again after it was 3.
TEST_F(ConsoleCommands, ASessionReadsAndChangesTheGame) {
    boot();
    play({
             {"time", "scale=1 level=0 frame=0"},
             {"exists /Title", "true"},
             {"load Game", "ok"},
             {"exists /Title", "false"},
             {"get /Rider ConsoleProbe.started", "true"},  // its first frame ran
             {"time", "scale=1 level=0.01666666*"},
             {"get /Rider name", "\"Rider\""},
             {"get #Hero position", "(1, 2, 3)"},
             {"get type:ConsoleProbe ConsoleProbe.label", "\"a b\""},
             {"get /Rider ConsoleProbe.target", "/Street/Lamp[1]"},
             {"get /Rider ConsoleProbe.tuning.maxWheelie", "1.5"},
             {"get /Off active", "false"},
             {"set /Rider ConsoleProbe.speed 2.25", "ok"},
             {"get /Rider ConsoleProbe.speed", "2.25"},
             {"set /Rider ConsoleProbe.label \"x \\\"y\\\"\"", "ok"},
             {"get /Rider ConsoleProbe.label", "\"x \\\"y\\\"\""},
             {"set /Rider ConsoleProbe.points [/Street, /Street/Lamp[1]]", "ok"},
             {"get /Rider ConsoleProbe.points", "[/Street, /Street/Lamp[1]]"},
             {"set /Rider ConsoleProbe.target null", "ok"},
             {"get /Rider ConsoleProbe.target", "null"},
             {"set /Rider ConsoleProbe.tuning.maxWheelie 40", "ok"},
             {"set /Rider localEulerAngles (0, 90, 0)", "ok"},
             {"get /Rider rotation", "(0, 90, 0)"},
             {"set /Rider localScale (1, 1, 3)", "ok"},
             {"get /Rider localScale", "(1, 1, 3)"},
             {"set /Rider tag \"Villain\"", "ok"},
             {"count Villain", "1"},
             {"count Light", "2"},  // the inactive one does not count
             {"call /Rider ConsoleProbe.Ping", "ok"},
             {"call /Rider ConsoleProbe.Add 4", "ok"},
             {"call /Rider ConsoleProbe.Count", "5"},
             {"call /Rider ConsoleProbe.Rename \"new\"", "ok"},
             {"get /Rider ConsoleProbe.label", "\"new\""},
             {"prefs get Car", "none"},
             {"prefs set-int Car 3", "ok"},
             {"prefs get Car", "3"},
             {"prefs set-string packagename \"a b\"", "ok"},
             {"prefs get packagename", "\"a b\""},
             {"prefs clear", "ok"},
             {"prefs get Car", "none"},
             {"frames 2", "ok"},
             {"seconds 0.5", "ok"},
             {"time", "scale=1 level=0.55000*"},
             {"", "(no answer)"},
             {"   # a comment", "(no answer)"},
             {"quit", "ok"},
         },
         [this](const std::string& c) { return run(c); });
    // One frame from loading the scene, 2 from "frames 2" and 30 from "seconds 0.5" at 60 frames a
    // second. The same 33 frames give the level time of 0.55 seen in the last time command.
    EXPECT_EQ(program->engine().time().frameCount(), 33u);
    // The set command answered "ok"; this reads the member directly to prove that the nested
    // record itself was changed and not a copy.
    EXPECT_FLOAT_EQ(rider()->tuning.maxWheelie, 40.0f);
    EXPECT_FALSE(console->anyFailed());
    EXPECT_TRUE(console->finished());
}

// Each command here must answer an error and leave the game as it was; the checks after the table
// look for traces of the ones that could have changed something.
TEST_F(ConsoleCommands, BadCommandsAnswerErrorsAndChangeNothing) {
    boot();
    ASSERT_EQ(run("load Game"), "ok");
    // The limits are tested just past their edges: layer 32 after 31, frames 5184001 after
    // 5184000, and window sizes 63 and 8193 outside 64 to 8192. The frame limit is the limit in
    // seconds times the frame rate, 86400 * 60 = 5184000.
    play({
             {"fly", "error: unknown command \"fly\""},
             {"get /Rider", "error: usage: get PATH FIELD"},
             {"get /Rider name extra", "error: usage: get PATH FIELD"},
             {"get /Nobody name", "error: no object at \"/Nobody\""},
             {"get Rider name", "error: no object at \"Rider\""},
             {"get @999999 name", "error: no object at \"@999999\""},
             {"get /Rider speed", "error: unknown field \"speed\"*"},
             {"get /Rider ConsoleProbe.sped", "error: ConsoleProbe has no field \"sped\""},
             {"get /Rider ConsoleProbe.speed.x", "error: ConsoleProbe.speed has no sub-fields"},
             {"get /Street ConsoleProbe.speed", "error: /Street has no ConsoleProbe"},
             {"get /Rider Engine.speed", "error: no component type \"Engine\""},
             {"set /Rider ConsoleProbe.speed fast", "error: bad value \"fast\"*"},
             {"set /Rider ConsoleProbe.speed \"fast\"", "error: ConsoleProbe.speed: expected a number, found a string"},
             {"set /Rider name \"Bob", "error: bad value '\"Bob': unterminated string at column 1"},
             {"set /Rider ConsoleProbe.count 1.5", "error: ConsoleProbe.count: expected a whole number*"},
             {"set /Rider ConsoleProbe.points [/Street, /Gone]", "error: ConsoleProbe.points[1]: no object at \"/Gone\""},
             {"set /Rider ConsoleProbe.speed", "error: usage: set PATH FIELD VALUE"},
             {"set /Rider layer 32", "error: layer takes a whole number from 0 to 31"},
             {"set /Rider position (1, 2)", "error: position takes a vector of 3 finite numbers (x, y, z)"},
             {"set /Rider active 1", "error: active takes true or false, not a number"},
             {"call /Rider ConsoleProbe.Fly", "error: ConsoleProbe has no operation \"Fly\""},
             {"call /Rider ConsoleProbe.Ping 3", "error: ConsoleProbe.Ping takes no argument"},
             {"call /Rider ConsoleProbe.Add", "error: ConsoleProbe.Add takes one argument: a whole number"},
             {"call /Rider ConsoleProbe.Add 1.5", "error: ConsoleProbe.Add takes a whole number*"},
             {"call /Rider Ping", "error: write the operation as Component.Operation, not \"Ping\""},
             {"load Nowhere", "error: scene \"Nowhere\" is not in the build list"},
             {"load 9", "error: no scene at build index 9 (0 to 1)"},
             {"frames -1", "error: frames takes a whole number of frames from 0 to 5184000, not -1"},
             {"frames many", "error: frames takes a whole number of frames from 0 to 5184000, not many"},
             {"frames 5184001", "error: frames takes a whole number of frames from 0 to 5184000*"},
             {"seconds -2", "error: seconds takes a number of seconds from 0 to 86400, not -2"},
             {"seconds 1e300", "error: seconds takes a number of seconds from 0 to 86400, not 1e300"},
             {"seconds nan", "error: seconds takes a number of seconds from 0*"},
             {"until 1 /Rider ConsoleProbe.flag", "error: usage: until S PATH FIELD VALUE"},
             {"until soon /Rider ConsoleProbe.flag true", "error: until takes a number of seconds from 0 to 86400, not soon"},
             {"until 99999 /Rider ConsoleProbe.flag true", "error: until takes a number of seconds from 0 to 86400*"},
             {"until 1 /Nobody name \"x\"", "error: no object at \"/Nobody\""},
             {"until 1 /Rider ConsoleProbe.sped 1", "error: ConsoleProbe has no field \"sped\""},
             {"until 1 /Rider ConsoleProbe.flag maybe", "error: bad value \"maybe\"*"},
             {"get /Street/Lamp[99999999999999999999] name", "error: no object at \"/Street/Lamp[99999999999999999999]\""},
             {"get @99999999999999999999999 name", "error: no object at \"@99999999999999999999999\""},
             {"set /Rider position (nan, 0, 0)", "error: position takes a vector of 3 finite numbers (x, y, z)"},
             {"set /Rider localPosition (1e300, 0, 0)", "error: localPosition takes a vector of 3 finite numbers*"},
             {"set /Rider ConsoleProbe.speed inf", "error: ConsoleProbe.speed: expected a finite number within a float's range, found inf"},
             {"set /Rider ConsoleProbe.speed 1e39", "error: ConsoleProbe.speed: expected a finite number within a float's range*"},
             {"prefs set-int Car x", "error: prefs set-int takes a 32-bit whole number, not x"},
             {"prefs set-int Car 4294967296", "error: prefs set-int takes a 32-bit whole number*"},
             {"prefs set-string Car bare", "error: prefs set-string takes a string in double quotes*"},
             {"prefs set-int \xff\xfe 1", "error: a preference key must be UTF-8 text"},
             {"prefs set-string Car \"\xc3\x28\"", "error: prefs set-string takes a string in double quotes*"},
             {"prefs set-string Car \"open", "error: prefs set-string takes a string in double quotes, not '\"open' "
                                              "(unterminated string at column 1)"},
             {"prefs drop Car", "error: usage: prefs get KEY*"},
             {"key sideways a", "error: usage: key down NAME or key up NAME"},
             {"key down Left Shift", "error: key names are lower case*"},
             {"key down nosuchkey", "error: no key named \"nosuchkey\"*"},
             {"key up gamepad z", "error: no key named \"gamepad z\"*"},
             {"axis Throttle 1", "error: no axis named \"Throttle\" (Horizontal, Vertical)"},
             {"axis Horizontal 2", "error: an axis value is a number from -1 to 1 or off, not 2"},
             {"tilt 1 2", "error: usage: tilt X Y Z"},
             {"tilt 1 2 z", "error: tilt takes three numbers, not z"},
             {"spawn Nothing", "error: no template named \"Nothing\""},
             {"spawn Cone 1 2", "error: usage: spawn TEMPLATE [X Y Z [YAW]]"},
             {"spawn Cone 1 2 x", "error: spawn takes numbers for X Y Z and YAW, not x"},
             {"press /Rider", "error: /Rider has no button, toggle or slider*"},
             {"click /Nobody", "error: no widget at /Nobody"},
             {"screenshot shot.png", "error: no renderer in headless mode*"},
             {"window 800", "error: usage: window WIDTH HEIGHT"},
             {"window 800 600 1", "error: usage: window WIDTH HEIGHT"},
             {"window 63 600", "error: window takes two whole numbers of pixels from 64 to 8192, not 63 600"},
             {"window 800 8193", "error: window takes two whole numbers of pixels from 64 to 8192, not 800 8193"},
             {"window wide 600", "error: window takes two whole numbers of pixels*"},
             {"time now", "error: usage: time"},
             {"quit now", "error: usage: quit"},
         },
         [this](const std::string& c) { return run(c); });
    // A failed command marks the console as failed but does not end the session; "quit now" is
    // refused as well, so the console is not finished either.
    EXPECT_TRUE(console->anyFailed());
    EXPECT_FALSE(console->finished());
    ConsoleProbe* r = rider();
    // "Ping 3" and "Add 1.5" were refused before the operation ran, otherwise the count would have
    // moved.
    EXPECT_EQ(r->count, 0);
    // Exact comparison is right here, because the field must still hold its initial value and no
    // arithmetic has touched it.
    EXPECT_EQ(r->speed, 0.0f);
    EXPECT_TRUE(r->points.empty());  // the failed list was put back
    EXPECT_EQ(r->object().layer(), 0);
    EXPECT_TRUE(r->object().activeSelf());
    // Three kinds of bad value were offered for this key, and none of them may leave an entry
    // behind, not even a default one.
    EXPECT_EQ(program->engine().prefs().find("Car"), std::nullopt);
    EXPECT_EQ(program->engine().countWithTag("Light"), 2u);  // nothing spawned
    EXPECT_FALSE(std::filesystem::exists("shot.png"));
    EXPECT_EQ(program->engine().screen().width, 1920);  // no bad window command resized
    EXPECT_EQ(program->engine().screen().height, 1080);
}

// Even without a window the command has to change the size the engine reports, and the size must
// survive a change of scene.
TEST_F(ConsoleCommands, WindowGivesTheWidgetsTheirScreenHeadless) {
    boot();
    ASSERT_EQ(run("window 1024 768"), "ok");
    EXPECT_EQ(program->engine().screen().width, 1024);
    EXPECT_EQ(program->engine().screen().height, 768);
    ASSERT_EQ(run("load Game"), "ok");  // a scene loaded later lays out on the same screen
    EXPECT_EQ(program->engine().screen().width, 1024);
}

// Covers the three ways until can end: the value appears during the run, it is there from the
// start, or the limit is reached first.
TEST_F(ConsoleCommands, UntilRunsFramesUntilAFieldReadsTheValue) {
    boot();
    ASSERT_EQ(run("load Game"), "ok");
    ConsoleProbe* r = rider();
    // The starting tick count is read and not assumed, so the test does not depend on how many
    // frames loading the scene ran.
    const int first = r->ticks;
    const auto frameAt = [this] { return program->engine().time().frameCount(); };
    auto before = frameAt();
    // Stops on the frame the value first shows, not at the limit.
    EXPECT_EQ(run("until 60 /Rider ConsoleProbe.ticks " + std::to_string(first + 10)), "ok");
    // The limit of 60 seconds would be 3600 frames, so exactly 10 shows that the field is checked
    // after each frame.
    EXPECT_EQ(frameAt() - before, 10u);
    // Already so: no frame runs.
    before = frameAt();
    EXPECT_EQ(run("until 5 #Hero ConsoleProbe.ticks " + std::to_string(first + 10)), "ok");
    EXPECT_EQ(frameAt(), before);
    // Object fields too, and a value set meanwhile.
    r->flag = true;
    // With a limit of 0 no frame can run, so "ok" means that the field is read once before the
    // limit is applied.
    EXPECT_EQ(run("until 0 /Rider ConsoleProbe.flag true"), "ok");
    EXPECT_EQ(run("until 0 /Rider name \"Rider\""), "ok");
    // Never so: the limit's frames run, and the answer says what it read.
    before = frameAt();
    EXPECT_EQ(run("until 0.5 /Rider ConsoleProbe.flag false"),
              "error: /Rider ConsoleProbe.flag is true, not false, after 0.5 s");
    // 0.5 s at 60 frames a second is 30 frames. Running out of time is an error and counts towards
    // anyFailed.
    EXPECT_EQ(frameAt() - before, 30u);
    EXPECT_TRUE(console->anyFailed());
}

// Key commands take effect in the frames that follow them, so each group of commands ends with
// "frames 1" before the input is read.
TEST_F(ConsoleCommands, InputCommandsReachTheEngine) {
    boot();
    Input& input = program->engine().input();
    // The name "left shift" has a space in it, so this also checks that the rest of the line is
    // taken as the key's name.
    play({{"key down left shift", "ok"}, {"key down a", "ok"}, {"frames 1", "ok"}}, [this](const std::string& c) { return run(c); });
    EXPECT_TRUE(input.key("left shift"));
    EXPECT_TRUE(input.keyDown("a"));  // pressed in the first frame it is held
    EXPECT_LT(input.axis("Horizontal"), 0.0f);
    play({{"frames 1", "ok"}}, [this](const std::string& c) { return run(c); });
    EXPECT_TRUE(input.key("a"));
    // A key press is reported as new for one frame only; in the second frame the key is still held
    // but keyDown is false again.
    EXPECT_FALSE(input.keyDown("a"));
    play({{"key up a", "ok"}, {"axis Vertical 0.5", "ok"}, {"tilt 0.5 0 -1", "ok"}, {"frames 1", "ok"}},
         [this](const std::string& c) { return run(c); });
    EXPECT_TRUE(input.keyUp("a"));
    // The exact value after a single frame shows that an axis set by command is not eased towards
    // its target.
    EXPECT_FLOAT_EQ(input.axis("Vertical"), 0.5f);
    EXPECT_EQ(input.accelerometer(), glm::vec3(0.5f, 0.0f, -1.0f));
    // No frame runs after this command: taking the override off must show at once, and with "a"
    // released and no vertical key held the axis reads 0.
    play({{"axis Vertical off", "ok"}}, [this](const std::string& c) { return run(c); });
    EXPECT_FLOAT_EQ(input.axis("Vertical"), 0.0f);
}

// Runs in the menu scene, which has no object tagged Light, so the count of 1 at the end is the
// spawned cone alone.
TEST_F(ConsoleCommands, SpawnPlacesATemplateCopyAndAnswersItsId) {
    boot();
    // The numbers are X Y Z and then the yaw in degrees: position (1, 0, 2) and rotation (0, 90,
    // 0).
    const std::string id = run("spawn Cone 1 0 2 90");
    ASSERT_EQ(id.substr(0, 1), "@") << id;
    // The answer is an id with "@" in front, which findPath and the commands accept wherever a
    // path is accepted.
    SceneObject* cone = program->engine().findPath(id);
    ASSERT_NE(cone, nullptr);
    EXPECT_EQ(cone->name(), "Cone");
    EXPECT_EQ(cone->get<ConsoleProbe>()->target.get(), cone);
    play({{"get " + id + " position", "(1, 0, 2)"}, {"get " + id + " rotation", "(0, 90, 0)"},
          {"get " + id + " ConsoleProbe.target", "/Cone"}, {"exists /Cone", "true"}, {"count Light", "1"}},
         [this](const std::string& c) { return run(c); });
}

// Feeds a whole script through the stream form of run. The first log is empty because the menu has
// no probe; the second has the line from the probe's start(); the third is empty again because
// reading the log also empties it.
TEST_F(ConsoleCommands, LogAnswersTheInformationLinesSinceTheLastLog) {
    boot();
    std::istringstream in("log\nload Game\nlog\nlog\n");
    std::ostringstream out;
    EXPECT_EQ(console->run(in, out), 0);
    EXPECT_EQ(out.str(), "[]\nok\n[\"probe Rider started\"]\n[]\n");
}

TEST_F(ConsoleCommands, WidgetCommandsGoThroughTheInstalledHook) {
    struct Fake : WidgetEvents {
        // Points to a vector owned by the test, because the fake itself is moved into the program
        // and the test has no handle on it afterwards.
        std::vector<std::string>* seen;
        bool deliver(Engine&, SceneObject& o, Kind kind, std::string& error) override {
            // The comma expression sets the error text and then returns false, which tells the
            // caller that the event was not delivered.
            if (o.name() != "Title") return error = "no widget at " + pathOf(o), false;
            // Records the kind as a number, so the test also fixes the order of the enumerators:
            // press 0, release 1, click 2.
            seen->push_back(std::to_string(static_cast<int>(kind)) + " " + o.name());
            return true;
        }
    };
    boot();
    std::vector<std::string> seen;
    auto fake = std::make_unique<Fake>();
    fake->seen = &seen;
    program->setWidgetEvents(std::move(fake));
    play({{"press /Title", "ok"}, {"release /Title", "ok"}, {"click /Title", "ok"}, {"click /Nobody", "error: no widget at /Nobody"}},
         [this](const std::string& c) { return run(c); });
    // "/Nobody" names no object, so there is nothing to hand to deliver; its error comes from the
    // console, and only three events are recorded.
    EXPECT_EQ(seen, (std::vector<std::string>{"0 Title", "1 Title", "2 Title"}));
}

// The exit code is 1 if any command failed, although the commands after it still run. Blank lines
// and notes print nothing, a "false" answer is not an error, a carriage return at the end of a
// line is ignored, and what follows quit is never run.
TEST_F(ConsoleCommands, RunStopsAtQuitAndReportsAnyError) {
    struct Case {
        std::string input;
        std::string output;
        int code;
    };
    const std::vector<Case> cases = {
        {"exists /Title\n\n# note\nexists /Nobody\n", "true\nfalse\n", 0},
        {"fly\nexists /Title\n", "error: unknown command \"fly\"\ntrue\n", 1},
        {"exists /Title\r\nquit\nfly\n", "true\nok\n", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // A new console for each case, since a console remembers that a command failed or that it
        // has finished.
        boot();
        std::istringstream in(c.input);
        std::ostringstream out;
        EXPECT_EQ(console->run(in, out), c.code);
        EXPECT_EQ(out.str(), c.output);
    }
}

TEST_F(ConsoleCommands, PreferencesSetInTheConsoleAreOnDiskAfterShutdown) {
    boot();
    play({{"prefs set-int Control 2", "ok"}}, [this](const std::string& c) { return run(c); });
    program->shutdown();
    // A second Preferences object reads the folder from scratch, so the value can only have come
    // from the disk. The default of 0 differs from the 2 that was set, so a missing entry fails
    // the test.
    Preferences reread;
    reread.open(data.str());
    EXPECT_EQ(reread.getInt("Control", 0), 2);
}

TEST_F(ConsoleCommands, BootRefusesABadDataFileAndWritesNothing) {
    // Replaces the good template with one that has a bool in a float field. No scene uses the
    // template, so the refusal shows that boot checks templates before they are needed.
    writeFile(content / "templates/Cone.json", R"({ "objects": [ { "name": "Cone", "components": [ { "type": "ConsoleProbe",
        "fields": { "speed": true } } ] } ] })");
    Program::Settings s;
    // A folder that does not exist yet, so that any write by the refused boot would show up as its
    // creation.
    s.dataDir = (data / "fresh").string();
    s.contentDir = content.str();
    // A local program instead of the fixture's boot(), which asserts that booting succeeds.
    Program p(s);
    std::string error;
    EXPECT_FALSE(p.boot(error));
    EXPECT_NE(error.find("templates/Cone.json: objects[0].components[0].fields.speed: expected a number"),
              std::string::npos)
        << error;
    // The order inside boot matters here: the content has to be checked before the data folder is
    // created.
    EXPECT_FALSE(std::filesystem::exists(data / "fresh"));
}

// Sets up the program by hand, because boot() offers no way to ask for a scene.
TEST_F(ConsoleCommands, BootThroughIndexZeroToTheAskedScene) {
    Program::Settings s;
    s.dataDir = data.str();
    s.contentDir = content.str();
    s.scene = "Game";
    program = std::make_unique<Program>(s);
    std::string error;
    ASSERT_TRUE(program->boot(error)) << error;
    EXPECT_EQ(program->engine().activeSceneName(), "Game");
    EXPECT_EQ(program->engine().time().frameCount(), 1u);  // the frame build index 0 ran

    s.scene = "Nowhere";
    Program bad(s);
    EXPECT_FALSE(bad.boot(error));
    // The same text as the load command's error, but with the option's name in front in place of
    // "error", so that it makes sense on a command line.
    EXPECT_EQ(error, "--scene: scene \"Nowhere\" is not in the build list");
}

}  // namespace
}  // namespace rideout
