// The preferences store: defaults, types, clear, persistence and damaged or interrupted files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Preferences.hpp"
#include "support/TempDir.hpp"

namespace rideout {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
}

std::vector<fs::path> brokenFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("prefs.json.broken-", 0) == 0) out.push_back(e.path());
    return out;
}

TEST(Preferences, AMissingKeyReadsAsTheReadersDefault) {
    Preferences prefs;
    EXPECT_EQ(prefs.getInt("Control", 1), 1);
    EXPECT_EQ(prefs.getInt("Control", 7), 7);
    EXPECT_EQ(prefs.getString("packagename", "games.x"), "games.x");
    EXPECT_FALSE(prefs.find("Control"));
}

TEST(Preferences, IntsAndStringsShareOneKeySpace) {
    struct Case {
        const char* what;
        std::function<void(Preferences&)> write;
        int intRead;             ///< getInt(key, -1)
        std::string stringRead;  ///< getString(key, "default")
    };
    const Case cases[] = {
        {"an int", [](Preferences& p) { p.setInt("K", 5); }, 5, "default"},
        {"a string", [](Preferences& p) { p.setString("K", "5"); }, -1, "5"},
        {"a string replaced by an int", [](Preferences& p) { p.setString("K", "x"), p.setInt("K", 2); }, 2, "default"},
        {"an int replaced by a string", [](Preferences& p) { p.setInt("K", 2), p.setString("K", " "); }, -1, " "},
        {"the extremes", [](Preferences& p) { p.setInt("K", INT32_MIN); }, INT32_MIN, "default"},
    };
    for (const Case& c : cases) {
        Preferences prefs;
        c.write(prefs);
        EXPECT_EQ(prefs.getInt("K", -1), c.intRead) << c.what;
        EXPECT_EQ(prefs.getString("K", "default"), c.stringRead) << c.what;
    }
}

TEST(Preferences, ClearAllDeletesEveryKey) {
    Preferences prefs;
    prefs.setInt("Distance", 140000);
    prefs.setString("packagename", "p");
    prefs.clearAll();
    EXPECT_EQ(prefs.getInt("Distance", 0), 0);
    EXPECT_EQ(prefs.getString("packagename", "d"), "d");
    EXPECT_TRUE(prefs.dirty());
}

TEST(Preferences, WritesReachTheFileAndReadBack) {
    TempDir dir;
    {
        Preferences prefs;
        prefs.open(dir.str());
        EXPECT_EQ(prefs.path(), (dir / "prefs.json").string());
        EXPECT_FALSE(fs::exists(prefs.path())) << "nothing written before a change";
        prefs.setInt("Car", 3);
        prefs.setString("developername", "Rideout \"Garage\" ü");
        EXPECT_TRUE(prefs.dirty());
        EXPECT_TRUE(prefs.flush());
        EXPECT_FALSE(prefs.dirty());
        EXPECT_FALSE(fs::exists(dir / "prefs.json.tmp")) << "the temporary file was renamed over the real one";
    }
    Preferences again;
    again.open(dir.str());
    EXPECT_EQ(again.getInt("Car", 0), 3);
    EXPECT_EQ(again.getString("developername", ""), "Rideout \"Garage\" ü");
}

TEST(Preferences, ReloadDropsUnsavedChanges) {
    TempDir dir;
    Preferences prefs;
    prefs.open(dir.str());
    prefs.setInt("Map", 1);
    prefs.flush();
    prefs.setInt("Map", 0);
    prefs.setInt("Sound", 0);
    prefs.reload();
    EXPECT_EQ(prefs.getInt("Map", 9), 1);
    EXPECT_EQ(prefs.getInt("Sound", 1), 1);
    EXPECT_FALSE(prefs.dirty());
}

TEST(Preferences, TheEngineWritesAtTheEndOfTheFrameOfAChange) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    Engine engine;
    engine.prefs().open(dir.str());
    engine.prefs().setInt("Distance", 1234);
    EXPECT_FALSE(fs::exists(file));
    engine.frame(1.0f / 60.0f);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_NE(readFile(file).find("1234"), std::string::npos);
    const auto written = fs::last_write_time(file);
    engine.prefs().setInt("Distance", 1234);  // no change
    EXPECT_FALSE(engine.prefs().dirty()) << "writing the same value is no change";
    engine.frame(1.0f / 60.0f);
    EXPECT_EQ(fs::last_write_time(file), written);
}

TEST(Preferences, QuittingWritesWhatChangedSinceTheLastFrame) {
    TempDir dir;
    {
        Engine engine;
        engine.prefs().open(dir.str());
        engine.prefs().setInt("Quality", 3);
    }
    Preferences prefs;
    prefs.open(dir.str());
    EXPECT_EQ(prefs.getInt("Quality", 1), 3);
}

TEST(Preferences, ClearAllReachesTheFile) {
    TempDir dir;
    Preferences prefs;
    prefs.open(dir.str());
    prefs.setInt("RateNumber", 4);
    prefs.flush();
    prefs.clearAll();
    prefs.flush();
    Preferences again;
    again.open(dir.str());
    EXPECT_FALSE(again.find("RateNumber"));
}

TEST(Preferences, AStaleTemporaryFileFromAnInterruptedWriteIsHarmless) {
    TempDir dir;
    {
        Preferences prefs;
        prefs.open(dir.str());
        prefs.setInt("Distance", 500);
        prefs.flush();
    }
    writeFile(dir / "prefs.json.tmp", "{\"Distance\": 9");  // a write cut off mid-way
    Preferences prefs;
    prefs.open(dir.str());
    EXPECT_EQ(prefs.getInt("Distance", 0), 500) << "the previous file is still the one read";
    prefs.setInt("Distance", 600);
    EXPECT_TRUE(prefs.flush()) << "the stale temporary is overwritten";
    Preferences again;
    again.open(dir.str());
    EXPECT_EQ(again.getInt("Distance", 0), 600);
}

TEST(Preferences, AFailedWriteLeavesThePreviousFileReadableAndIsRetried) {
    TempDir dir;
    Preferences prefs;
    prefs.open(dir.str());
    prefs.setInt("Distance", 500);
    ASSERT_TRUE(prefs.flush());
    // A directory where the temporary file goes: it cannot be created (whoever runs the test).
    fs::create_directories(dir / "prefs.json.tmp" / "blocker");
    LogCapture log;
    prefs.setInt("Distance", 700);
    EXPECT_FALSE(prefs.flush());
    EXPECT_FALSE(prefs.flush());
    EXPECT_TRUE(prefs.dirty()) << "the change is kept and retried";
    EXPECT_EQ(log.count(LogLevel::Error), 1u) << "said once, not every frame";
    EXPECT_TRUE(log.contains("could not write preferences to " + prefs.path()));
    EXPECT_TRUE(fs::is_directory(dir / "prefs.json.tmp" / "blocker")) << "what it did not create is left alone";
    {
        Preferences reader;
        reader.open(dir.str());
        EXPECT_EQ(reader.getInt("Distance", 0), 500) << "the previous file is whole";
    }
    fs::remove_all(dir / "prefs.json.tmp");
    EXPECT_TRUE(prefs.flush());
    Preferences reader;
    reader.open(dir.str());
    EXPECT_EQ(reader.getInt("Distance", 0), 700);
}

TEST(Preferences, AnUnreadableFileIsKeptAsideWithAWarningAndDefaultsAreUsed) {
    struct Case {
        const char* what;
        std::string text;
        std::string why;  ///< part of the warning
    };
    const Case cases[] = {
        {"cut short", "{\"Distance\": 12", "parse error"},
        {"empty", "", "parse error"},
        {"not an object", "[1, 2]", "not an object"},
        {"a fraction", "{\"Distance\": 1.5}", "neither a whole number nor a string"},
        {"too large", "{\"Distance\": 99999999999}", "out of range"},
        {"a nested value", "{\"Car\": {\"x\": 1}}", "neither a whole number nor a string"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeFile(dir / "prefs.json", c.text);
        LogCapture log;
        Preferences prefs;
        prefs.open(dir.str());
        EXPECT_EQ(prefs.getInt("Distance", 0), 0) << c.what;
        EXPECT_FALSE(prefs.find("Car")) << c.what;
        ASSERT_EQ(log.count(LogLevel::Warning), 1u) << c.what;
        EXPECT_TRUE(log.contains(c.why)) << c.what << ": " << log.lines().front().text;
        EXPECT_TRUE(log.contains("started from defaults")) << c.what;
        const auto aside = brokenFiles(dir.path());
        ASSERT_EQ(aside.size(), 1u) << c.what;
        EXPECT_EQ(readFile(aside.front()), c.text) << c.what << ": the damaged file is kept as it was";
        EXPECT_TRUE(log.contains(aside.front().string())) << c.what << ": the warning says where";
        EXPECT_FALSE(fs::exists(dir / "prefs.json"));
        prefs.setInt("Distance", 1);
        EXPECT_TRUE(prefs.flush());
        Preferences again;
        again.open(dir.str());
        EXPECT_EQ(again.getInt("Distance", 0), 1) << c.what;
    }
}

TEST(Preferences, TwoDamagedFilesInOneSecondAreBothKept) {
    TempDir dir;
    for (int i = 0; i < 2; ++i) {
        writeFile(dir / "prefs.json", "oops" + std::to_string(i));
        LogCapture log;
        Preferences prefs;
        prefs.open(dir.str());
    }
    EXPECT_EQ(brokenFiles(dir.path()).size(), 2u);
}

TEST(Preferences, WithoutAFileTheStoreLivesInMemory) {
    Preferences prefs;
    prefs.setInt("Car", 1);
    EXPECT_TRUE(prefs.flush());
    EXPECT_EQ(prefs.getInt("Car", 0), 1);
}

TEST(Preferences, TheDataFolderComesFromTheOverrideTheEnvironmentOrXdg) {
    const char* saved = std::getenv("RIDEOUT_DATA_DIR");
    const std::string keep = saved ? saved : "";
    EXPECT_EQ(resolveDataDir("/given"), "/given");
    ::setenv("RIDEOUT_DATA_DIR", "/from-env", 1);
    EXPECT_EQ(resolveDataDir(""), "/from-env");
    ::unsetenv("RIDEOUT_DATA_DIR");
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const std::string keepXdg = xdg ? xdg : "";
    ::setenv("XDG_DATA_HOME", "/xdg", 1);
    EXPECT_EQ(resolveDataDir(""), "/xdg/rideout");
    if (keepXdg.empty()) ::unsetenv("XDG_DATA_HOME");
    else ::setenv("XDG_DATA_HOME", keepXdg.c_str(), 1);
    if (!keep.empty()) ::setenv("RIDEOUT_DATA_DIR", keep.c_str(), 1);
}

TEST(Preferences, TheFolderIsCreatedOnTheFirstWrite) {
    TempDir dir;
    const fs::path nested = dir / "a" / "b";
    Preferences prefs;
    prefs.open(nested.string());
    prefs.setInt("Car", 2);
    EXPECT_TRUE(prefs.flush());
    EXPECT_TRUE(fs::exists(nested / "prefs.json"));
}

}  // namespace
}  // namespace rideout
