/*
 * Drives the built-in ad service through the three interfaces it offers: ad objects made by create
 * calls, the mediation calls keyed by unit id, and the calls a screen uses to draw, click and
 * close. State such as isShowing changes at once, but events wait in the service and reach
 * subscribers from update(), which is also what moves load time forward. The tests therefore call
 * load or show, then update, then compare what a Recorder collected. Fill rate and seed decide
 * whether a load succeeds. The AdEvents tests at the end use the hub alone, where emit delivers
 * immediately.
 */
#include "platform/ads/HouseAds.hpp"

#include <gtest/gtest.h>

#include "platform/core/Log.hpp"

namespace rideout {
namespace {

AdSettings houseSettings(double fillRate, double loadDelay, std::uint32_t seed = 7) {
    AdSettings s;
    s.bannerUnitId = "test-banner";
    s.interstitialUnitId = "test-interstitial";
    s.rewardedUnitId = "test-rewarded";
    s.mediationUnitId = "00000000000000b2";
    s.mediationAppKey = "TestKeyZ9_-TestKeyZ9_-TestKeyZ9_-TestKeyZ9_-TestKeyZ9_-TestKeyZ9_-TestKeyZ9_-TestKey";
    s.fillRate = fillRate;
    s.loadDelay = loadDelay;
    s.seed = seed;
    s.houseTitle = "House title";
    s.houseMessage = "House message";
    s.bannerText = "House banner";
    return s;
}

// Everything an ad object told its subscribers, in order.
struct Recorder {
    std::vector<AdEvent> events;
    // The handler keeps a pointer to this Recorder, so it must stay where it is and outlive any
    // further emit from the hub.
    void attach(AdEvents& hub) {
        hub.subscribeAll([this](const AdEvent& e) { events.push_back(e); });
    }
    std::vector<AdEventKind> kinds() const {
        std::vector<AdEventKind> out;
        for (const auto& e : events) out.push_back(e.kind);
        return out;
    }
};

class HouseAdsTest : public ::testing::Test {
protected:
    void SetUp() override { Log::setQuiet(true); }
};

TEST_F(HouseAdsTest, FillRateZeroNeverLoads) {
    HouseAds ads(houseSettings(0.0, 0.5));
    // One refusal could be luck at a low rate; fifty in a row check that a rate of zero lets no
    // draw through.
    for (int i = 0; i < 50; ++i) {
        auto full = ads.createInterstitial("test-interstitial");
        Recorder rec;
        rec.attach(full->events());
        full->load();
        // The step equals the whole delay, so the outcome is due within this one call.
        ads.update(0.5);
        EXPECT_FALSE(full->isLoaded());
        // ASSERT rather than EXPECT, because the next lines index the first event and would read
        // past the end of an empty list.
        ASSERT_EQ(rec.kinds(), std::vector<AdEventKind>{AdEventKind::FailedToLoad});
        EXPECT_NE(rec.events[0].message.find("no fill"), std::string::npos);
        EXPECT_EQ(rec.events[0].unitId, "test-interstitial");
    }
}

TEST_F(HouseAdsTest, FillRateOneLoadsAfterTheDelayAndNotBefore) {
    HouseAds ads(houseSettings(1.0, 1.0));
    for (int i = 0; i < 20; ++i) {
        auto full = ads.createInterstitial("test-interstitial");
        Recorder rec;
        rec.attach(full->events());
        full->load();
        EXPECT_FALSE(full->isLoaded());
        for (int step = 0; step < 9; ++step) ads.update(0.1);
        EXPECT_FALSE(full->isLoaded()) << "0.9 s of a 1 s load";
        EXPECT_TRUE(rec.events.empty());
        // The tenth step brings the total to one second. Steps of 0.1 need not add up to exactly 1
        // in binary floating point, so the due check has to put up with a rounding error here.
        ads.update(0.1);
        EXPECT_TRUE(full->isLoaded());
        EXPECT_EQ(rec.kinds(), std::vector<AdEventKind>{AdEventKind::Loaded});
    }
}

TEST_F(HouseAdsTest, LoadsCountOnlyUpdateTime) {
    HouseAds ads(houseSettings(1.0, 2.0));
    auto full = ads.createInterstitial("test-interstitial");
    full->load();
    // An update of zero seconds must not finish a pending load. The steps 1.5 and 0.5 then sum to
    // exactly 2, so no rounding is involved.
    ads.update(0.0);
    ads.update(1.5);
    EXPECT_FALSE(full->isLoaded());
    ads.update(0.5);
    EXPECT_TRUE(full->isLoaded());
}

TEST_F(HouseAdsTest, ShowThenCloseFiresOpenedAndClosedFromUpdateOnly) {
    // With no delay the load is due at once, yet its event must still wait for the next update.
    HouseAds ads(houseSettings(1.0, 0.0));
    auto full = ads.createInterstitial("test-interstitial");
    Recorder rec;
    rec.attach(full->events());
    full->load();
    EXPECT_TRUE(rec.events.empty()) << "nothing is delivered inside load()";
    ads.update(0.016);
    ASSERT_TRUE(full->isLoaded());
    // Drops the Loaded event so that the counts below start from show().
    rec.events.clear();

    full->show();
    EXPECT_TRUE(full->isShowing());
    ASSERT_TRUE(ads.isShowing());
    // The following lines read through this pointer, so a null screen has to end the test here.
    ASSERT_NE(ads.screen(), nullptr);
    EXPECT_EQ(ads.screen()->title, "House title");
    EXPECT_EQ(ads.screen()->message, "House message");
    EXPECT_EQ(ads.screen()->unitId, "test-interstitial");
    EXPECT_EQ(ads.screen()->source, HouseAdScreen::Source::Interstitial);
    EXPECT_FALSE(full->isLoaded()) << "showing uses the interstitial up";
    EXPECT_TRUE(rec.events.empty()) << "nothing is delivered inside show()";
    ads.update(0.016);
    EXPECT_EQ(rec.kinds(), std::vector<AdEventKind>{AdEventKind::Opened});

    // The service sets no time limit of its own within these five seconds; closing after a while
    // is the work of the view, tested in HouseAdsViewTest.
    ads.update(5.0);
    EXPECT_TRUE(ads.isShowing()) << "the screen stays until the player closes it";

    ads.close();
    // The screen is gone as soon as close() returns, while the Closed event is still waiting. Code
    // that needs the current state should ask isShowing, not count events.
    EXPECT_FALSE(ads.isShowing());
    EXPECT_FALSE(full->isShowing());
    EXPECT_EQ(ads.screen(), nullptr);
    EXPECT_EQ(rec.events.size(), 1u) << "nothing is delivered inside close()";
    ads.update(0.016);
    EXPECT_EQ(rec.kinds(), (std::vector<AdEventKind>{AdEventKind::Opened, AdEventKind::Closed}));
    ads.close();  // nothing showing: nothing happens
    ads.update(0.016);
    EXPECT_EQ(rec.events.size(), 2u);
}

TEST_F(HouseAdsTest, ClosedHandlerRunsOnTheNextUpdateNotDuringClose) {
    HouseAds ads(houseSettings(1.0, 0.0));
    auto full = ads.createInterstitial("test-interstitial");
    bool inUpdate = false;
    int closed = 0;
    // The flag is raised just before the update that should deliver Closed, so a handler run from
    // inside close() would fail both here and at the zero count below.
    full->events().subscribe(AdEventKind::Closed, [&](const AdEvent&) {
        EXPECT_TRUE(inUpdate);
        ++closed;
    });
    full->load();
    ads.update(0);
    full->show();
    // No update runs between show() and close(), so the opening and the closing are both pending
    // when the next update comes.
    ads.close();
    EXPECT_EQ(closed, 0);
    inUpdate = true;
    ads.update(0);
    EXPECT_EQ(closed, 1);
}

TEST_F(HouseAdsTest, ShowingWhatIsNotLoadedFails) {
    HouseAds ads(houseSettings(1.0, 1.0));
    auto full = ads.createInterstitial("test-interstitial");
    Recorder rec;
    rec.attach(full->events());
    // Nothing was loaded, so the refusal is reported as an event in the next update, as a
    // successful show would be, and no screen appears.
    full->show();
    EXPECT_FALSE(ads.isShowing());
    ads.update(0.1);
    ASSERT_EQ(rec.kinds(), std::vector<AdEventKind>{AdEventKind::FailedToShow});
    EXPECT_EQ(rec.events[0].message, "not loaded");
}

TEST_F(HouseAdsTest, OnlyOneFullScreenAdvertisementAtATime) {
    HouseAds ads(houseSettings(1.0, 0.0));
    auto first = ads.createInterstitial("test-interstitial");
    auto second = ads.createInterstitial("test-interstitial");
    Recorder rec;
    rec.attach(second->events());
    first->load();
    second->load();
    ads.update(0);
    rec.events.clear();
    // Both ads are loaded, so the second is refused because a screen is already up, not for want
    // of an ad. It can be shown later without another load.
    first->show();
    second->show();
    ads.update(0);
    ASSERT_EQ(rec.kinds(), std::vector<AdEventKind>{AdEventKind::FailedToShow});
    EXPECT_TRUE(second->isLoaded()) << "a refused show keeps it loaded";
    EXPECT_TRUE(first->isShowing());
}

TEST_F(HouseAdsTest, RewardedGrantsItsRewardBeforeClosing) {
    HouseAds ads(houseSettings(1.0, 0.0));
    auto video = ads.createRewarded("test-rewarded");
    Recorder rec;
    rec.attach(video->events());
    video->load();
    ads.update(0);
    video->show();
    ASSERT_TRUE(ads.isShowing());
    EXPECT_EQ(ads.screen()->source, HouseAdScreen::Source::Rewarded);
    // Click and close follow without an update between them, so a single update must deliver five
    // more or less distant steps in the order they happened.
    ads.click();
    ads.close();
    ads.update(0);
    EXPECT_EQ(rec.kinds(), (std::vector<AdEventKind>{AdEventKind::Loaded, AdEventKind::Opened,
                                                     AdEventKind::Clicked,
                                                     AdEventKind::RewardEarned,
                                                     AdEventKind::Closed}));
    // Index 3 is the RewardEarned entry of the list just compared. A handler granting the reward
    // needs a positive amount and a type.
    EXPECT_GT(rec.events[3].reward.amount, 0.0);
    EXPECT_FALSE(rec.events[3].reward.type.empty());
}

TEST_F(HouseAdsTest, BannerAppearsOnceLoadedAndHidesShowsAndGoes) {
    HouseAds ads(houseSettings(1.0, 0.5));
    auto banner = ads.createBanner("test-banner", BannerPosition::Top);
    Recorder rec;
    rec.attach(banner->events());
    EXPECT_EQ(banner->position(), BannerPosition::Top);
    banner->load();
    // Half of the 0.5 s delay. The banner needs no show() call: it becomes visible when the second
    // quarter second completes the load.
    ads.update(0.25);
    EXPECT_TRUE(ads.visibleBanners().empty());
    ads.update(0.25);
    ASSERT_EQ(ads.visibleBanners().size(), 1u);
    // Copied out, so the checks do not depend on what later calls to visibleBanners() return.
    const HouseBannerView view = ads.visibleBanners()[0];
    EXPECT_EQ(view.unitId, "test-banner");
    EXPECT_EQ(view.position, BannerPosition::Top);
    EXPECT_EQ(view.text, "House banner");
    EXPECT_EQ(rec.kinds(), std::vector<AdEventKind>{AdEventKind::Loaded});

    banner->hide();
    EXPECT_FALSE(banner->isVisible());
    EXPECT_TRUE(ads.visibleBanners().empty());
    banner->show();
    EXPECT_TRUE(banner->isVisible());
    banner->destroy();
    EXPECT_TRUE(banner->isDestroyed());
    EXPECT_TRUE(ads.visibleBanners().empty());
    // Both calls come after destroy() and must have no effect, even with a full second of update
    // time for a load to finish.
    banner->show();
    banner->load();
    ads.update(1.0);
    EXPECT_TRUE(ads.visibleBanners().empty()) << "a destroyed banner stays gone";
}

TEST_F(HouseAdsTest, EachBannerCallMakesAnotherBanner) {
    HouseAds ads(houseSettings(1.0, 0.0));
    // Same unit id and same position on purpose: the service must not hand back or replace the
    // first banner.
    auto a = ads.createBanner("test-banner", BannerPosition::Bottom);
    auto b = ads.createBanner("test-banner", BannerPosition::Bottom);
    a->load();
    b->load();
    ads.update(0);
    EXPECT_EQ(ads.visibleBanners().size(), 2u);
    // Releasing the last pointer takes the banner off the screen without destroy(), so the service
    // must not keep it up by itself.
    b.reset();  // the game let go of it
    EXPECT_EQ(ads.visibleBanners().size(), 1u);
}

TEST_F(HouseAdsTest, InitializeCompletesInUpdate) {
    HouseAds ads(houseSettings(1.0, 1.0));
    // Used through the interface the game sees, which shows that initialization works without
    // knowing the concrete class.
    AdService& service = ads;
    int done = 0;
    service.initialize([&] { ++done; });
    EXPECT_FALSE(service.isInitialized());
    EXPECT_EQ(done, 0);
    ads.update(0);
    EXPECT_TRUE(service.isInitialized());
    EXPECT_EQ(done, 1);
    // A second update checks that the completion handler is dropped after its one call.
    ads.update(0);
    EXPECT_EQ(done, 1);
}

TEST_F(HouseAdsTest, MediationCycleThroughTheInterface) {
    HouseAds ads(houseSettings(1.0, 0.5));
    MediationService& mediation = ads;
    Recorder rec;
    rec.attach(mediation.mediationEvents());
    // As the mediation interstitial does it: the loaded handler shows at once.
    mediation.mediationEvents().subscribe(AdEventKind::Loaded, [&](const AdEvent& e) {
        mediation.showInterstitial(e.unitId);
    });
    mediation.setAppKey("k");
    mediation.initializeMediation();
    EXPECT_FALSE(mediation.isMediationInitialized());
    // Setting the key and asking for initialization are not enough; the service reports itself
    // ready once an update has run.
    ads.update(0);
    EXPECT_TRUE(mediation.isMediationInitialized());
    EXPECT_EQ(rec.kinds(), std::vector<AdEventKind>{AdEventKind::Initialized});

    // The id equals the mediation unit id set in houseSettings. Two steps of 0.25 s make up the
    // 0.5 s delay.
    mediation.loadInterstitial("00000000000000b2");
    ads.update(0.25);
    EXPECT_FALSE(mediation.isInterstitialReady("00000000000000b2"));
    ads.update(0.25);
    ASSERT_TRUE(ads.isShowing()) << "shown from inside the loaded handler";
    EXPECT_EQ(ads.screen()->source, HouseAdScreen::Source::Mediation);
    // Showing used the loaded ad up, so the unit needs another load before it is ready again.
    EXPECT_FALSE(mediation.isInterstitialReady("00000000000000b2"));
    ads.update(0);
    ads.close();
    ads.update(0);
    EXPECT_EQ(rec.kinds(), (std::vector<AdEventKind>{AdEventKind::Initialized, AdEventKind::Loaded,
                                                     AdEventKind::Opened, AdEventKind::Closed}));
    EXPECT_EQ(rec.events.back().unitId, "00000000000000b2");
}

TEST_F(HouseAdsTest, MediationFailuresAndUnreadyShows) {
    HouseAds ads(houseSettings(0.0, 0.0));
    Recorder rec;
    rec.attach(ads.mediationEvents());
    ads.loadInterstitial("u1");
    ads.showInterstitial("u1");
    ads.update(0);
    // The load was asked for first but its failure comes last: even with no delay its outcome is
    // settled in update(), while the refused show is queued at the call.
    EXPECT_EQ(rec.kinds(),
              (std::vector<AdEventKind>{AdEventKind::FailedToShow, AdEventKind::FailedToLoad}));
    EXPECT_FALSE(ads.isInterstitialReady("u1"));
    EXPECT_FALSE(ads.isInterstitialReady("never-loaded"));
    // The failure must clear the unit's loading state, or this second request would be taken for
    // one still under way and the third event would be missing.
    ads.loadInterstitial("u1");  // a retry after a failure loads again
    ads.update(0);
    EXPECT_EQ(rec.events.size(), 3u);
}

TEST_F(HouseAdsTest, SameSeedSameOutcomes) {
    auto outcomes = [](std::uint32_t seed) {
        // A new service for each run, so its random draws start again from the seed. Reusing one
        // would continue the earlier row and differ.
        HouseAds ads(houseSettings(0.5, 0.0, seed));
        std::vector<bool> out;
        for (int i = 0; i < 64; ++i) {
            auto full = ads.createInterstitial("test-interstitial");
            full->load();
            ads.update(0);
            out.push_back(full->isLoaded());
        }
        return out;
    };
    const auto a = outcomes(11);
    EXPECT_EQ(a, outcomes(11));
    // A different seed must change the row of 64 outcomes, otherwise the seed would not be
    // reaching the draws.
    EXPECT_NE(a, outcomes(12));
    // At a rate of one half both outcomes should turn up. The seed is fixed, so the count does not
    // vary between runs and the bounds cannot fail by chance.
    const auto filled = std::count(a.begin(), a.end(), true);
    EXPECT_GT(filled, 0);
    EXPECT_LT(filled, 64);
}

TEST_F(HouseAdsTest, ObjectsMayOutliveTheService) {
    std::shared_ptr<InterstitialAd> full;
    {
        HouseAds ads(houseSettings(1.0, 0.0));
        // The ad is held outside the block and the service dies at its end, leaving the object
        // without anything to talk to.
        full = ads.createInterstitial("test-interstitial");
    }
    // These calls must do nothing instead of reaching into the destroyed service, and the ad must
    // not claim to be loaded.
    full->load();
    full->show();
    EXPECT_FALSE(full->isLoaded());
}

TEST_F(HouseAdsTest, TheMediationKeyIsNeverLogged) {
    const AdSettings s = houseSettings(1.0, 0.0);
    LogCapture log;
    Log::info(s.describe());
    {
        // Walks the service through both initializations, a key change, a load, a show, a close
        // and its own destruction, with the capture running throughout.
        HouseAds ads(s);
        ads.initialize({});
        ads.initializeMediation();
        ads.setAppKey(s.mediationAppKey);
        ads.initializeMediation();
        ads.loadInterstitial(s.mediationUnitId);
        ads.update(0);
        ads.showInterstitial(s.mediationUnitId);
        ads.close();
        ads.update(0);
    }
    // An empty log would let the loop below pass without checking anything.
    ASSERT_FALSE(log.lines().empty());
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.text.find(s.mediationAppKey), std::string::npos) << line.text;
        // The first twelve characters catch a shortened key as well as the full one searched for
        // above.
        EXPECT_EQ(line.text.find(s.mediationAppKey.substr(0, 12)), std::string::npos) << line.text;
    }
    EXPECT_TRUE(log.contains("mediation key set"));
}

TEST_F(HouseAdsTest, AMissingKeyIsSaidSo) {
    AdSettings s = houseSettings(1.0, 0.0);
    s.mediationAppKey.clear();
    LogCapture log;
    Log::info(s.describe());
    HouseAds ads(s);
    // With no key in the settings and no setAppKey call the service has none. Asking it to
    // initialize anyway must not produce the line that says a key is set.
    EXPECT_FALSE(ads.hasAppKey());
    ads.initializeMediation();
    EXPECT_TRUE(log.contains("mediation key missing"));
    EXPECT_FALSE(log.contains("mediation key set"));
}

TEST(AdEvents, SubscribeByKindAndUnsubscribe) {
    AdEvents hub;
    int loaded = 0, all = 0;
    // The returned id is what unsubscribe needs later. The other handler's id is not kept, as it
    // stays subscribed to the end.
    const auto a = hub.subscribe(AdEventKind::Loaded, [&](const AdEvent&) { ++loaded; });
    hub.subscribeAll([&](const AdEvent&) { ++all; });
    hub.emit({AdEventKind::Loaded, "u", "", {}});
    hub.emit({AdEventKind::Closed, "u", "", {}});
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(all, 2);
    hub.unsubscribe(a);
    // The kind handler stays at 1 while the general one goes from 2 to 3, so removing one
    // subscription leaves the other in place.
    hub.emit({AdEventKind::Loaded, "u", "", {}});
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(all, 3);
}

TEST(AdEvents, HandlersMayUnsubscribeWhileDelivered) {
    AdEvents hub;
    int calls = 0;
    // Declared before the handler, which captures it by reference: the real id is known after
    // subscribeAll returns, and the handler reads it when it runs.
    AdEvents::Id id = 0;
    id = hub.subscribeAll([&](const AdEvent&) {
        ++calls;
        // Removes the handler that is running, so emit has to cope with its list changing during
        // delivery. The second emit then finds nobody to call.
        hub.unsubscribe(id);
    });
    hub.emit({AdEventKind::Loaded, "u", "", {}});
    hub.emit({AdEventKind::Loaded, "u", "", {}});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(hub.size(), 0u);
}

}  // namespace
}  // namespace rideout
