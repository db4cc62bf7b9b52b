// The rate prompt's visit schedule, its three answers and the store actions it offers.
#include "ads/RateDialog.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/os/AddressOpener.hpp"
#include "platform/os/OutsideWorld.hpp"
#include "platform/os/Share.hpp"
#include "ride/CodeScenes.hpp"
#include "settings/PreferenceKeys.hpp"
#include "support/TempDir.hpp"

namespace rideout {
namespace {

// Plays a scene that carries the rate prompt again and again, and checks on which loads its panel
// is up. A visit reloads "Menu", whose builder makes a fresh panel and dialog, while the
// preferences keep the counter and the answer from one load to the next. Tests answer through
// `dialog`, which the builder points at the newest component, so a visit must come before a click.
// Store addresses end up in `opened` and shared text in `share`, where the tests read them back.
class RateDialogTest : public ::testing::Test {
protected:
    RateDialogTest()
        : opener([this](const std::vector<std::string>& argv) {
              // The last argument is the address. It is recorded and nothing is launched, and true
              // reports success to the caller.
              opened.push_back(argv.back());
              return true;
          }) {
        Log::setQuiet(true);
        engine.prefs().open(dir.str());
        world.opener = &opener;
        world.share = &share;
        engine.addSystem(&world);
        scenes.scenes["Menu"] = [this](Engine& e) {
            SceneObject& panel = e.createObject("RatePanel");
            RateDialog& rate = e.createObject("Rate").add<RateDialog>();
            // The names are read when the scene is built, so a test that changes the fixture's
            // strings sees the effect from its next visit.
            rate.packageName = packageName;
            rate.developerName = developerName;
            rate.RatePanel.reset(&panel);
            dialog = &rate;
        };
        engine.setObjectBuilder(&scenes);
        engine.setBuildList({"Menu"});
    }
    ~RateDialogTest() override {
        engine.removeSystem(&world);
        // Quiet is a static setting of the log, so it is switched back for the tests that follow.
        Log::setQuiet(false);
    }

    /// One load of the scene that carries the prompt: true when the panel is up.
    bool visit() {
        std::string error;
        EXPECT_TRUE(engine.loadSceneNow("Menu", error)) << error;
        // The builder creates the panel on every load, so a null here means that the dialog has
        // hidden it.
        return engine.find("RatePanel") != nullptr;
    }
    // The -1 tells a counter that was never written from one stored as 0.
    int counter() { return engine.prefs().getInt("RateNumber", -1); }

    testing::TempDir dir;
    std::vector<std::string> opened;
    AddressOpener opener;
    Share share;
    OutsideWorld world;
    testing::CodeScenes scenes;
    Engine engine;
    RateDialog* dialog = nullptr;
    std::string packageName = "games.test.ride";
    std::string developerName = "Test Garage";
};

TEST_F(RateDialogTest, TheScheduleOverVisitsForEachAnswer) {
    struct Case {
        const char* name;
        int answerAtVisit;  ///< 0: never answered
        char answer;        ///< 'y', 'n' or 'l'
        std::string shown;  ///< per visit, from the first: 1 panel up, 0 not
    };
    // The strings read by visit number. In the "no" row, visits 3 to 9 stay hidden and visit 10
    // shows the panel and sets the counter back to 1, so visit 11 makes it 2 and shows it again.
    const Case cases[] = {
        {"undecided", 0, ' ', "0111111"},
        // Answered at the visit that left the counter at 2: "no" returns at the visit making it 10.
        {"no", 2, 'n', "01000000011"},
        {"remind me later", 2, 'l', "0101111"},
        {"yes", 2, 'y', "010000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a case would go on from the previous one's counter and answer instead of
        // starting at visit 1.
        engine.prefs().clearAll();
        std::string seen;
        for (std::size_t v = 1; v <= c.shown.size(); ++v) {
            seen += visit() ? '1' : '0';
            // The answer comes after the visit's digit is recorded, so it can change later digits
            // but not its own.
            if (static_cast<int>(v) == c.answerAtVisit) {
                if (c.answer == 'y') dialog->ClickYes();
                if (c.answer == 'n') dialog->ClickNo();
                if (c.answer == 'l') dialog->ClickRemindMeLater();
            }
        }
        EXPECT_EQ(seen, c.shown);
    }
}

TEST_F(RateDialogTest, LaterAnsweredPastItsReturnNeverComesBack) {
    for (int i = 0; i < 5; ++i) visit();
    ASSERT_EQ(counter(), 5);
    // A "later" given at visit 2 returns at counter 4, as the table shows. Here the counter is
    // already 5, so the twelve visits that follow all lie beyond that point.
    dialog->ClickRemindMeLater();
    std::string seen;
    for (int i = 0; i < 12; ++i) seen += visit() ? '1' : '0';
    EXPECT_EQ(seen, std::string(12, '0'));
}

TEST_F(RateDialogTest, AskedAgainAfterNoTheCountStartsOverAndTheStateIsUndecided) {
    visit();
    visit();
    dialog->ClickNo();
    while (counter() < 9) visit();
    ASSERT_TRUE(visit()) << "the visit that makes the counter 10";
    // The counter does not stay at 10, so the next round of visits is counted as it was at the
    // start.
    EXPECT_EQ(counter(), 1);
    EXPECT_EQ(engine.prefs().getInt("RateDialog", -1), 0);
}

TEST_F(RateDialogTest, AnswersHideThePanelAndYesOpensTheStorePage) {
    visit();
    ASSERT_TRUE(visit());
    dialog->ClickYes();
    // No frame runs between the click and this look-up, so the panel has to be hidden within the
    // click itself.
    EXPECT_EQ(engine.find("RatePanel"), nullptr);
    EXPECT_EQ(engine.prefs().getInt("RateDialog", -1), 1);
    EXPECT_EQ(opened, std::vector<std::string>{"market://details?id=games.test.ride"});
    dialog->MoreGames();
    // The space in the developer name must be escaped as %20 to be part of an address.
    EXPECT_EQ(opened.back(), "market://search?q=pub:Test%20Garage");
    dialog->Share();
    EXPECT_EQ(share.lastShared(), "Download this FREE game: \nhttps://apps.rideout.example/store/apps/details?id=games.test.ride");
}

TEST_F(RateDialogTest, PublishesItsNamesForTheRideAndASpaceForAMissingOne) {
    visit();
    EXPECT_EQ(engine.prefs().getString("packagename", "?"), "games.test.ride");
    EXPECT_EQ(engine.prefs().getString("developername", "?"), "Test Garage");
    // setCurrent is static, so the default settings would outlast this test. They are in force for
    // one visit and then reset.
    BuildSettings::setCurrent(BuildSettings{});
    packageName.clear();
    developerName.clear();
    visit();
    BuildSettings::resetCurrent();
    // The first visit stored real names under these keys, so the blank must overwrite them; a "?"
    // would mean that the key is absent.
    EXPECT_EQ(engine.prefs().getString("packagename", "?"), " ");
    EXPECT_EQ(engine.prefs().getString("developername", "?"), " ");
}

}  // namespace
}  // namespace rideout
