/*
 * Checks how ad settings are read: a JSON file under the data folder's settings directory is
 * parsed, then named environment variables replace single values on top of it. The fixture gives
 * each test its own folder, the tests write ads.json there, and AdSettings::load is handed a
 * made-up environment, so the process's real variables play no part in those cases. Failures come
 * back as an empty result plus an error text that must name the file, field or variable at fault.
 * Two tests guard the mediation key, which may appear neither in an error nor in the logged
 * description. The last test reads the file that ships with the game.
 */
#include "platform/ads/AdSettings.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

#include "platform/core/Log.hpp"

namespace rideout {
namespace {

namespace fs = std::filesystem;

// Six repeats of a 14-character piece plus "xy" make 86 characters, the same length the shipped
// file's key is checked for at the end.
const std::string secretKey =
    "SecretKeyAbc-_SecretKeyAbc-_SecretKeyAbc-_SecretKeyAbc-_SecretKeyAbc-_SecretKeyAbc-_xy";

// Stands in for the process environment. The map is captured by value, so the returned function
// still works after the argument is gone. An absent name gives nullopt, which differs from a
// variable set to an empty text; the empty fill rate case below needs that difference.
AdSettings::Environment envOf(std::map<std::string, std::string> vars) {
    return [vars](const std::string& name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

// Each test writes its own data folder.
class AdSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name and the process id keep tests that run side by side in separate
        // processes out of each other's folders.
        dataDir = fs::temp_directory_path() /
                  ("rideout-adsettings-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        // A folder left by an earlier run with the same process id would bring a stale ads.json
        // into tests that expect none, so it goes first.
        fs::remove_all(dataDir);
        fs::create_directories(dataDir / "settings");
    }
    void TearDown() override { fs::remove_all(dataDir); }

    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // load reads the file. Opening it cuts off the old text, which lets the loops below write one
    // case after another.
    void write(const std::string& text) {
        std::ofstream(dataDir / "settings" / "ads.json") << text;
    }

    fs::path dataDir;
};

TEST_F(AdSettingsTest, ReadsEveryField) {
    // The raw literal stops around the key and starts again after it; the quote marks on both
    // sides of the cut belong to the JSON.
    write(R"({
      "bannerUnitId": "b-1", "interstitialUnitId": "i-1", "rewardedUnitId": "r-1",
      "mediationUnitId": "0123456789abcdef", "mediationAppKey": ")" + secretKey + R"(",
      "fillRate": 0.25, "loadDelay": 2.5, "seed": 99,
      "houseTitle": "T", "houseMessage": "M", "bannerText": "B"
    })");
    std::string error;
    auto s = AdSettings::load(dataDir.string(), error, envOf({}));
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->bannerUnitId, "b-1");
    EXPECT_EQ(s->interstitialUnitId, "i-1");
    EXPECT_EQ(s->rewardedUnitId, "r-1");
    EXPECT_EQ(s->mediationUnitId, "0123456789abcdef");
    EXPECT_EQ(s->mediationAppKey, secretKey);
    EXPECT_DOUBLE_EQ(s->fillRate, 0.25);
    EXPECT_DOUBLE_EQ(s->loadDelay, 2.5);
    EXPECT_EQ(s->seed, 99u);
    EXPECT_EQ(s->houseTitle, "T");
    EXPECT_EQ(s->houseMessage, "M");
    EXPECT_EQ(s->bannerText, "B");
}

TEST_F(AdSettingsTest, AbsentFieldsKeepDefaults) {
    write(R"({"bannerUnitId": "only"})");
    std::string error;
    auto s = AdSettings::load(dataDir.string(), error, envOf({}));
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->bannerUnitId, "only");
    // Compared with a freshly made AdSettings instead of a number, so changing the default does
    // not break this test.
    EXPECT_DOUBLE_EQ(s->fillRate, AdSettings{}.fillRate);
    EXPECT_FALSE(s->hasMediationKey());
}

TEST_F(AdSettingsTest, EnvironmentOverridesSingleValues) {
    write(R"({"bannerUnitId": "file-banner", "interstitialUnitId": "file-full", "fillRate": 1})");
    std::string error;
    auto s = AdSettings::load(dataDir.string(), error,
                              envOf({{"RIDEOUT_AD_BANNER_ID", "env-banner"},
                                     {"RIDEOUT_AD_REWARDED_ID", "env-rewarded"},
                                     {"RIDEOUT_AD_MEDIATION_UNIT_ID", "fedcba9876543210"},
                                     {"RIDEOUT_AD_MEDIATION_KEY", secretKey},
                                     {"RIDEOUT_AD_FILL_RATE", "0.5"},
                                     {"RIDEOUT_AD_LOAD_DELAY", "0"},
                                     {"RIDEOUT_AD_SEED", "4294967295"}}));
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->bannerUnitId, "env-banner");
    // No variable names the interstitial here, so the file's value must survive, while the
    // rewarded id below comes from the environment although the file lacks it.
    EXPECT_EQ(s->interstitialUnitId, "file-full");
    EXPECT_EQ(s->rewardedUnitId, "env-rewarded");
    EXPECT_EQ(s->mediationUnitId, "fedcba9876543210");
    EXPECT_EQ(s->mediationAppKey, secretKey);
    EXPECT_DOUBLE_EQ(s->fillRate, 0.5);
    EXPECT_DOUBLE_EQ(s->loadDelay, 0.0);
    // 2^32 - 1, the largest 32-bit seed. The next test refuses 4294967296, one more.
    EXPECT_EQ(s->seed, 4294967295u);
}

TEST_F(AdSettingsTest, BadEnvironmentValuesNameTheVariable) {
    // An empty object is a valid file, so a failure in the loop can come from nothing but the
    // variable.
    write("{}");
    struct Case {
        const char* name;
        const char* value;
    };
    // Besides plain range errors, these cover a set but empty value, trailing characters ("7x")
    // and "nan", which common number parsers accept and which a simple "less than zero" test would
    // let through.
    for (const Case c : {Case{"RIDEOUT_AD_FILL_RATE", "1.5"}, Case{"RIDEOUT_AD_FILL_RATE", "half"},
                         Case{"RIDEOUT_AD_FILL_RATE", ""}, Case{"RIDEOUT_AD_LOAD_DELAY", "-1"},
                         Case{"RIDEOUT_AD_LOAD_DELAY", "nan"}, Case{"RIDEOUT_AD_SEED", "-3"},
                         Case{"RIDEOUT_AD_SEED", "4294967296"}, Case{"RIDEOUT_AD_SEED", "7x"}}) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        std::string error;
        EXPECT_FALSE(AdSettings::load(dataDir.string(), error, envOf({{c.name, c.value}})));
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
    }
}

TEST_F(AdSettingsTest, FileProblemsNameTheFileAndTheField) {
    struct Case {
        std::string text;
        std::string part;
    };
    // "bannerUnitID" differs from the real name in one capital letter, so names must match
    // exactly. In the last case the text is 17 characters long and the value is missing, hence
    // column 18.
    const Case cases[] = {
        {R"({"fillRate": 1.5})", "\"fillRate\" must be a number from 0 to 1"},
        {R"({"fillRate": -0.1})", "\"fillRate\""},
        {R"({"fillRate": "1"})", "\"fillRate\" must be a number"},
        {R"({"loadDelay": -2})", "\"loadDelay\""},
        {R"({"seed": -1})", "\"seed\""},
        {R"({"seed": 1.5})", "\"seed\""},
        {R"({"bannerUnitId": 12})", "\"bannerUnitId\" must be a text"},
        {R"({"bannerUnitID": "typo"})", "unknown setting \"bannerUnitID\""},
        {R"([1, 2])", "expected an object"},
        {R"({"bannerUnitId": )", "line 1, column 18: syntax error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        write(c.text);
        std::string error;
        EXPECT_FALSE(AdSettings::load(dataDir.string(), error, envOf({})));
        EXPECT_NE(error.find("ads.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.part), std::string::npos) << error;
    }
}

TEST_F(AdSettingsTest, MissingFileIsAProblem) {
    std::string error;
    // SetUp makes no "nowhere" folder, so the file cannot be opened. That is an error, not a
    // reason to fall back on defaults.
    EXPECT_FALSE(AdSettings::load((dataDir / "nowhere").string(), error, envOf({})));
    EXPECT_NE(error.find("ads.json"), std::string::npos) << error;
}

TEST_F(AdSettingsTest, BrokenFileNeverQuotesTheKey) {
    // The parser's own message quotes what it last read; ours must not.
    const std::string broken[] = {
        R"({"mediationAppKey": ")" + secretKey + R"(" "fillRate": 1})",
        R"({"mediationAppKey": ")" + secretKey + R"(,})",
        R"({"mediationAppKey": )" + secretKey + "}",
    };
    // Three ways to break the JSON near the key: a missing comma after it, a string that is not
    // closed, and a key without quotes. Each makes the parser stop at a different place.
    for (const std::string& text : broken) {
        write(text);
        std::string error;
        EXPECT_FALSE(AdSettings::load(dataDir.string(), error, envOf({})));
        // Looking for the first ten characters also catches a message that quotes just part of the
        // key.
        EXPECT_EQ(error.find(secretKey.substr(0, 10)), std::string::npos) << error;
    }
}

TEST_F(AdSettingsTest, DescribeSaysWhetherTheKeyIsSetButNeverShowsIt) {
    AdSettings s;
    s.bannerUnitId = "b-1";
    s.mediationAppKey = secretKey;
    LogCapture log;
    Log::info(s.describe());
    EXPECT_TRUE(log.contains("mediation key set"));
    EXPECT_TRUE(log.contains("b-1"));
    EXPECT_FALSE(log.contains(secretKey.substr(0, 10)));
    s.mediationAppKey.clear();
    EXPECT_NE(s.describe().find("mediation key missing"), std::string::npos);
}

TEST(AdSettingsShipped, TheGamesFileLoadsWithHouseValues) {
    std::string error;
    // The path is built from the content folder that the build passes in as a macro, so this test
    // fails when the shipped file itself is edited badly.
    auto s = AdSettings::fromFile(AdSettings::pathIn(RIDEOUT_CONTENT_ROOT), error);
    ASSERT_TRUE(s) << error;
    EXPECT_FALSE(s->bannerUnitId.empty());
    EXPECT_FALSE(s->interstitialUnitId.empty());
    EXPECT_FALSE(s->rewardedUnitId.empty());
    EXPECT_EQ(s->mediationUnitId.size(), 16u);
    EXPECT_EQ(s->mediationAppKey.size(), 86u);
    EXPECT_GE(s->fillRate, 0.0);
    EXPECT_LE(s->fillRate, 1.0);
}

}  // namespace
}  // namespace rideout
