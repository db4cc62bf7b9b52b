// The built `rideout` program from the outside: its console through a pipe, its exit codes, and
// what its command line refuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "support/TempDir.hpp"

namespace rideout {
namespace {

namespace fs = std::filesystem;

/// `rideout` running with pipes on its standard input and output; standard error goes to a file.
class RideoutProcess {
public:
    // Makes two pipes and forks. The child puts its pipe ends on standard input and output and
    // becomes the program; the parent keeps the opposite ends for `send` and `fill`. A failed pipe
    // throws, which fails the test.
    RideoutProcess(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                   const fs::path& stderrFile) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        // Child side. It must close its copy of the input's write end, or it would hold its own
        // input open and never see the end that `closeInput` signals.
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            // Truncated on each start, so after several runs with the same file the test reads the
            // messages of the latest one alone.
            const int err = ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(err, 2);
            ::close(in[1]);
            ::close(out[0]);
            // Set after the fork, so the test program's own environment stays as it was. Variables
            // not named here are inherited.
            for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
            // `execv` takes non-const pointers and needs a null pointer at the end. The pointers
            // borrow from `args`, which outlives the call.
            std::vector<char*> argv{const_cast<char*>(RIDEOUT_BINARY)};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(RIDEOUT_BINARY, argv.data());
            // Reached only if `execv` fails. `_Exit` leaves without running the test program's
            // exit handlers or flushing its copied buffers a second time, and `wait` then reports
            // 127.
            std::_Exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
    }
    // Also covers a test that an ASSERT ended early: a child not yet waited for is killed and then
    // reaped, so it neither runs on nor stays as a zombie.
    ~RideoutProcess() {
        closeInput();
        if (fromChild_ >= 0) ::close(fromChild_);
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // Adds the newline that ends a command. The text goes out in one write, so a line with a
    // newline inside sends several commands together. If the program has gone, the write fails and
    // is reported, since the fixture ignores SIGPIPE.
    void send(const std::string& line) {
        const std::string text = line + "\n";
        if (::write(toChild_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            ADD_FAILURE() << "could not write \"" << line << "\" to rideout";
    }
    /// Sends a command and reads its one answer line.
    std::string ask(const std::string& command) {
        send(command);
        return readLine();
    }
    // Takes one line from `buffer_`, reading more until a newline is there. A read may bring
    // several lines or part of one: from "ok\ntr" this returns "ok" and keeps "tr" for the next
    // call. At the end an unfinished line is returned as it is, and after that a marker text that
    // shows up clearly in a failed comparison.
    std::string readLine() {
        while (true) {
            const auto nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            if (!fill()) {
                std::string rest = buffer_;
                buffer_.clear();
                return rest.empty() ? "(end of output)" : rest;
            }
        }
    }
    // The program sees the end of its input, which ends a console session. The descriptor is reset
    // to -1, so the destructor's second call does nothing.
    void closeInput() {
        if (toChild_ >= 0) ::close(toChild_);
        toChild_ = -1;
    }
    /// Whatever is still to come on standard output.
    std::string readRest() {
        // Reads until the program closes its output or the time limit passes, so the input should
        // be closed or `quit` sent first. Otherwise a waiting console would hold this up for the
        // full limit.
        while (fill()) {
        }
        std::string rest = buffer_;
        buffer_.clear();
        return rest;
    }
    pid_t pid() const { return pid_; }
    // Gives the exit code, or 128 plus the signal number if a signal ended the program: SIGKILL,
    // 9, gives 137. Setting `waited_` keeps the destructor from signalling a process id that may
    // by then belong to another process.
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    // A generous limit so a broken program fails the test instead of hanging it.
    bool fill() {
        // The limit is 120 s for each wait, not for the whole run. When the program closes its
        // output, `poll` returns at once and `read` gives 0, so end, timeout and error all come
        // back as false.
        pollfd p{fromChild_, POLLIN, 0};
        if (::poll(&p, 1, 120000) <= 0) return false;
        char chunk[4096];
        const ssize_t n = ::read(fromChild_, chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
    bool waited_ = false;
    // Bytes read from the program but not yet handed out, shared by `readLine` and `readRest`.
    std::string buffer_;
};

// A file that can't be opened gives an empty string, so a check that some text is absent needs
// another one showing that the file was there.
std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class RideoutProgram : public ::testing::Test {
protected:
    // Writing to a program that has already exited would otherwise kill the whole test run by
    // signal. Ignored, it makes `write` return an error, which `send` reports.
    static void SetUpTestSuite() { ::signal(SIGPIPE, SIG_IGN); }

    // The data folder named here differs from the one in `--data-dir`. The tests look for files
    // under `data()`, so they also rely on the argument winning over the variable.
    std::map<std::string, std::string> env() const {
        return {{"RIDEOUT_CONTENT_DIR", RIDEOUT_CONTENT_ROOT}, {"RIDEOUT_DATA_DIR", (tmp / "unused").string()}};
    }
    std::vector<std::string> consoleArgs() const { return {"--headless", "--console", "--data-dir", data().string()}; }
    fs::path data() const { return tmp / "data"; }
    std::string errors() const { return readFile(tmp / "stderr.txt"); }

    // GoogleTest builds a new fixture for each test, so tests share no data folder, while all the
    // programs started within one test do.
    testing::TempDir tmp;
};

TEST_F(RideoutProgram, ConsoleDrivesTheTouchControlsThroughAPipe) {
    RideoutProcess p(consoleArgs(), env(), tmp / "stderr.txt");
    const std::string c = "/CanvasCotroller";
    struct Step {
        std::string command, answer;
    };
    // The order matters: the preference is set before the scene loads, and each `get` reads what
    // the steps before it left. The touch button sets `moveLeft` first, so the tilt to the right
    // must both set `moveRight` and clear the left flag.
    const std::vector<Step> steps = {
        {"prefs set-int Control 2", "ok"},
        {"load Game", "ok"},
        {"call /GameManager GameManager.Resume", "ok"},  // past the tap-to-start freeze
        {"get " + c + " CanvasController.tilt", "true"},
        {"call " + c + " CanvasController.MoveLeftOn", "ok"},
        {"get " + c + " CanvasController.moveLeft", "true"},
        {"tilt 0.5 0 -1", "ok"},
        {"frames 3", "ok"},
        {"get " + c + " CanvasController.moveRight", "true"},
        {"get " + c + " CanvasController.moveLeft", "false"},
        {"tilt -0.5 0 -1", "ok"},
        {"frames 1", "ok"},
        {"get " + c + " CanvasController.moveLeft", "true"},
        {"tilt 0.05 0 -1", "ok"},  // level: both released
        {"seconds 0.1", "ok"},
        {"get " + c + " CanvasController.moveLeft", "false"},
        {"get " + c + " name", "\"CanvasCotroller\""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        EXPECT_EQ(p.ask(s.command), s.answer) << errors();
    }
    // 11 frames of 1/60 s since the start; the ride ran 10 of them after the tap-to-start freeze.
    const std::string time = p.ask("time");
    // The ride's frames are 3 + 1 + 6, the 6 from `seconds 0.1`, and 10 / 60 is 0.1666 and on.
    // Comparing 20 characters stops after the fourth decimal, so the rounding of later digits
    // doesn't matter.
    EXPECT_EQ(time.substr(0, 20), "scale=1 level=0.1666") << time;
    EXPECT_EQ(time.substr(time.size() - 9), " frame=11") << time;
    // No answer to these: the next line read is the answer to `exists`.
    p.send("# a comment");
    p.send("");
    EXPECT_EQ(p.ask("exists " + c), "true");
    // These answers are compared without their last character. The `*` marks an answer that goes
    // on with more text; in the others it is the closing quote that goes unchecked.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"get /Nobody name", "error: no object at \"/Nobody\""},
        {"get " + c + " CanvasController.sideways", "error: CanvasController has no field \"sideways\""},
        {"set " + c + " CanvasController.moveLeft maybe", "error: bad value \"maybe\"*"},
        {"set " + c + " CanvasController.moveLeft \"yes\"", "error: CanvasController.moveLeft: expected true or false*"},
    };
    for (const auto& [command, answer] : bad) {
        SCOPED_TRACE(command);
        const std::string got = p.ask(command);
        EXPECT_EQ(got.substr(0, answer.size() - 1), answer.substr(0, answer.size() - 1)) << got;
    }
    // Both refused `set` commands must leave the field as the steps left it.
    EXPECT_EQ(p.ask("get " + c + " CanvasController.moveLeft"), "false");
    p.closeInput();
    EXPECT_EQ(p.readRest(), "");  // stdout holds nothing but the answers
    // The console went on answering after the bad commands, but a session in which some failed
    // ends with 1 instead of 0.
    EXPECT_EQ(p.wait(), 1);
}

TEST_F(RideoutProgram, ACleanSessionExitsZeroAndPreferencesLastAcrossRuns) {
    {
        // The braces end this process before the second one starts, so the data folder has a
        // single user at a time.
        RideoutProcess first(consoleArgs(), env(), tmp / "stderr.txt");
        EXPECT_EQ(first.ask("prefs set-int Control 2"), "ok");
        // "fly" waits in the pipe behind "quit" and is never read (sent together: once quit is
        // answered the program may be gone before a later write).
        EXPECT_EQ(first.ask("quit\nfly"), "ok");
        EXPECT_EQ(first.readRest(), "");
        EXPECT_EQ(first.wait(), 0) << errors();
    }
    RideoutProcess second(consoleArgs(), env(), tmp / "stderr.txt");
    // The value comes from the data folder, as this process was never told it. The scene, loaded
    // by number this time, then has tilt steering switched on by it.
    EXPECT_EQ(second.ask("prefs get Control"), "2");
    EXPECT_EQ(second.ask("load 1"), "ok");
    EXPECT_EQ(second.ask("get /CanvasCotroller CanvasController.tilt"), "true");
    second.closeInput();
    EXPECT_EQ(second.readRest(), "");
    EXPECT_EQ(second.wait(), 0) << errors();
    EXPECT_TRUE(fs::exists(data() / "rideout.log"));
}

TEST_F(RideoutProgram, RefusesBadArguments) {
    struct Case {
        std::vector<std::string> args;
        std::string stderrFragment;
    };
    // The fragment names the option to look at, which may be one that is absent: `--bike` without
    // a demo is answered with `--demo`, and `--after` alone with `--screenshot`.
    const std::vector<Case> cases = {
        {{"--bogus"}, "--bogus"},
        {{"--frames", "many"}, "--frames"},
        {{"--frames", "-3"}, "--frames"},
        {{"--bike", "1"}, "--demo"},
        {{"--after", "2"}, "--screenshot"},
        {{"--demo", "5", "--bike", "9"}, "--bike"},
        {{"--headless", "--scene", "Nowhere", "--frames", "1"}, "--scene: scene \"Nowhere\" is not in the build list"},
        {{"--demo", "abc"}, "--demo: \"abc\" is not a number of seconds above 0"},
        {{"--demo", "0"}, "--demo: \"0\" is not a number of seconds above 0"},
        {{"--bench-render", "-1"}, "--bench-render: \"-1\" is not a whole number of frames above 0"},
        // Checked before any riding: a headless demo has no picture to take.
        {{"--demo", "600", "--screenshot", "shot.png"}, "--screenshot: a demo draws only with --window"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        std::vector<std::string> args = c.args;
        // Appended to every case, so the missing folder at the end shows that the refusal came
        // before anything was created.
        args.insert(args.end(), {"--data-dir", data().string()});
        RideoutProcess p(args, env(), tmp / "stderr.txt");
        p.closeInput();
        EXPECT_EQ(p.readRest(), "");
        // Exit code 2 stands for a start that was refused, apart from the 1 of a console session
        // that ran with errors.
        EXPECT_EQ(p.wait(), 2);
        EXPECT_NE(errors().find(c.stderrFragment), std::string::npos) << errors();
        EXPECT_LT(errors().size(), 300u) << "a short message";
        EXPECT_FALSE(fs::exists(data()));
    }
}

TEST_F(RideoutProgram, SaysItsVersion) {
    RideoutProcess p({"--version", "--data-dir", data().string()}, env(), tmp / "stderr.txt");
    p.closeInput();
    const std::string out = p.readRest();
    // `rfind` from position 0 finds the text only at the very start. After it any digit will do,
    // so a new version number doesn't break the test.
    EXPECT_EQ(out.rfind("rideout ", 0), 0u) << out;
    EXPECT_NE(out.find_first_of("0123456789"), std::string::npos) << out;
    EXPECT_EQ(p.wait(), 0) << errors();
    EXPECT_FALSE(fs::exists(data()));
}

TEST_F(RideoutProgram, ABadDataFileStopsTheBootAndWritesNothing) {
    // The test breaks a scene file, so it works on a copy and points the program there. The
    // shipped content stays untouched for the other tests.
    fs::copy(RIDEOUT_CONTENT_ROOT, tmp / "content", fs::copy_options::recursive);
    // Well-formed JSON with a number where the field needs true or false, so it is the field check
    // that refuses it, not the parser. The temporary stream closes at the end of the statement,
    // before the program starts.
    std::ofstream(tmp / "content/scenes/Game.json") << R"({ "objects": [ { "name": "CanvasCotroller",
        "components": [ { "type": "CanvasController", "fields": { "moveLeft": 3 } } ] } ] })";
    auto e = env();
    e["RIDEOUT_CONTENT_DIR"] = (tmp / "content").string();
    RideoutProcess p(consoleArgs(), e, tmp / "stderr.txt");
    p.closeInput();
    EXPECT_EQ(p.readRest(), "");
    EXPECT_EQ(p.wait(), 2);
    EXPECT_NE(errors().find((tmp / "content/scenes/Game.json").string() +
                            ": objects[0].components[0].fields.moveLeft: expected true or false, found a number"),
              std::string::npos)
        << errors();
    EXPECT_FALSE(fs::exists(data()));
}

// A start on content that passed before skips reading and building every scene and template again;
// any change to a file brings the whole check back, so a file broken since is still refused.
TEST_F(RideoutProgram, ContentThatPassedIsNotCheckedAgainUntilAFileChanges) {
    const fs::path content = tmp / "content";
    const std::string skipped = "content unchanged since it last passed the check";
    auto e = env();
    e["RIDEOUT_CONTENT_DIR"] = content.string();
    // One full start and exit with a single frame, returning the exit code. It uses the same
    // content copy and data folder each time, so a later start can find what an earlier one
    // recorded.
    auto start = [&] {
        RideoutProcess p({"--headless", "--frames", "1", "--data-dir", data().string()}, e, tmp / "stderr.txt");
        p.closeInput();
        EXPECT_EQ(p.readRest(), "");
        return p.wait();
    };
    // The record a passed check leaves in the data folder. It is only compared for equality; its
    // format doesn't matter here.
    auto stamp = [&] { return readFile(data() / "content.checked"); };
    fs::copy(RIDEOUT_CONTENT_ROOT, content, fs::copy_options::recursive);
    ASSERT_EQ(start(), 0) << errors();
    EXPECT_EQ(readFile(data() / "rideout.log").find(skipped), std::string::npos) << "the first start checks all";
    const std::string passed = stamp();
    ASSERT_FALSE(passed.empty());
    // With the log gone, the text searched for next can come only from the second start.
    fs::remove(data() / "rideout.log");
    ASSERT_EQ(start(), 0) << errors();
    EXPECT_NE(readFile(data() / "rideout.log").find(skipped), std::string::npos);

    struct Edit {
        std::string file, from, to, place;
    };
    // Two edits change a value's type in a file that passed, and the last adds a new file, so an
    // addition must bring the check back as well. An empty `from` marks such a new file.
    const std::vector<Edit> edits = {
        {"scenes/Game.json", "\"fieldOfView\": 60", "\"fieldOfView\": \"60\"",
         "objects[1].components[0].fields.fieldOfView: "},
        {"templates/Saloon.json", "\"mass\": 1350", "\"mass\": true", "objects[0].components[0].fields.mass: "},
        {"scenes/Zz.json", "", R"({"objects": [{"name": "A/B"}]})", "objects[0].name: "},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.file);
        const fs::path file = content / edit.file;
        const std::string before = fs::exists(file) ? readFile(file) : "";
        std::string after = before;
        if (edit.from.empty()) {
            after = edit.to;
        } else {
            const auto at = after.find(edit.from);
            // If the shipped file no longer holds this text, the test stops here rather than
            // starting on unchanged content.
            ASSERT_NE(at, std::string::npos);
            after.replace(at, edit.from.size(), edit.to);
        }
        std::ofstream(file, std::ios::binary) << after;
        // Taken just before the start, since the log already holds lines from the successful one.
        // An equal size afterwards shows that nothing was appended.
        const auto logBefore = fs::file_size(data() / "rideout.log");
        EXPECT_EQ(start(), 2);
        EXPECT_NE(errors().find("rideout: " + file.string() + ": " + edit.place), std::string::npos) << errors();
        EXPECT_EQ(stamp(), passed) << "a refused start records nothing";
        EXPECT_EQ(fs::file_size(data() / "rideout.log"), logBefore) << "nor writes its log";
        // Undone after each edit, so the next one is the only fault in the content. The added file
        // has to be removed, because left empty it would still be a change.
        if (edit.from.empty()) fs::remove(file);
        else std::ofstream(file, std::ios::binary) << before;
    }
    // Put back as it was, the content is the one that passed.
    fs::remove(data() / "rideout.log");
    // The files were rewritten and have newer times, yet the check is skipped, so the record must
    // go by what they hold and not by when they were written.
    ASSERT_EQ(start(), 0) << errors();
    EXPECT_NE(readFile(data() / "rideout.log").find(skipped), std::string::npos);
}

// The network library is opened by the first fetch and the window's backend by the first window
// (or key name), not at start: a headless ride maps neither, nor what they pull in.
TEST_F(RideoutProgram, AHeadlessStartMapsNeitherTheNetworkNorTheWindowLibraries) {
    RideoutProcess p(consoleArgs(), env(), tmp / "stderr.txt");
    ASSERT_EQ(p.ask("load Game"), "ok") << errors();
    // A loaded scene and a second of riding come first, so a library that the ride itself pulled
    // in would show up in the list.
    ASSERT_EQ(p.ask("seconds 1"), "ok");
    // Read anew on each call, as the list changes when a library is loaded. The process must still
    // be running, so these reads come before `quit`.
    auto maps = [&] { return readFile("/proc/" + std::to_string(p.pid()) + "/maps"); };
    // Without this check an unreadable list would come back empty, and every search for an absent
    // library would pass.
    ASSERT_NE(maps().find("libstdc++"), std::string::npos) << "the process's libraries can be read";
    for (const char* library : {"libcurl", "libssl", "rideout-desktop.so", "libSDL2", "libepoxy", "libopenal"})
        EXPECT_EQ(maps().find(library), std::string::npos) << library;
    // A key name is the window's input's: asking for one loads its backend, and only then.
    EXPECT_EQ(p.ask("key down left shift"), "ok");
    EXPECT_NE(maps().find("rideout-desktop.so"), std::string::npos);
    EXPECT_EQ(p.ask("quit"), "ok");
    EXPECT_EQ(p.wait(), 0) << errors();
}

TEST_F(RideoutProgram, HeadlessFramesRunAndQuit) {
    // With a frame count and no console the program ends by itself after the fifth frame. The seed
    // is looked for in the log, since standard output must stay empty.
    RideoutProcess p({"--headless", "--scene", "Game", "--frames", "5", "--seed", "3", "--data-dir", data().string()},
                     env(), tmp / "stderr.txt");
    p.closeInput();
    EXPECT_EQ(p.readRest(), "");
    EXPECT_EQ(p.wait(), 0) << errors();
    EXPECT_NE(readFile(data() / "rideout.log").find("random seed 3"), std::string::npos);
}

// What a hostile data file could hold: each must stop the boot with exit 2 and a message naming
// the file, the place and the reason, before the data folder exists.
enum class Fault { Huge, NegativeHuge, LongIndex, DeepArrays, DeepObjects };

// Wraps `inner` in `depth` pairs: "[", "1", "]" with depth 2 gives "[[1]]". The space is reserved
// up front because the depths used here make very long strings.
std::string nested(const std::string& open, const std::string& inner, const std::string& close, int depth) {
    std::string out;
    out.reserve((open.size() + close.size()) * static_cast<std::size_t>(depth) + inner.size());
    for (int i = 0; i < depth; ++i) out += open;
    out += inner;
    for (int i = 0; i < depth; ++i) out += close;
    return out;
}

// `slot` goes where each file kind has a value of its own: a number, an index, a nested value.
std::string faultValue(Fault f) {
    // 1e999 is beyond a double, which ends near 1.8e308, and the 20-digit number is beyond 64
    // bits, whose largest value is 18446744073709551615. The nested values go 100000 deep, ten
    // times the limit of 10000 levels.
    switch (f) {
        case Fault::Huge: return "1e999";
        case Fault::NegativeHuge: return "-1e999";
        case Fault::LongIndex: return "99999999999999999999";
        case Fault::DeepArrays: return nested("[", "1", "]", 100000);
        case Fault::DeepObjects: return nested("{\"a\": ", "1", "}", 100000);
    }
    // Not reached with the enumerators above, which all return; it gives the function a value on
    // every path.
    return "";
}

TEST_F(RideoutProgram, HostileDataFilesStopTheBootBeforeAnythingIsWritten) {
    struct Kind {
        std::string file;
        std::function<std::string(Fault)> text;
        std::string indexError;  ///< what a 20-digit number or index gives in this file
    };
    // Built once, outside the loops, as it is about 2.9 million characters long. Each level is an
    // object inside a `children` array, so it nests the object tree itself and not just one
    // field's value.
    const std::string deepChildren = nested(R"({"name": "N", "children": [)", R"({"name": "Leaf"})", "]}", 100000);
    // Puts each fault where a scene has a matching place: deep objects as children, the long index
    // in a reference, deep arrays as a field's value, and the huge numbers as a position
    // coordinate. `ref` matters only for the long index.
    auto tree = [&](Fault f, const std::string& ref) -> std::string {
        if (f == Fault::DeepObjects) return R"({"objects": [)" + deepChildren + "]}";
        if (f == Fault::LongIndex)
            return R"({"objects": [{"name": "A", "children": [{"name": "W"}]}, {"name": "B", "components": [
                {"type": "WheelSkidmarks", "fields": {"skidCaller": ")" + ref + R"("}}]}]})";
        if (f == Fault::DeepArrays)
            return R"({"objects": [{"name": "A", "components": [{"type": "WheelSkidmarks", "fields": {"startSlipValue": )" +
                   faultValue(f) + "}}]}]}";
        return R"({"objects": [{"name": "A", "position": [)" + faultValue(f) + ", 0, 0]}]}";
    };
    const std::vector<Kind> kinds = {
        {"scenes/Game.json", [&](Fault f) { return tree(f, "/A/W[99999999999999999999]"); },
         "bad index in \"W[99999999999999999999]\""},
        {"templates/Hostile.json",
         [&](Fault f) {
             // A template has one root; its references are relative to it.
             std::string t = tree(f, "./W[99999999999999999999]");
             // The scene text for this fault has two root objects, so the template needs its own,
             // with the wheel as a child of the one root.
             if (f == Fault::LongIndex)
                 t = R"({"objects": [{"name": "A", "children": [{"name": "W"}], "components": [
                     {"type": "WheelSkidmarks", "fields": {"skidCaller": "./W[99999999999999999999]"}}]}]})";
             return t;
         },
         "bad index in \"W[99999999999999999999]\""},
        {"settings/ads.json",
         [](Fault f) {
             // The added empty string turns the literal into a `std::string`. Both returns of a
             // lambda without a stated return type must have the same type.
             if (f == Fault::LongIndex) return R"({"seed": 99999999999999999999})" + std::string();
             return R"({"loadDelay": )" + faultValue(f) + "}";
         },
         "\"seed\" must be a whole number"},
        {"settings/build.json",
         [](Fault f) { return R"({"developername": "d", "packagename": )" + faultValue(f) + "}"; },
         "\"packagename\" must be a string"},
        {"rig/rider.json",
         [](Fault f) {
             return R"({"bones": [{"name": "Hips", "offset": [0, 0, 0]}], "chains": [], "joints": [],
                 "bodies": [{"bone": "Hips", "radius": 0.1, "length": 0.3, "mass": 1, "axis": )" +
                    faultValue(f) + "}]}";
         },
         "bodies[0].axis"},
    };
    const fs::path content = tmp / "content";
    for (const Kind& kind : kinds) {
        for (const Fault fault : {Fault::Huge, Fault::NegativeHuge, Fault::LongIndex, Fault::DeepArrays, Fault::DeepObjects}) {
            // Cut to 20 characters for the trace, as the nested values run to hundreds of
            // thousands.
            const std::string value = faultValue(fault).substr(0, 20);
            SCOPED_TRACE(kind.file + " with " + value);
            // A fresh copy for each of the 25 starts, so the file under test is the only broken
            // one and none is left over from the kind before.
            fs::remove_all(content);
            fs::copy(RIDEOUT_CONTENT_ROOT, content, fs::copy_options::recursive);
            std::ofstream(content / kind.file) << kind.text(fault);
            auto e = env();
            e["RIDEOUT_CONTENT_DIR"] = content.string();
            RideoutProcess p(consoleArgs(), e, tmp / "stderr.txt");
            p.closeInput();
            EXPECT_EQ(p.readRest(), "");
            EXPECT_EQ(p.wait(), 2);
            std::string reason;
            // The expected reason depends on the fault and not on the file, except for the long
            // index. So `packagename`, which must be a string, still has to report 1e999 as too
            // large rather than as the wrong type.
            switch (fault) {
                case Fault::Huge: reason = "the number 1e999 is too large"; break;
                case Fault::NegativeHuge: reason = "the number -1e999 is too large"; break;
                case Fault::LongIndex: reason = kind.indexError; break;
                default: reason = "nested deeper than 10000 levels";
            }
            const std::string said = errors();
            EXPECT_NE(said.find("rideout: " + (content / kind.file).string() + ": "), std::string::npos) << said;
            EXPECT_NE(said.find(reason), std::string::npos) << said;
            // All the starts share one data folder path, so a single start that created it would
            // fail this check from then on.
            EXPECT_FALSE(fs::exists(data()));
        }
    }
}

TEST_F(RideoutProgram, ASecondInstanceOnTheDataFolderSaysSoAndQuitsNonZeroWhenItsChangesAreLost) {
    // Kept running to the end of the test, because the second program must find the folder in use.
    // Each has its own error file, so their messages don't mix.
    RideoutProcess first(consoleArgs(), env(), tmp / "stderr.txt");
    EXPECT_EQ(first.ask("prefs set-int Control 2"), "ok");
    RideoutProcess second(consoleArgs(), env(), tmp / "stderr-second.txt");
    EXPECT_EQ(second.ask("prefs get Control"), "2") << "a second instance still reads the preferences";
    const std::string refused = second.ask("prefs set-int Control 1");
    // Compares the beginning only, up to the file's path, so whatever reason follows is left open.
    EXPECT_EQ(refused.rfind("error: could not write preferences to " + (data() / "prefs.json").string(), 0), 0u)
        << refused;
    EXPECT_EQ(second.ask("quit"), "ok");
    // `quit` is answered with "ok" all the same; the lost change shows in the exit code and on
    // standard error.
    EXPECT_EQ(second.wait(), 1);
    const std::string said = readFile(tmp / "stderr-second.txt");
    EXPECT_NE(said.find("is in use by another instance of the game"), std::string::npos) << said;
    EXPECT_NE(said.find("rideout: the preferences could not be saved"), std::string::npos) << said;
    EXPECT_EQ(first.ask("prefs get Control"), "2");
    EXPECT_EQ(first.ask("quit"), "ok");
    EXPECT_EQ(first.wait(), 0) << errors();
    // The first program has exited by now, so this is the file as both left it, and the refused
    // value must not be in it.
    EXPECT_EQ(readFile(data() / "prefs.json").find("\"Control\": 1"), std::string::npos);
}

}  // namespace
}  // namespace rideout
