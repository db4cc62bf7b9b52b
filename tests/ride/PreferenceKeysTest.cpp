// The preference keys, their build-setting defaults and the settings' reset.
#include "ride/PreferenceKeys.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "support/TempDir.hpp"

namespace rideout {
namespace {

using testing::TempDir;

/// Every scene of the build list builds one object named after it.
class NamedSceneBuilder : public ObjectBuilder {
public:
    // Accepts any name, so no scene content has to exist on disk for a load to go through.
    bool checkScene(Engine&, const std::string&, std::string&) override { return true; }
    // The suffix lets a test tell which scene is loaded by path alone: loading "Game" makes
    // "/GameRoot" and loading "Menu" makes "/MenuRoot".
    bool buildScene(Engine& engine, const std::string& name, std::string&) override {
        engine.createObject(name + "Root");
        return true;
    }
    bool hasTemplate(const std::string&) const override { return false; }
    SceneObject* instantiate(Engine&, const std::string&, const glm::vec3&, const glm::quat&, Transform*,
                             std::string& error) override {
        error = "no templates";
        return nullptr;
    }
};

// Isolates each test from two pieces of process-wide state, the content folder variable and the
// current BuildSettings. Both are reset before and after a test, because a value cached by one
// test would otherwise answer the next one's lookups.
class PreferenceKeys : public ::testing::Test {
protected:
    // The build settings are read once per process: each test starts from the shipped file.
    void SetUp() override {
        // Copied into a string before the variable is unset, as the pointer from getenv need not
        // stay valid once the environment changes.
        if (const char* dir = std::getenv("RIDEOUT_CONTENT_DIR")) savedContentDir_ = dir;
        ::unsetenv("RIDEOUT_CONTENT_DIR");
        // Dropping the cached settings makes the next lookup read the file again, now with the
        // variable out of the way.
        BuildSettings::resetCurrent();
    }
    void TearDown() override {
        // The optional keeps "was not set" apart from "was set to an empty string", so the
        // environment ends exactly as it was found.
        if (savedContentDir_) ::setenv("RIDEOUT_CONTENT_DIR", savedContentDir_->c_str(), 1);
        else ::unsetenv("RIDEOUT_CONTENT_DIR");
        BuildSettings::resetCurrent();
    }

private:
    std::optional<std::string> savedContentDir_;
};

TEST_F(PreferenceKeys, EveryKeyHasItsNameTypeAndDefaultInOrder) {
    struct Case {
        const char* name;
        prefkeys::KeyType type;
        int intDefault;
    };
    using prefkeys::KeyType;
    const Case cases[] = {
        {"Car", KeyType::Int, 0},        {"Map", KeyType::Int, 0},          {"Distance", KeyType::Int, 0},
        {"Control", KeyType::Int, 1},    {"AutoGas", KeyType::Int, 0},      {"Sound", KeyType::Int, 1},
        {"Quality", KeyType::Int, 1},    {"RateNumber", KeyType::Int, 0},   {"RateDialog", KeyType::Int, 0},
        {"packagename", KeyType::String, 0}, {"developername", KeyType::String, 0},
    };
    // Fatal on a mismatch, since the loop below indexes both tables with the same counter.
    ASSERT_EQ(prefkeys::allKeys().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const prefkeys::KeyInfo& k = prefkeys::allKeys()[i];
        EXPECT_STREQ(k.name, cases[i].name);
        EXPECT_EQ(k.type, cases[i].type) << k.name;
        EXPECT_EQ(k.intDefault, cases[i].intDefault) << k.name;
        // Compares addresses: find must hand back the table's own entry, and allKeys must refer to
        // the same storage on every call.
        EXPECT_EQ(prefkeys::find(k.name), &k);
    }
    EXPECT_EQ(prefkeys::find("car"), nullptr) << "names are case-sensitive";
}

// The store is never opened on a folder and nothing is set in it, so whatever these lookups return
// is a default.
TEST_F(PreferenceKeys, AFreshStoreReadsEveryDefault) {
    Preferences prefs;
    // String keys are passed over because their intDefault says nothing about them; their defaults
    // come from the build settings and are checked by name below.
    for (const prefkeys::KeyInfo& k : prefkeys::allKeys())
        if (k.type == prefkeys::KeyType::Int) {
            EXPECT_EQ(prefkeys::getInt(prefs, k.name), k.intDefault) << k.name;
        }
    EXPECT_EQ(prefkeys::getInt(prefs, prefkeys::kControl), 1) << "arrow buttons";
    EXPECT_EQ(prefkeys::getInt(prefs, prefkeys::kSound), 1) << "sound on";
    EXPECT_EQ(prefkeys::getString(prefs, prefkeys::kPackageName), "games.rideout.city");
    EXPECT_EQ(prefkeys::getString(prefs, prefkeys::kDeveloperName), "Rideout Garage");
    // A key outside the table is no error: it reads as zero or as an empty string.
    EXPECT_EQ(prefkeys::getInt(prefs, "NotAGameKey"), 0);
    EXPECT_EQ(prefkeys::getString(prefs, "NotAGameKey"), "");
}

TEST_F(PreferenceKeys, StoredValuesWinOverDefaults) {
    Preferences prefs;
    prefs.setInt(prefkeys::kMap, 5);
    // A blank but stored string still counts as stored, so the build default must not replace it.
    prefs.setString(prefkeys::kPackageName, " ");
    EXPECT_EQ(prefkeys::getInt(prefs, prefkeys::kMap), 5);
    EXPECT_EQ(prefkeys::getString(prefs, prefkeys::kPackageName), " ") << "the rate prompt's single space";
}

TEST_F(PreferenceKeys, TheBuildDefaultsComeFromTheContentFolder) {
    TempDir content;
    std::filesystem::create_directories(content / "settings");
    std::ofstream(content / "settings" / "build.json") << R"({"packagename": "org.test.ride", "developername": "Test Works"})";
    ::setenv("RIDEOUT_CONTENT_DIR", content.str().c_str(), 1);
    EXPECT_EQ(BuildSettings::contentDir(), content.str());
    EXPECT_EQ(prefkeys::packageNameDefault(), "org.test.ride");
    EXPECT_EQ(prefkeys::developerNameDefault(), "Test Works");
    ::unsetenv("RIDEOUT_CONTENT_DIR");
    // The variable is already unset here, yet the temporary folder's name still comes back,
    // because the first lookup cached the settings. Only resetCurrent makes the next lookup look
    // for the file again.
    EXPECT_EQ(prefkeys::packageNameDefault(), "org.test.ride") << "read once per process";
    BuildSettings::resetCurrent();
    EXPECT_EQ(prefkeys::packageNameDefault(), "games.rideout.city");
    // Settings handed over directly take the place of the cached ones without any file being read.
    BuildSettings::setCurrent({"set.by.app", "App"});
    EXPECT_EQ(prefkeys::developerNameDefault(), "App");
}

TEST_F(PreferenceKeys, AnUnreadableBuildSettingsFileIsLoggedOnceAndGivesEmptyNames) {
    TempDir content;
    ::setenv("RIDEOUT_CONTENT_DIR", content.str().c_str(), 1);
    // Has to exist before the first lookup, as that is when the file is read and the error logged.
    LogCapture log;
    EXPECT_EQ(prefkeys::packageNameDefault(), "");
    EXPECT_EQ(prefkeys::developerNameDefault(), "");
    ::unsetenv("RIDEOUT_CONTENT_DIR");
    // Two lookups but one error: the failed read is remembered as empty settings and is not tried
    // again for the second name.
    EXPECT_EQ(log.count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.contains((content / "settings" / "build.json").string() + ": cannot be read"));
}

TEST_F(PreferenceKeys, BuildSettingsFilesAreCheckedWithTheirPlace) {
    struct Case {
        std::string text, error;
    };
    // Each text breaks one rule. In the last, the opening brace, the quoted 13-character name, the
    // colon and the space fill columns 1 to 16, so the input ends where column 17 should be. The
    // optional "privacypolicy" appears among the known fields but is not demanded.
    const Case cases[] = {
        {R"({"packagename": "a"})", "build.json: missing \"developername\""},
        {R"({"developername": "a"})", "build.json: missing \"packagename\""},
        {R"({"packagename": "a", "developername": "b", "publisher": "c"})",
         "build.json: unknown field \"publisher\" (known: \"packagename\", \"developername\", \"privacypolicy\")"},
        {R"({"packagename": 5, "developername": "b"})", "build.json: \"packagename\" must be a string"},
        {R"(["a"])", "build.json: the top level must be an object"},
        {R"({"packagename": )", "build.json: line 1, column 17: syntax error"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(BuildSettings::fromJson(c.text, "build.json", error)) << c.text;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: an error may carry further detail after the expected text.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave " << error;
    }
    std::string error;
    auto ok = BuildSettings::fromJson(R"({"packagename": "p", "developername": "d"})", "build.json", error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->packageName, "p");
    EXPECT_EQ(ok->developerName, "d");
}

TEST_F(PreferenceKeys, TheShippedBuildSettingsFileIsValid) {
    std::string error;
    // Reads the file by its path, past both the variable and the cached settings, so a faulty file
    // shows up as its own error message.
    auto settings = BuildSettings::fromFile(BuildSettings::pathIn(RIDEOUT_CONTENT_ROOT), error);
    ASSERT_TRUE(settings) << error;
    EXPECT_FALSE(settings->packageName.empty());
    EXPECT_FALSE(settings->developerName.empty());
}

TEST_F(PreferenceKeys, ResetClearsEveryKeyAndLoadsBuildIndexZero) {
    TempDir data;
    // Declared before the engine, which is given its address, so that it is destroyed after the
    // engine.
    NamedSceneBuilder builder;
    Engine engine;
    engine.setObjectBuilder(&builder);
    engine.prefs().open(data.str());
    std::string error;
    // Starting in "Game" makes the later move to index zero visible; starting in the menu would
    // prove nothing.
    ASSERT_TRUE(engine.loadSceneNow("Game", error)) << error;
    Preferences& prefs = engine.prefs();
    prefs.setInt(prefkeys::kDistance, 140000);
    prefs.setInt(prefkeys::kControl, 2);
    prefs.setInt(prefkeys::kAutoGas, 1);
    prefs.setInt(prefkeys::kSound, 0);
    prefs.setInt(prefkeys::kRateNumber, 7);
    prefs.setInt(prefkeys::kRateDialog, 3);
    prefs.setString(prefkeys::kPackageName, "stored.package");
    prefs.setString("SomeoneElsesKey", "x");
    engine.frame(1.0f / 60.0f);

    prefkeys::resetGame(engine);
    // The reset only requests the load. The keys are gone at once, but the scene changes during
    // the next frame.
    EXPECT_TRUE(engine.sceneLoadPending());
    for (const prefkeys::KeyInfo& k : prefkeys::allKeys()) EXPECT_FALSE(prefs.find(k.name)) << k.name;
    EXPECT_FALSE(prefs.find("SomeoneElsesKey")) << "clear all means all";
    EXPECT_EQ(prefkeys::getInt(prefs, prefkeys::kDistance), 0);
    EXPECT_EQ(prefkeys::getInt(prefs, prefkeys::kControl), 1);
    EXPECT_EQ(prefkeys::getInt(prefs, prefkeys::kAutoGas), 0);
    EXPECT_EQ(prefkeys::getInt(prefs, prefkeys::kSound), 1);
    EXPECT_EQ(prefkeys::getInt(prefs, prefkeys::kRateNumber), 0) << "the rate prompt counts afresh";
    EXPECT_EQ(prefkeys::getString(prefs, prefkeys::kPackageName), "games.rideout.city");

    engine.frame(1.0f / 60.0f);
    EXPECT_EQ(engine.activeSceneIndex(), 0);
    EXPECT_NE(engine.findPath("/MenuRoot"), nullptr);
    EXPECT_EQ(engine.findPath("/GameRoot"), nullptr);
    // A second store opened on the same folder sees what was written to disk, not what the first
    // one holds in memory.
    Preferences onDisk;
    onDisk.open(data.str());
    EXPECT_FALSE(onDisk.find(prefkeys::kDistance)) << "the cleared store reached the file";
}

}  // namespace
}  // namespace rideout
