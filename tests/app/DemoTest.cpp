// `rideout --demo` from the outside: what its command line refuses, what a short headless ride
// prints, and where it keeps its data.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "support/TempDir.hpp"

namespace rideout {
namespace {

namespace fs = std::filesystem;

// What one run of the program left behind. The code stays -1 when the process was ended by a
// signal and so has no exit code of its own.
struct Result {
    int code = -1;
    std::string out, err;
};

// Gives an empty string for a file that is missing or empty, so a test that expects text fails on
// its own check and not here.
std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// Runs the program to its end with `home` as its home and XDG data folder, so a run that
/// strays into the player's data folder shows up there.
Result rideout(const std::vector<std::string>& args, const testing::TempDir& scratch, const fs::path& home) {
    // Output goes to files and not to pipes, so the child can never block on a full pipe while the
    // parent waits for it. Each run overwrites the two files, which is why they are read before
    // returning.
    const fs::path out = scratch / "stdout", err = scratch / "stderr";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The program gets an empty standard input, so it cannot wait for whoever started the
        // tests.
        const int n = ::open("/dev/null", O_RDONLY);
        ::dup2(n, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::unsetenv("RIDEOUT_DATA_DIR");
        // The casts only satisfy execv's signature. The pointers refer to the strings in args,
        // which stay alive until the call, and the list has to end with a null pointer.
        std::vector<char*> argv{const_cast<char*>(RIDEOUT_BINARY)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(RIDEOUT_BINARY, argv.data());
        // Reached only if execv fails. Leaving through _Exit skips the exit handlers and static
        // destructors of the copied test process, and 127 differs from the 0 and 2 that the tests
        // expect.
        std::_Exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Result r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

// Splits at newlines without an empty last entry: "a\nb\n" gives two lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string l; std::getline(s, l);) out.push_back(l);
    return out;
}

/// The summary's "name: value" lines.
std::map<std::string, std::string> summary(const std::string& text) {
    std::map<std::string, std::string> out;
    // Names are lower-case letters and spaces only, which keeps the progress lines out because
    // they have digits. The heading does match and ends up under "demo".
    static const std::regex line(R"(^([a-z ]+): (.+)$)");
    for (const auto& l : lines(text)) {
        std::smatch m;
        if (std::regex_match(l, m, line)) out[m[1]] = m[2];
    }
    return out;
}

// A refused command line exits with 2, names the option on the error stream and prints no summary,
// so no ride took place.
TEST(DemoTest, RefusesBadArguments) {
    testing::TempDir scratch;
    struct Case {
        std::vector<std::string> args;
        // Text that must occur in the error output. Options that make sense only with a demo, such
        // as "--bike 1" alone, must point to the missing "--demo".
        const char* mentions;
    };
    const std::vector<Case> cases{
        {{"--demo", "0"}, "--demo"},
        {{"--demo", "-5"}, "--demo"},
        {{"--demo", "soon"}, "--demo"},
        {{"--demo"}, "--demo"},
        {{"--demo", "5", "--bike", "4"}, "--bike"},
        {{"--demo", "5", "--map", "2"}, "--map"},
        {{"--demo", "5", "--seed", "x"}, "--seed"},
        {{"--bike", "1"}, "--demo"},
        {{"--window"}, "--demo"},
        {{"--demo", "5", "--window", "--headless"}, "--headless"},
        {{"--demo", "5", "--scene", "Nowhere"}, "--scene: scene \"Nowhere\" is not in the build list"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const Result r = rideout(c.args, scratch, scratch.path());
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("trip distance"), std::string::npos);
    }
}

// Ten seconds is just long enough for one progress line, so the last progress line and the summary
// describe the same moment and their trips can be compared.
TEST(DemoTest, AShortRidePrintsProgressAndASummary) {
    testing::TempDir scratch, home;
    const Result r = rideout({"--demo", "10", "--seed", "3"}, scratch, home.path());
    ASSERT_EQ(r.code, 0) << r.err;
    const auto out = lines(r.out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], "demo: motorcycle 0 on map 0, seed 3, 10 s of game time, headless");

    // The groups used below are 1 for the time, 7 for the fuel and 8 for the trip; adding a group
    // in front of them shifts these numbers.
    static const std::regex progress(
        R"(^ +(\d+\.\d) s  position \((-?\d+\.\d), (-?\d+\.\d), (-?\d+\.\d)\)  speed (\d+) km/h  gear ([NR1-5])  fuel (\d+) s  trip (\d+) m$)");
    std::vector<std::smatch> found;
    // The loop must take each line by reference: the stored matches point into the strings of out,
    // and a copy would be gone after its round.
    for (const auto& l : out) {
        std::smatch m;
        if (std::regex_match(l, m, progress)) found.push_back(m);
    }
    ASSERT_EQ(found.size(), 1u) << r.out;
    EXPECT_EQ(found[0][1].str(), "10.0");
    EXPECT_EQ(found[0][7].str(), "140");  // 150 s of fuel less 10 s of riding

    const auto s = summary(r.out);
    for (const char* name : {"trip distance", "top speed", "gears used", "crashes", "respawns", "repairs", "refuels",
                             "vehicles spawned", "vehicles removed", "most vehicles alive at once",
                             "simulated seconds per wall second",
                             "peak memory"})
        EXPECT_EQ(s.count(name), 1u) << name << " missing from\n" << r.out;
    std::smatch m;
    // Kept in a named string because the match refers to its characters. A missing entry becomes
    // an empty string, which fails the assertion below instead of throwing from at().
    const std::string trip = s.count("trip distance") ? s.at("trip distance") : "";
    ASSERT_TRUE(std::regex_match(trip, m, std::regex(R"((\d+) m)"))) << trip;
    EXPECT_GT(std::stoi(m[1]), 20) << "the autopilot should have ridden off";
    EXPECT_EQ(std::stoi(m[1]), std::stoi(found[0][8])) << "the summary's trip is the last progress line's";
    EXPECT_TRUE(std::regex_match(s.at("top speed"), std::regex(R"(\d+ km/h)")));
    // An optional R comes first, then at least one forward gear, so a ride that never left neutral
    // fails.
    EXPECT_TRUE(std::regex_match(s.at("gears used"), std::regex(R"((R )?[1-5]( [1-5])*)"))) << s.at("gears used");
    EXPECT_TRUE(std::regex_match(s.at("peak memory"), std::regex(R"(\d+\.\d MiB)")));
    EXPECT_EQ(s.at("respawns"), "0");

    // No data folder given: the player's stays untouched, and the temporary one is gone.
    EXPECT_FALSE(fs::exists(home / "data" / "rideout"));
    EXPECT_FALSE(fs::exists(home / ".local"));
}

// The scene asked for is the one ridden; the test track has no ride manager, so the motorcycle
// rides straight ahead there.
TEST(DemoTest, RidesTheSceneAskedFor) {
    testing::TempDir scratch, home;
    // Twelve seconds takes the ride past the 10 s progress line. The pattern below has no fuel
    // column, unlike the one for the map ride.
    const Result r = rideout({"--headless", "--demo", "12", "--scene", "TestTrack", "--seed", "3"}, scratch, home.path());
    ASSERT_EQ(r.code, 0) << r.err;
    const auto out = lines(r.out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], "demo: motorcycle 0 in the scene TestTrack, seed 3, 12 s of game time, headless");
    static const std::regex progress(
        R"(^ +10\.0 s  position \(-?\d+\.\d, -?\d+\.\d, -?\d+\.\d\)  speed \d+ km/h  gear [NR1-5]  trip \d+ m$)");
    bool sawProgress = false;
    for (const auto& l : out) sawProgress = sawProgress || std::regex_match(l, progress);
    EXPECT_TRUE(sawProgress) << r.out;
    const auto s = summary(r.out);
    std::smatch m;
    const std::string trip = s.count("trip distance") ? s.at("trip distance") : "";
    ASSERT_TRUE(std::regex_match(trip, m, std::regex(R"((\d+) m)"))) << r.out;
    EXPECT_GT(std::stoi(m[1]), 100) << "ridden off down the track";
    EXPECT_EQ(s.at("refuels"), "0");
}

// Two runs with the same seed must print the same text, positions and speeds included, so any
// randomness not drawn from the seed shows up here.
TEST(DemoTest, TheSameSeedRidesTheSameRide) {
    testing::TempDir scratch, home;
    auto ride = [&](const char* seed) {
        const Result r = rideout({"--demo", "20", "--seed", seed, "--bike", "1"}, scratch, home.path());
        EXPECT_EQ(r.code, 0) << r.err;
        // Everything but the figures of this machine's speed.
        std::string kept;
        // Drops the two lines that depend on the machine and its load, which would differ between
        // identical rides.
        for (const auto& l : lines(r.out))
            if (l.rfind("simulated seconds", 0) != 0 && l.rfind("peak memory", 0) != 0) kept += l + "\n";
        return kept;
    };
    const std::string first = ride("11");
    EXPECT_NE(first.find("motorcycle 1"), std::string::npos);
    EXPECT_EQ(ride("11"), first);
}

TEST(DemoTest, AGivenDataFolderGetsTheChoices) {
    testing::TempDir scratch, home, data;
    // One second is enough, because only the stored choices matter: bike 2 must be saved as Car
    // and map 1 as Map in the given folder. The two numbers differ, so swapping them would be
    // noticed.
    const Result r = rideout({"--demo", "1", "--bike", "2", "--map", "1", "--data-dir", data.str()}, scratch, home.path());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("motorcycle 2 on map 1"), std::string::npos) << r.out;
    const std::string prefs = slurp(data / "prefs.json");
    EXPECT_TRUE(std::regex_search(prefs, std::regex(R"("Car"\s*:\s*2)"))) << prefs;
    EXPECT_TRUE(std::regex_search(prefs, std::regex(R"("Map"\s*:\s*1)"))) << prefs;
}

}  // namespace
}  // namespace rideout
