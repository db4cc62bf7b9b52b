// The water, the fade and the two ways back onto the road: Respawn and Repair.
#include <gtest/gtest.h>

#include "ads/AdManager1.hpp"
#include "camera/BikeAnimation.hpp"
#include "platform/ads/HouseAds.hpp"
#include "platform/ads/HouseAdsView.hpp"
#include "platform/math/Smoothing.hpp"
#include "platform/physics/SphereCollider.hpp"
#include "ride/RideFixture.hpp"
#include "ride/WaterTrigger.hpp"

namespace rideout {
namespace {

using testing::RideFixture;

// Adds house advertisements to the riding fixture, so Respawn can be tried with and without an
// interstitial over the ride. Tests that need one call addAdManager before startRiding; the others
// leave it out. Advertisement loading moves on through ads.update, while the fade-off runs on the
// engine's game time.
class RecoveryTest : public RideFixture {
protected:
    RecoveryTest() : ads(adSettings()) {
        // The world is given the addresses of this fixture's own members, so both must stay in
        // place for as long as the world uses them.
        world.ads = &ads;
        world.adSettings = &houseSettings;
    }
    // Static, so that it can be called from the constructor's initializer list and from a member's
    // default initializer.
    static AdSettings adSettings() {
        AdSettings s;
        s.interstitialUnitId = "unit-interstitial";
        s.bannerUnitId = "unit-banner";
        s.loadDelay = 0.1;
        return s;
    }
    /// The ad manager as the boot scene leaves it: started, its interstitial loaded.
    void addAdManager() {
        engine.createObject("Ads").add<AdManager1>();
        // The twelve frames together must outlast the 0.1 load delay, or the interstitial is not
        // ready for the check below.
        for (int i = 0; i < 12; ++i) {
            engine.frame(kFrame);
            ads.update(kFrame);
        }
        // A fatal failure here leaves only this helper, not the test that called it.
        ASSERT_TRUE(AdManager1::interstitial && AdManager1::interstitial->isLoaded());
    }
    /// Respawns with the advertisement up over the ride (loading a new one first if the last was used).
    void respawnBeneathAnAdvertisement() {
        if (!AdManager1::interstitial->isLoaded()) {
            AdManager1::shared()->showInterstitial();  // not loaded: starts a fresh load
            // One step of 0.2 is longer than the 0.1 load delay, so the load finishes within it.
            ads.update(0.2);
        }
        gm->FadeAnim();
        gm->Respawn();
        ASSERT_TRUE(ads.coversScreen());
    }
    /// Seconds of frames at the current time scale.
    void seconds(float s) { frames(static_cast<int>(std::lround(s / kFrame))); }

    AdSettings houseSettings = adSettings();
    HouseAds ads;
};

TEST_F(RecoveryTest, FadeAnimMutesAndShowsTheFadePanelAndFadeAnimOffUndoesIt) {
    startRiding();
    fade->setActive(false);
    gm->FadeAnim();
    EXPECT_EQ(volume(), 0.0f);
    EXPECT_TRUE(fade->activeSelf());
    // The setting is changed while the fade is up, which shows that FadeAnimOff goes by its value
    // at that moment and does not bring back the earlier volume.
    engine.prefs().setInt("Sound", 0);
    gm->FadeAnimOff();
    EXPECT_FALSE(fade->activeSelf());
    EXPECT_EQ(volume(), 0.0f) << "sound off in the settings";
    engine.prefs().setInt("Sound", 1);
    gm->FadeAnim();
    gm->FadeAnimOff();
    EXPECT_EQ(volume(), 1.0f);
}

TEST_F(RecoveryTest, RespawnShowsTheInterstitialAndFadesOffAfterNineTenthsOfAGameSecond) {
    addAdManager();
    startRiding();
    gm->FadeAnim();
    gm->Respawn();
    EXPECT_TRUE(ads.isShowing()) << "the loaded interstitial";
    EXPECT_TRUE(fade->get<Rig>()->isTriggerSet("respawnEnabled"));
    EXPECT_TRUE(gm->isCallPending("FadeAnimOff"));
    ads.close();  // the ride waits while the advertisement shows
    frames(1);
    // Together with the frame before it this stays short of 0.9 seconds; the further 0.15 below
    // passes it. The two checks thus close in on the delay from both sides.
    seconds(0.8f);
    EXPECT_TRUE(fade->activeSelf());
    EXPECT_EQ(volume(), 0.0f);
    seconds(0.15f);
    EXPECT_FALSE(fade->activeSelf());
    EXPECT_EQ(volume(), 1.0f);
}

TEST_F(RecoveryTest, RespawnEndsACrash) {
    // The stand-in motorcycle with a rider animation on it.
    scenes.templates["Motorbike0"] = [](Engine& e) -> SceneObject& {
        e.beginBatch();
        SceneObject& bike = standInBike(e);
        BikeAnimation& rider = bike.add<BikeAnimation>();
        rider.myBike.reset(&bike.transform());
        rider.player = bike.get<BikeControl>()->bikeSetting.bikerMan;
        e.endBatch();
        return bike;
    };
    engine.prefs().setInt("Car", 0);
    startRiding();
    BikeAnimation* rider = bike().object().get<BikeAnimation>();
    // Fatal if null, which also shows that the template above was the one used for the motorcycle.
    ASSERT_NE(rider, nullptr);
    // Thrown into the harbour: the crash has seconds to run when the fade calls Respawn.
    bike().crash = true;
    rider->timer = 4.0f;
    gm->FadeAnim();
    gm->Respawn();
    EXPECT_FALSE(bike().crash) << "back in the saddle, the chase view behind the motorcycle";
    EXPECT_FLOAT_EQ(rider->timer, 0.0f);
}

TEST_F(RecoveryTest, TheRideWaitsWhileTheRespawnAdvertisementCoversTheScreen) {
    addAdManager();
    startRiding();
    frames(5);
    gm->FadeAnim();
    gm->Respawn();
    ASSERT_TRUE(ads.coversScreen());
    // Taken once the advertisement is up, so the frames that follow must leave it exactly equal,
    // not merely close.
    const float fuel = gm->timeToReFuel;
    frames(600);
    EXPECT_EQ(gm->timeToReFuel, fuel) << "no fuel burnt beneath the advertisement";
    EXPECT_TRUE(fade->activeSelf()) << "the fade-off waits too";
    EXPECT_EQ(gm->rideState(), GameManager::RideState::Riding);
    ads.close();
    frames(1);
    EXPECT_EQ(engine.time().timeScale(), 1.0f);
    seconds(1.0f);
    // The fuel time falls by about one for each game second; the margin of 0.1 allows for frame
    // rounding.
    EXPECT_LT(gm->timeToReFuel, fuel - 0.9f);
    EXPECT_FALSE(fade->activeSelf());

    // Paused beneath it, the ride stays paused once it closes.
    gm->Respawn();
    frames(2);
    gm->PauseGame();
    ads.close();
    frames(2);
    EXPECT_EQ(engine.time().timeScale(), 0.0f);
    EXPECT_EQ(gm->rideState(), GameManager::RideState::Paused);
}

// The back key over the advertisement closes it and is not the ride's back key as well: riding, the
// ride goes on; paused beneath it, it stays paused.
TEST_F(RecoveryTest, TheBackKeyClosesTheAdvertisementAndLeavesTheRideAsItWas) {
    addAdManager();
    startRiding();
    // Made after the ride manager, so each frame the ride manager reads the key first.
    engine.createObject("HouseAdsView").add<HouseAdsView>();
    frames(1);
    struct Case {
        const char* key;
        bool pausedBeneath;
    };
    const Case cases[] = {{"escape", false}, {"gamepad start", false}, {"gamepad b", false}, {"escape", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.key << (c.pausedBeneath ? ", paused beneath" : ""));
        respawnBeneathAnAdvertisement();
        frames(2);
        if (c.pausedBeneath) gm->PauseGame();
        engine.input().scripted().keyDown(c.key);
        frames(1);
        // The key is down for one frame and up for the next, so each case begins with a fresh
        // press.
        engine.input().scripted().keyUp(c.key);
        frames(1);
        EXPECT_FALSE(ads.isShowing());
        const auto expected = c.pausedBeneath ? GameManager::RideState::Paused : GameManager::RideState::Riding;
        EXPECT_EQ(gm->rideState(), expected);
        EXPECT_EQ(engine.time().timeScale(), c.pausedBeneath ? 0.0f : 1.0f);
        // Without this the game clock would stand still and the fade-off would never come due.
        if (c.pausedBeneath) gm->Resume();
        seconds(1.0f);  // the fade clears
    }
}

TEST_F(RecoveryTest, TheFadeOffWaitsWhileTheGameIsPaused) {
    startRiding();
    gm->FadeAnim();
    gm->Respawn();
    seconds(0.5f);
    gm->PauseGame();
    // Far longer than the 0.9 second delay, so a fade-off counting real time would fire here. Only
    // the half seconds before and after the pause count, 1.0 in all.
    seconds(3.0f);
    EXPECT_TRUE(fade->activeSelf());
    gm->Resume();
    seconds(0.5f);
    EXPECT_FALSE(fade->activeSelf());
}

TEST_F(RecoveryTest, ASecondRespawnRestartsTheFadeOffWait) {
    startRiding();
    gm->FadeAnim();
    gm->Respawn();
    // The first fade-off would come due at 0.9 seconds. The second respawn at 0.5 moves that to
    // 1.4, so the panel must still be up at 1.1 and gone at 1.5.
    seconds(0.5f);
    gm->FadeAnim();
    gm->Respawn();
    seconds(0.6f);
    EXPECT_TRUE(fade->activeSelf()) << "the first respawn's fade-off does not cut the second fade short";
    seconds(0.4f);
    EXPECT_FALSE(fade->activeSelf());
}

TEST_F(RecoveryTest, WithoutAnAdManagerRespawnLogsAndCarriesOn) {
    startRiding();
    // Starts after the ride has begun, so only what Respawn itself logs is captured.
    LogCapture log;
    gm->Respawn();
    EXPECT_TRUE(log.contains("no ad manager"));
    EXPECT_TRUE(gm->isCallPending("FadeAnimOff"));
}

TEST_F(RecoveryTest, RespawnOnTheSecondMapUsesOnlyItsSpawnPointsAndStopsTheMotorcycle) {
    engine.prefs().setInt("Map", 1);
    startRiding();
    std::set<int> used;
    for (int i = 0; i < 40; ++i) {
        // Set again on every round, so that the zeros below can only come from Respawn. They are
        // checked before any frame runs, as physics could change them.
        body().setVelocity({5.0f, 0.0f, 3.0f});
        body().setAngularVelocity({0.0f, 1.0f, 0.0f});
        gm->Respawn();
        EXPECT_EQ(body().velocity(), glm::vec3(0.0f));
        EXPECT_EQ(body().angularVelocity(), glm::vec3(0.0f));
        frames(3);
        const int point = spawnAt(secondSpawns, body().position());
        // A negative result means no spawn point matches; stopping here keeps it from being used
        // as an index below.
        ASSERT_GE(point, 0) << "at " << body().position().x << ", " << body().position().z;
        EXPECT_NEAR(math::angleBetween(body().rotation(), secondSpawns[static_cast<std::size_t>(point)]->rotation()),
                    0.0f, 0.05f);
        used.insert(point);
    }
    // If the draws are even and independent, forty of them miss one of the four points only about
    // once in 25,000 runs.
    EXPECT_EQ(used.size(), 4u) << "all four points are drawn";
}

TEST_F(RecoveryTest, TheRespawnJumpIsNotCountedAsDistanceRidden) {
    startRiding();
    frames(2);
    const float before = gm->distance;
    for (int i = 0; i < 10; ++i) {
        gm->Respawn();
        frames(5);
    }
    EXPECT_NEAR(gm->distance, before, 1e-3f);
    // Riding on from the new place counts again.
    gm->player->transform().setPosition(body().position() + glm::vec3(0.0f, 0.0f, 7.0f));
    frames(1);
    // Respawn must move the place that distance is measured from without stopping the count, so a
    // step of 7 along z still adds about 7.
    EXPECT_NEAR(gm->distance, before + 7.0f, 0.2f);
}

TEST_F(RecoveryTest, RepairRightsTheMotorcycleWhereItLies) {
    startRiding();
    const glm::vec3 where{12.0f, 3.0f, -4.0f};
    body().moveRotation(math::fromEuler({0.0f, 30.0f, 90.0f}));  // on its side, heading 30°
    body().movePosition(where);
    frames(3);
    body().setVelocity({2.0f, -1.0f, 0.0f});
    body().setAngularVelocity({1.0f, 0.0f, 2.0f});
    // Read back just before the repair rather than taken as 30, since the motorcycle may have
    // turned during the three frames.
    const float yaw = gm->player->transform().localEulerAngles().y;
    gm->Repair();
    EXPECT_EQ(body().velocity(), glm::vec3(0.0f));
    EXPECT_EQ(body().angularVelocity(), glm::vec3(0.0f));
    frames(2);
    const glm::vec3 angles = math::toEuler(body().rotation());
    // Wrapping matters because an angle just below zero can come back as 359.98, which becomes
    // -0.02 and passes.
    EXPECT_NEAR(math::wrapAngle180(angles.x), 0.0f, 0.05f);
    EXPECT_NEAR(math::wrapAngle180(angles.z), 0.0f, 0.05f);
    EXPECT_NEAR(math::wrapAngle180(angles.y - yaw), 0.0f, 0.05f);
    // The repair also lifts the motorcycle by 1.6, so (12, 3, -4) becomes (12, 4.6, -4).
    EXPECT_NEAR(glm::length(body().position() - (where + glm::vec3(0.0f, 1.6f, 0.0f))), 0.0f, 1e-3f);
}

// ---- the water -----------------------------------------------------------------------------------

class WaterTriggerTest : public RideFixture {
protected:
    /// A water volume at the origin and, 3 m above it, a falling probe tagged `tag`.
    void dropInto(const std::string& tag) {
        SceneObject& water = engine.createObject("Harbour water");
        water.setLayer(LayerTable::kWater);
        BoxCollider& volume = water.add<BoxCollider>();
        volume.setSize({10.0f, 2.0f, 10.0f});
        // As a trigger the volume reports the probe without stopping it. Its top is at y = 1 and
        // the probe's underside starts at 2.7, a fall of 1.7.
        volume.setTrigger(true);
        water.add<WaterTrigger>();
        SceneObject& probe = engine.createObject("Probe");
        probe.setTag(tag);
        probe.transform().setPosition({0.0f, 3.0f, 0.0f});
        probe.add<RigidBody>().mass = 10.0f;
        probe.add<SphereCollider>().setRadius(0.3f);
    }
};

TEST_F(WaterTriggerTest, TheRidersBodyInTheWaterStartsTheFade) {
    startRiding();
    // Hidden first, so that a visible panel at the end can only come from the water.
    fade->setActive(false);
    dropInto("PlayerBody");
    frames(90);
    EXPECT_TRUE(fade->activeSelf());
    EXPECT_EQ(volume(), 0.0f);
}

// The same drop as in the test above with only the tag changed, so the tag alone decides whether
// the fade starts.
TEST_F(WaterTriggerTest, TheMotorcyclesOwnCollidersDoNothing) {
    startRiding();
    fade->setActive(false);
    dropInto("Player");
    frames(90);
    EXPECT_FALSE(fade->activeSelf());
    EXPECT_EQ(volume(), 1.0f);
}

TEST_F(WaterTriggerTest, FindsTheRideManagerByItsObjectName) {
    startRiding();
    SceneObject& water = engine.createObject("Water");
    WaterTrigger& trigger = water.add<WaterTrigger>();
    // Nothing has set the trigger's gm by hand; the frame gives the component its chance to look
    // it up.
    frames(1);
    EXPECT_EQ(trigger.gm.get(), gm);
}

}  // namespace
}  // namespace rideout
