// The preference keys, their defaults and the settings' reset.
#include "settings/PreferenceKeys.hpp"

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
    // Accepts any name, so whether a scene can load is not decided here.
    bool checkScene(Engine&, const std::string&, std::string&) override { return true; }
    bool buildScene(Engine& engine, const std::string& name, std::string&) override {
        // The name shows which scene is loaded: "Game" gives /GameRoot and "Menu" gives /MenuRoot.
        engine.createObject(name + "Root");
        return true;
    }
    // The tests spawn nothing, so no template is offered and instantiate fails with an error.
    bool hasTemplate(const std::string&) const override { return false; }
    SceneObject* instantiate(Engine&, const std::string&, const glm::vec3&, const glm::quat&, Transform*,
                             std::string& error) override {
        error = "no templates";
        return nullptr;
    }
};

// The package and developer names fall back to the build settings, so these tests need the same
// guard against a foreign content folder as the build settings' own tests.
class PreferenceKeys : public ::testing::Test {
protected:
    // The build settings are read once per process: each test starts from the shipped file.
    void SetUp() override {
        // Taken as a copy, since removing the variable may invalidate the pointer from getenv.
        if (const char* dir = std::getenv("RIDEOUT_CONTENT_DIR")) savedContentDir_ = dir;
        ::unsetenv("RIDEOUT_CONTENT_DIR");
        BuildSettings::resetCurrent();
    }
    void TearDown() override {
        if (savedContentDir_) ::setenv("RIDEOUT_CONTENT_DIR", savedContentDir_->c_str(), 1);
        else ::unsetenv("RIDEOUT_CONTENT_DIR");
        // Leaves no loaded settings behind for tests that run later in the same process.
        BuildSettings::resetCurrent();
    }

private:
    std::optional<std::string> savedContentDir_;
};

/// Every key of the game, as players' stores hold them.
const prefkeys::IntKey* const kIntKeys[] = {&prefkeys::kCar,     &prefkeys::kMap,        &prefkeys::kDistance,
                                            &prefkeys::kControl, &prefkeys::kAutoGas,    &prefkeys::kSound,
                                            &prefkeys::kQuality, &prefkeys::kRateNumber, &prefkeys::kRateDialog};
// The reset test walks this list and the one above, so a new key is checked there only once it is
// added.
const prefkeys::StringKey* const kStringKeys[] = {&prefkeys::kPackageName, &prefkeys::kDeveloperName};

// Pins both the defaults and the literal names. Values are stored under these names, so renaming a
// key would leave players' saved values unread.
TEST_F(PreferenceKeys, AFreshStoreReadsEveryKeysDefault) {
    struct Case {
        const prefkeys::IntKey& key;
        const char* name;
        int fresh;
    };
    const Case cases[] = {
        {prefkeys::kCar, "Car", 0},         {prefkeys::kMap, "Map", 0},
        {prefkeys::kDistance, "Distance", 0}, {prefkeys::kControl, "Control", 1},
        {prefkeys::kAutoGas, "AutoGas", 0}, {prefkeys::kSound, "Sound", 1},
        {prefkeys::kQuality, "Quality", 1}, {prefkeys::kRateNumber, "RateNumber", 0},
        {prefkeys::kRateDialog, "RateDialog", 0},
    };
    // Never opened on a folder and never written to, so each read has to fall back to the default.
    Preferences prefs;
    for (const Case& c : cases) {
        EXPECT_STREQ(c.key.name, c.name);
        EXPECT_EQ(prefkeys::get(prefs, c.key), c.fresh) << c.name;
    }
    EXPECT_STREQ(prefkeys::kPackageName.name, "packagename");
    EXPECT_STREQ(prefkeys::kDeveloperName.name, "developername");
    // Without a stored value, the names come from the shipped build settings.
    EXPECT_EQ(prefkeys::get(prefs, prefkeys::kPackageName), "games.rideout.city");
    EXPECT_EQ(prefkeys::get(prefs, prefkeys::kDeveloperName), "Rideout Garage");
}

// Stored values come back exactly as written: a map number of 5 is not clamped, and a single space
// does not count as missing.
TEST_F(PreferenceKeys, StoredValuesWinOverDefaults) {
    Preferences prefs;
    prefkeys::set(prefs, prefkeys::kMap, 5);
    prefkeys::set(prefs, prefkeys::kPackageName, " ");
    EXPECT_EQ(prefkeys::get(prefs, prefkeys::kMap), 5);
    EXPECT_EQ(prefkeys::get(prefs, prefkeys::kPackageName), " ") << "the rate prompt's single space";
}

// Starts in "Game" so that the later change to the scene at index 0 can be seen, and follows the
// reset from memory through to the file.
TEST_F(PreferenceKeys, ResetClearsEveryKeyAndLoadsBuildIndexZero) {
    TempDir data;
    NamedSceneBuilder builder;
    Engine engine;
    engine.setObjectBuilder(&builder);
    // Opened on a real folder so that a second store can read the same file at the end.
    engine.prefs().open(data.str());
    std::string error;
    ASSERT_TRUE(engine.loadSceneNow("Game", error)) << error;
    Preferences& prefs = engine.prefs();
    // Each value written here differs from its key's default, so reading a default after the reset
    // proves the value is gone. Sound, for instance, goes from 0 back to 1.
    prefkeys::set(prefs, prefkeys::kDistance, 140000);
    prefkeys::set(prefs, prefkeys::kControl, 2);
    prefkeys::set(prefs, prefkeys::kAutoGas, 1);
    prefkeys::set(prefs, prefkeys::kSound, 0);
    prefkeys::set(prefs, prefkeys::kRateNumber, 7);
    prefkeys::set(prefs, prefkeys::kRateDialog, 3);
    prefkeys::set(prefs, prefkeys::kPackageName, "stored.package");
    // Belongs to neither key list, so it would survive a reset that removed just the known keys.
    prefs.setString("SomeoneElsesKey", "x");
    engine.frame(1.0f / 60.0f);

    prefkeys::resetGame(engine);
    // The store is cleared at once, but the scene load is only requested and waits for the next
    // frame.
    EXPECT_TRUE(engine.sceneLoadPending());
    // Looks for the entry itself, because get would return the default for a missing key and could
    // hide one that was rewritten with its default.
    for (const prefkeys::IntKey* k : kIntKeys) EXPECT_FALSE(prefs.find(k->name)) << k->name;
    for (const prefkeys::StringKey* k : kStringKeys) EXPECT_FALSE(prefs.find(k->name)) << k->name;
    EXPECT_FALSE(prefs.find("SomeoneElsesKey")) << "clear all means all";
    EXPECT_EQ(prefkeys::get(prefs, prefkeys::kDistance), 0);
    EXPECT_EQ(prefkeys::get(prefs, prefkeys::kControl), 1);
    EXPECT_EQ(prefkeys::get(prefs, prefkeys::kAutoGas), 0);
    EXPECT_EQ(prefkeys::get(prefs, prefkeys::kSound), 1);
    EXPECT_EQ(prefkeys::get(prefs, prefkeys::kRateNumber), 0) << "the rate prompt counts afresh";
    EXPECT_EQ(prefkeys::get(prefs, prefkeys::kPackageName), "games.rideout.city");

    // The requested load happens within this frame: the menu's root appears and the game's root is
    // gone.
    engine.frame(1.0f / 60.0f);
    EXPECT_EQ(engine.activeSceneIndex(), 0);
    EXPECT_NE(engine.findPath("/MenuRoot"), nullptr);
    EXPECT_EQ(engine.findPath("/GameRoot"), nullptr);
    // A separate store reads the file while the engine's own is still open, so the clearing must
    // have been written without waiting for shutdown.
    Preferences onDisk;
    onDisk.open(data.str());
    EXPECT_FALSE(onDisk.find(prefkeys::kDistance.name)) << "the cleared store reached the file";
}

}  // namespace
}  // namespace rideout
