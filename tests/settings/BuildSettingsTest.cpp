// The build settings file and the process's settings read from it.
#include "settings/BuildSettings.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/Log.hpp"
#include "support/TempDir.hpp"

namespace rideout {
namespace {

using testing::TempDir;

// Keeps a content folder set in the runner's environment from influencing the tests, and puts it
// back afterwards.
class BuildSettingsFile : public ::testing::Test {
protected:
    // The build settings are read once per process: each test starts from the shipped file.
    void SetUp() override {
        // Copied into a string because the pointer from getenv may no longer be valid once the
        // variable is removed.
        if (const char* dir = std::getenv("RIDEOUT_CONTENT_DIR")) savedContentDir_ = dir;
        ::unsetenv("RIDEOUT_CONTENT_DIR");
        BuildSettings::resetCurrent();
    }
    void TearDown() override {
        // An empty optional means the variable was not set, so it is removed again rather than
        // restored as an empty value.
        if (savedContentDir_) ::setenv("RIDEOUT_CONTENT_DIR", savedContentDir_->c_str(), 1);
        else ::unsetenv("RIDEOUT_CONTENT_DIR");
        // Drops whatever this test loaded or set, so the next user of the settings reads them
        // anew.
        BuildSettings::resetCurrent();
    }

private:
    std::optional<std::string> savedContentDir_;
};

TEST_F(BuildSettingsFile, TheBuildDefaultsComeFromTheContentFolder) {
    TempDir content;
    // An output stream does not create missing folders, so this one must exist first.
    std::filesystem::create_directories(content / "settings");
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read.
    std::ofstream(content / "settings" / "build.json") << R"({"packagename": "org.test.ride", "developername": "Test Works"})";
    ::setenv("RIDEOUT_CONTENT_DIR", content.str().c_str(), 1);
    EXPECT_EQ(BuildSettings::contentDir(), content.str());
    // The first call to current() after a reset reads the file; later calls return the kept
    // result.
    EXPECT_EQ(BuildSettings::current().packageName, "org.test.ride");
    EXPECT_EQ(BuildSettings::current().developerName, "Test Works");
    ::unsetenv("RIDEOUT_CONTENT_DIR");
    EXPECT_EQ(BuildSettings::current().packageName, "org.test.ride") << "read once per process";
    // With the variable gone, the read after this reset falls back to the shipped file.
    BuildSettings::resetCurrent();
    EXPECT_EQ(BuildSettings::current().packageName, "games.rideout.city");
    BuildSettings::setCurrent({"set.by.app", "App"});
    EXPECT_EQ(BuildSettings::current().developerName, "App");
}

TEST_F(BuildSettingsFile, AnUnreadableBuildSettingsFileIsLoggedOnceAndGivesEmptyNames) {
    TempDir content;
    ::setenv("RIDEOUT_CONTENT_DIR", content.str().c_str(), 1);
    // Must be in place before the first current(), which is the call that logs.
    LogCapture log;
    EXPECT_EQ(BuildSettings::current().packageName, "");
    EXPECT_EQ(BuildSettings::current().developerName, "");
    ::unsetenv("RIDEOUT_CONTENT_DIR");
    // Two calls to current() but one error: a failed read is kept as well, not tried again.
    EXPECT_EQ(log.count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.contains((content / "settings" / "build.json").string() + ": cannot be read"));
}

TEST_F(BuildSettingsFile, BuildSettingsFilesAreCheckedWithTheirPlace) {
    struct Case {
        // `error` is the expected beginning of the message, not all of it.
        std::string text, error;
    };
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
        // rfind from position 0 is a starts-with test, leaving room for parser detail after the
        // expected text. In the last case the text has 16 characters, so the error is placed at
        // column 17, just past its end.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave " << error;
    }
    std::string error;
    // Two fields are enough: "privacypolicy" is known but may be left out.
    auto ok = BuildSettings::fromJson(R"({"packagename": "p", "developername": "d"})", "build.json", error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->packageName, "p");
    EXPECT_EQ(ok->developerName, "d");
}

TEST_F(BuildSettingsFile, TheShippedBuildSettingsFileIsValid) {
    std::string error;
    // Reads the file directly instead of through current(), so a failure can show its error text.
    auto settings = BuildSettings::fromFile(BuildSettings::pathIn(RIDEOUT_CONTENT_ROOT), error);
    ASSERT_TRUE(settings) << error;
    EXPECT_FALSE(settings->packageName.empty());
    EXPECT_FALSE(settings->developerName.empty());
}

}  // namespace
}  // namespace rideout
