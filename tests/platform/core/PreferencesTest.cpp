// The preferences store: defaults, types, clear, persistence and damaged or interrupted files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Preferences.hpp"
#include "support/FileSizeLimit.hpp"
#include "support/TempDir.hpp"

namespace rideout {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A file that cannot be opened gives an empty string, the same as an empty file, so a test that
// cares about the difference checks fs::exists as well.
std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces whatever the file held. The stream closes when the function returns, so a store opened
// afterwards sees the full text.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
}

/// Temporary files a write left next to prefs.json.
std::size_t temporaries(const fs::path& dir) {
    std::size_t n = 0;
    // rfind with position 0 is a starts-with test, so both "prefs.json.tmp" and that name with any
    // suffix are counted.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("prefs.json.tmp", 0) == 0) ++n;
    return n;
}

// Matches by prefix because the rest of the name is chosen by the store. Directory order is
// unspecified, so front() identifies a file only once the size is known to be 1.
std::vector<fs::path> brokenFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("prefs.json.broken-", 0) == 0) out.push_back(e.path());
    return out;
}

TEST(Preferences, AMissingKeyReadsAsTheReadersDefault) {
    Preferences prefs;
    EXPECT_EQ(prefs.getInt("Control", 1), 1);
    // Asking for the same key again with 7 shows that the first read did not store its default of
    // 1. The find below confirms that no entry was created.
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
    // Nothing is converted between types: the string "5" reads as an int only through the default,
    // -1. In the two replacement rows the later write decides the type, and the earlier value is
    // gone for both readers.
    const Case cases[] = {
        {"an int", [](Preferences& p) { p.setInt("K", 5); }, 5, "default"},
        {"a string", [](Preferences& p) { p.setString("K", "5"); }, -1, "5"},
        {"a string replaced by an int", [](Preferences& p) { p.setString("K", "x"), p.setInt("K", 2); }, 2, "default"},
        {"an int replaced by a string", [](Preferences& p) { p.setInt("K", 2), p.setString("K", " "); }, -1, " "},
        {"the extremes", [](Preferences& p) { p.setInt("K", INT32_MIN); }, INT32_MIN, "default"},
    };
    for (const Case& c : cases) {
        // A fresh store for each row, since all rows write the same key "K" and a leftover value
        // could hide a failure.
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
    // An emptied store still has something to write: the next flush has to replace the old
    // contents of the file.
    EXPECT_TRUE(prefs.dirty());
}

TEST(Preferences, WritesReachTheFileAndReadBack) {
    TempDir dir;
    {
        // This store must be gone before the second one opens the folder. While it lives it holds
        // the folder, and the second would only be a reader.
        Preferences prefs;
        prefs.open(dir.str());
        EXPECT_EQ(prefs.path(), (dir / "prefs.json").string());
        EXPECT_FALSE(fs::exists(prefs.path())) << "nothing written before a change";
        prefs.setInt("Car", 3);
        // The quotes need escaping in JSON and the last letter is outside ASCII, so the read-back
        // below covers both escaping and encoding.
        prefs.setString("developername", "Rideout \"Garage\" ü");
        EXPECT_TRUE(prefs.dirty());
        EXPECT_TRUE(prefs.flush());
        EXPECT_FALSE(prefs.dirty());
        EXPECT_EQ(temporaries(dir.path()), 0u) << "the temporary file was renamed over the real one";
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
    // The file holds only Map = 1 at this point. Reloading therefore takes Map from 0 back to 1
    // and removes Sound altogether, which is why Sound then reads as the default 1 and not as the
    // unsaved 0.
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
    // Setting a value changes memory only. The write is left to the end of the frame, so many
    // changes in one frame can share one write.
    EXPECT_FALSE(fs::exists(file));
    engine.frame(1.0f / 60.0f);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_NE(readFile(file).find("1234"), std::string::npos);
    // Taken after the first write and compared after a second frame in which the store is not
    // dirty, so no further write is due.
    const auto written = fs::last_write_time(file);
    engine.prefs().setInt("Distance", 1234);  // no change
    EXPECT_FALSE(engine.prefs().dirty()) << "writing the same value is no change";
    engine.frame(1.0f / 60.0f);
    EXPECT_EQ(fs::last_write_time(file), written);
}

TEST(Preferences, QuittingWritesWhatChangedSinceTheLastFrame) {
    TempDir dir;
    {
        // No frame runs in this scope, so the value can reach the file only while the engine is
        // being destroyed.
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
    // The first store is still open, so this one is a reader. That is enough here, because it only
    // checks what the second flush left on disk.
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
    // The text is not valid JSON and its number starts with 9. Reading this file instead of
    // prefs.json could therefore not give the 500 expected below.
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
    // Capturing starts after the successful flush, so the single error counted below belongs to
    // the two failed attempts.
    LogCapture log;
    prefs.setInt("Distance", 700);
    {
        // Even in its shortest form, {"Distance":700}, the content is 16 characters, so it cannot
        // fit within 8. The limit is scoped to this block, which lets the later flush succeed.
        testing::FileSizeLimit full(8);  // no room for the file
        EXPECT_FALSE(prefs.flush());
        EXPECT_FALSE(prefs.flush());
    }
    EXPECT_TRUE(prefs.dirty()) << "the change is kept and retried";
    EXPECT_EQ(log.count(LogLevel::Error), 1u) << "said once, not every frame";
    EXPECT_TRUE(log.contains("could not write preferences to " + prefs.path()));
    EXPECT_NE(prefs.writeError().find("could not write the temporary file"), std::string::npos) << prefs.writeError();
    EXPECT_EQ(temporaries(dir.path()), 0u) << "the failed temporary is removed";
    {
        // Opened while the writer is still alive and still holds 700 in memory. Reading 500 shows
        // that the failed attempts did not touch the real file.
        Preferences reader;
        reader.open(dir.str());
        EXPECT_EQ(reader.getInt("Distance", 0), 500) << "the previous file is whole";
    }
    // Nothing is set again before this call: the pending 700 from before the failures is what gets
    // written. Success also clears the error text.
    EXPECT_TRUE(prefs.flush());
    EXPECT_EQ(prefs.writeError(), "");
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
    // Three of the texts contain a Distance entry, yet it must read as 0, so nothing is salvaged
    // from a file that fails as a whole. The last row is well-formed JSON: its run of x alone is
    // kMaxFileBytes long and the text around it takes the file over the limit, so size is the only
    // reason to refuse it. In the row before it, 1e999 is beyond the range of a double.
    const Case cases[] = {
        {"cut short", "{\"Distance\": 12", "syntax error"},
        {"empty", "", "syntax error"},
        {"not an object", "[1, 2]", "not an object"},
        {"nested too deep", "{\"Car\": " + std::string(20000, '[') + std::string(20000, ']') + "}", "nested deeper"},
        {"a number too large for any type", "{\"Distance\": 1e999}", "too large"},
        {"larger than a preferences file may be",
         "{\"Distance\": 1, \"Car\": \"" + std::string(Preferences::kMaxFileBytes, 'x') + "\"}", "larger than"},
    };
    for (const Case& c : cases) {
        // Each row gets its own folder, so exactly one kept file can be expected below.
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
        // The damaged file is moved and not copied. With the name free again, the next flush
        // starts a new prefs.json.
        EXPECT_FALSE(fs::exists(dir / "prefs.json"));
        prefs.setInt("Distance", 1);
        EXPECT_TRUE(prefs.flush());
        Preferences again;
        again.open(dir.str());
        EXPECT_EQ(again.getInt("Distance", 0), 1) << c.what;
    }
}

TEST(Preferences, EntriesThatCannotBeReadAreSetAsideAndEveryOtherKeyIsKept) {
    TempDir dir;
    // Four entries are unusable: a fraction, a number above 2147483647, an object and a null.
    // Three are good, among them RateNumber at exactly the smallest 32-bit value, which must not
    // be taken for out of range.
    writeFile(dir / "prefs.json", R"({"Car": 1.5, "Map": 1, "Distance": 99999999999, "Quality": {"x": 1},
        "packagename": "games.rideout", "Sound": null, "RateNumber": -2147483648})");
    // Declared outside the block so that it outlives the first store and can be cleared and used
    // again for the second.
    LogCapture log;
    {
        Preferences prefs;
        prefs.open(dir.str());
        EXPECT_EQ(prefs.getInt("Map", 0), 1);
        EXPECT_EQ(prefs.getInt("RateNumber", 0), INT32_MIN);
        EXPECT_EQ(prefs.getString("packagename", ""), "games.rideout");
        for (const char* gone : {"Car", "Distance", "Quality", "Sound"}) EXPECT_FALSE(prefs.find(gone)) << gone;
        ASSERT_EQ(log.count(LogLevel::Warning), 1u);
        const std::string said = log.lines().front().text;
        // One warning has to name all four entries. The first two parts include the full reason,
        // while the last two check only the key and the start of its reason.
        for (const char* part : {"\"Car\" (neither a whole number nor a string)",
                                 "\"Distance\" (out of range for a whole number)", "\"Quality\" (", "\"Sound\" ("})
            EXPECT_NE(said.find(part), std::string::npos) << said;
        EXPECT_TRUE(brokenFiles(dir.path()).empty()) << "the readable part is not set aside";
        std::vector<fs::path> unread;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string().rfind("prefs.json.unread-", 0) == 0) unread.push_back(e.path());
        ASSERT_EQ(unread.size(), 1u);
        EXPECT_NE(said.find(unread.front().string()), std::string::npos) << said;
        // Compared as parsed JSON, so key order and spacing do not matter. The set-aside file
        // holds just the four rejected entries with their original values.
        EXPECT_EQ(nlohmann::json::parse(readFile(unread.front())),
                  nlohmann::json::parse(R"({"Car": 1.5, "Distance": 99999999999, "Quality": {"x": 1}, "Sound": null})"));
        // The store is dirty straight after opening, without any set, because memory no longer
        // matches the file.
        EXPECT_TRUE(prefs.dirty()) << "the next write leaves them out of prefs.json";
        EXPECT_TRUE(prefs.flush());
    }
    log.clear();
    Preferences again;
    again.open(dir.str());
    // Opening again without a warning shows that the flush removed the bad entries from
    // prefs.json, so they are not reported at each start.
    EXPECT_EQ(log.count(LogLevel::Warning), 0u);
    EXPECT_EQ(again.getInt("Map", 0), 1);
    EXPECT_EQ(again.getString("packagename", ""), "games.rideout");
}

TEST(Preferences, KeysAndValuesMustBeUtf8AndFitTheFile) {
    struct Case {
        std::string key, value;
        bool ok;
    };
    // The byte sequences fail for different reasons. C0 AF decodes to 2F, which fits in one byte,
    // so two bytes are too many. ED A0 80 decodes to D800, the first surrogate, and F4 90 80 80 to
    // 110000, one past the last code point. The last row is valid text but as long as a whole file
    // may be, leaving no room for the key and the braces.
    const Case cases[] = {
        {"Name", "Ry\xc3\xbc \xf0\x9f\x8f\x8d", true},  // two- and four-byte characters
        {"\xff", "v", false},
        {"K\xc3", "v", false},                          // cut short
        {"K", "\xc3\x28", false},                        // a lead byte without its continuation
        {"K", "\xc0\xaf", false},                        // an overlong '/'
        {"K", "\xed\xa0\x80", false},                    // a surrogate
        {"K", "\xf4\x90\x80\x80", false},                // past U+10FFFF
        {"", "v", false},
        {"K", std::string(Preferences::kMaxFileBytes, 'x'), false},
    };
    TempDir dir;
    // One store serves all rows. Every row with key "K" is refused, so finding "K" after any of
    // them would mean that a bad value had got in.
    Preferences prefs;
    prefs.open(dir.str());
    for (const Case& c : cases) {
        // Only the first ten bytes of the value go into the trace, which keeps the oversized row
        // from flooding a failure message.
        SCOPED_TRACE(c.key + " = " + c.value.substr(0, 10));
        LogCapture log;
        std::string why;
        EXPECT_EQ(prefs.setString(c.key, c.value, &why), c.ok);
        EXPECT_EQ(prefs.find(c.key).has_value(), c.ok);
        EXPECT_EQ(why.empty(), c.ok) << why;
        EXPECT_EQ(log.count(LogLevel::Error), c.ok ? 0u : 1u);
    }
    EXPECT_FALSE(prefs.setInt("\xff", 1)) << "an int under a bad key is refused too";
    EXPECT_TRUE(prefs.flush()) << "what was refused never reaches the writer";
    Preferences again;
    again.open(dir.str());
    EXPECT_EQ(again.getString("Name", ""), "Ry\xc3\xbc \xf0\x9f\x8f\x8d");
}

TEST(Preferences, ASecondStoreOnTheFolderReadsButNeverWrites) {
    TempDir dir;
    // Held in an optional so that the writer can be destroyed in the middle of the test while the
    // other stores stay open. The reference `first` points into it and must not be used after the
    // reset.
    std::optional<Preferences> writer;
    Preferences& first = writer.emplace();
    first.open(dir.str());
    first.setInt("Car", 1);
    ASSERT_TRUE(first.flush());
    LogCapture log;
    Preferences second;
    second.open(dir.str());
    EXPECT_TRUE(second.readOnly());
    EXPECT_TRUE(log.contains("is in use by another instance of the game"));
    EXPECT_EQ(second.getInt("Car", 0), 1);
    // Flushing one after the other: the file is always whole and holds what the writer wrote.
    for (int i = 0; i < 50; ++i) {
        first.setInt("N", i);
        EXPECT_TRUE(first.flush());
        // The reader's value is negative and the writer's is not (0 against -1 in the first
        // round), so a write by the wrong store would show in the check below. A file cut short
        // would make the parse throw.
        second.setInt("N", -i - 1);
        EXPECT_FALSE(second.flush());
        EXPECT_EQ(nlohmann::json::parse(readFile(dir / "prefs.json")).value("N", -1000), i);
    }
    EXPECT_NE(second.writeError().find("another instance"), std::string::npos) << second.writeError();
    EXPECT_EQ(temporaries(dir.path()), 0u);
    {
        Preferences third;
        third.open(dir.str());
        EXPECT_TRUE(third.readOnly());
    }
    // The folder is free again once the writer goes.
    writer.reset();
    // The reader `second` is still open here, so this also shows that a read-only store does not
    // hold the folder.
    Preferences later;
    later.open(dir.str());
    EXPECT_FALSE(later.readOnly());
    later.setInt("N", 7);
    EXPECT_TRUE(later.flush());
}

TEST(Preferences, TwoDamagedFilesInOneSecondAreBothKept) {
    TempDir dir;
    // Each round damages the file anew and opens a store, which moves it aside. If both kept files
    // were given the same name, the second would replace the first and the count would be 1.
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
    // Without open() there is no file to write to. That counts as success, so callers need no
    // special case for a store in memory.
    EXPECT_TRUE(prefs.flush());
    EXPECT_EQ(prefs.getInt("Car", 0), 1);
}

TEST(Preferences, TheDataFolderComesFromTheOverrideTheEnvironmentOrXdg) {
    const char* saved = std::getenv("RIDEOUT_DATA_DIR");
    // Copied at once, because the pointer from getenv may stop being valid when the environment is
    // changed below. The same holds for the XDG value.
    const std::string keep = saved ? saved : "";
    // Checked before the environment is touched: an explicit folder wins whatever the variables
    // hold.
    EXPECT_EQ(resolveDataDir("/given"), "/given");
    ::setenv("RIDEOUT_DATA_DIR", "/from-env", 1);
    EXPECT_EQ(resolveDataDir(""), "/from-env");
    ::unsetenv("RIDEOUT_DATA_DIR");
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const std::string keepXdg = xdg ? xdg : "";
    ::setenv("XDG_DATA_HOME", "/xdg", 1);
    // The XDG folder is shared between programs, so a subfolder is added. The two earlier sources
    // name the data folder itself and are used as they are.
    EXPECT_EQ(resolveDataDir(""), "/xdg/rideout");
    // The environment belongs to the whole process, so it is put back for later tests. A variable
    // that was empty is treated like one that was not set.
    if (keepXdg.empty()) ::unsetenv("XDG_DATA_HOME");
    else ::setenv("XDG_DATA_HOME", keepXdg.c_str(), 1);
    if (!keep.empty()) ::setenv("RIDEOUT_DATA_DIR", keep.c_str(), 1);
}

TEST(Preferences, TheFolderIsCreatedOnTheFirstWrite) {
    TempDir dir;
    // Neither "a" nor "b" exists when the store is opened, so both levels must have been created
    // by the time the flush succeeds.
    const fs::path nested = dir / "a" / "b";
    Preferences prefs;
    prefs.open(nested.string());
    prefs.setInt("Car", 2);
    EXPECT_TRUE(prefs.flush());
    EXPECT_TRUE(fs::exists(nested / "prefs.json"));
}

}  // namespace
}  // namespace rideout
