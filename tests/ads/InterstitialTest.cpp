// The mediation interstitial: it starts the service with the key, listens once it has started,
// shows what loads at once and retries failed loads on an exponential back-off.
#include "ads/Interstitial.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ads/AdSettings.hpp"
#include "platform/ads/MediationService.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/os/OutsideWorld.hpp"

namespace rideout {
namespace {

/// A mediation service whose loads fail or succeed as the test says, answered at once.
class ScriptedMediation : public MediationService {
public:
    // Holds what setAppKey last received, so the test can compare it with the settings.
    std::string key;
    int initializations = 0;
    std::vector<std::string> loads, shows;
    bool fill = false;

    void setAppKey(const std::string& k) override { key = k; }
    void initializeMediation() override {
        // The count goes up before the event is sent, so a handler that asks
        // isMediationInitialized during the event already gets true.
        ++initializations;
        mediationEvents().emit({AdEventKind::Initialized, "", "", {}});
    }
    bool isMediationInitialized() const override { return initializations > 0; }
    void loadInterstitial(const std::string& unit) override {
        loads.push_back(unit);
        mediationEvents().emit({fill ? AdEventKind::Loaded : AdEventKind::FailedToLoad, unit, fill ? "" : "no fill", {}});
    }
    // This stays false even after a Loaded event, so the show expected by
    // ALoadShowsAtOnceAndResetsTheCount cannot depend on the answer given here.
    bool isInterstitialReady(const std::string&) const override { return false; }
    void showInterstitial(const std::string& unit) override { shows.push_back(unit); }
};

class InterstitialTest : public ::testing::Test {
protected:
    InterstitialTest() {
        settings.mediationUnitId = "0123456789abcdef";
        // TheKeyNeverReachesTheLog searches for the prefix before the run of Qs, so the two
        // literals must stay the same.
        settings.mediationAppKey = "k3y-Secret_" + std::string(75, 'Q');
        world.mediation = &service;
        world.adSettings = &settings;
        // The service and settings are in the world before the component is added, and the frame
        // at the end lets it start and initialize the service.
        engine.addSystem(&world);
        ad = &engine.createObject("Mediation").add<Interstitial>();
        engine.frame(kFrame);
    }
    ~InterstitialTest() override { engine.removeSystem(&world); }

    /// Seconds of game time until the next load, up to `limit`.
    float untilNextLoad(float limit = 100.0f) {
        // A load is noticed as growth of the recorded list, and time counts from the call itself.
        // A result of `limit` or more therefore stands for no load in time.
        const std::size_t before = service.loads.size();
        float t = 0.0f;
        while (service.loads.size() == before && t < limit) {
            engine.frame(kFrame);
            t += kFrame;
        }
        return t;
    }

    static constexpr float kFrame = 1.0f / 60.0f;
    AdSettings settings;
    ScriptedMediation service;
    OutsideWorld world;
    Engine engine;
    Interstitial* ad = nullptr;
};

TEST_F(InterstitialTest, StartsTheServiceWithTheKeyAndLoadsNothingUntilAsked) {
    EXPECT_EQ(service.initializations, 1);
    EXPECT_EQ(service.key, settings.mediationAppKey);
    EXPECT_EQ(ad->adUnitId, "0123456789abcdef");
    EXPECT_GE(untilNextLoad(200.0f), 200.0f) << "nothing loads without a first LoadInterstitial";
}

TEST_F(InterstitialTest, FailedLoadsWaitTwoFourEightUpToSixtyFourSeconds) {
    ad->LoadInterstitial();
    const float expected[] = {2, 4, 8, 16, 32, 64, 64, 64};
    // A call returns in the frame whose load has just failed, which is where the next wait begins,
    // so successive calls measure successive waits.
    for (float seconds : expected) EXPECT_NEAR(untilNextLoad(), seconds, 2 * kFrame);
    // The first load and eight retries make nine failures: the wait stops growing at 64 s, but the
    // count goes on.
    EXPECT_EQ(ad->retryAttempt, 9);
}

TEST_F(InterstitialTest, ALoadShowsAtOnceAndResetsTheCount) {
    ad->LoadInterstitial();
    for (int i = 0; i < 2; ++i) untilNextLoad();
    ASSERT_EQ(ad->retryAttempt, 3) << "three failures in a row";
    service.fill = true;
    untilNextLoad();
    EXPECT_EQ(service.shows, std::vector<std::string>{"0123456789abcdef"});
    EXPECT_EQ(ad->retryAttempt, 0);
    EXPECT_GE(untilNextLoad(100.0f), 100.0f) << "after a show nothing loads the next one";
    service.fill = false;
    ad->LoadInterstitial();
    // Had the count stayed at 3, this failure would be the fourth and wait 16 s.
    EXPECT_NEAR(untilNextLoad(), 2.0f, 2 * kFrame) << "the next failure waits 2 s again";
}

TEST_F(InterstitialTest, StartingAgainKeepsOneSetOfHandlers) {
    // The fixture has already started the service once, so these are the second and third
    // Initialized events. A handler added on each would count a single failure three times.
    service.initializeMediation();
    service.initializeMediation();
    ad->LoadInterstitial();
    ASSERT_EQ(ad->retryAttempt, 1) << "one failure counts once";
    untilNextLoad();
    EXPECT_EQ(service.loads.size(), 2u) << "and schedules one retry";
}

TEST_F(InterstitialTest, TheKeyNeverReachesTheLog) {
    // Capture begins before a second engine repeats the start-up, because the fixture's own engine
    // started too early to be captured.
    LogCapture log;
    Engine other;
    other.addSystem(&world);
    other.createObject("Mediation").add<Interstitial>().LoadInterstitial();
    // 200 frames are about 3.3 s, long enough to take in the 2 s retry as well as the first
    // failure.
    for (int i = 0; i < 200; ++i) other.frame(kFrame);
    other.removeSystem(&world);
    for (const auto& line : log.lines()) EXPECT_EQ(line.text.find("k3y-Secret_"), std::string::npos) << line.text;
}

}  // namespace
}  // namespace rideout
