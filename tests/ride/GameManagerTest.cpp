/*
 * Plays a ride from outside: preferences are written first, buildRide makes the scene from them,
 * frames lets the game run, and calls on gm stand in for the buttons. The checks then read what a
 * player would notice, such as panels, texts, volume and opened links, along with the time scale
 * and the stored distance. Freezing is done through the time scale, so frames still run and
 * refresh the read-outs while fuel and motion stand still. Loops that build several rides destroy
 * the old objects and run a frame before they build the next.
 */
#include "ride/GameManager.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "ride/RideFixture.hpp"

namespace rideout {
namespace {

using testing::RideFixture;
using RideState = GameManager::RideState;

class GameManagerTest : public RideFixture {};

// ---- creation ---------------------------------------------------------------------------------------

TEST_F(GameManagerTest, AFreshInstallRidesMotorcycleZeroOnTheFirstMapWithArrowButtons) {
    buildRide();
    frames(1);
    // Comparing the whole list also proves that just one motorcycle was made.
    ASSERT_EQ(scenes.instantiated, std::vector<std::string>{"Motorbike0"});
    ASSERT_NE(gm->player.get(), nullptr);
    EXPECT_EQ(gm->player->tag(), "Player");
    EXPECT_EQ(gm->rb.get(), gm->player->get<RigidBody>());
    EXPECT_EQ(gm->bikeScript.get(), gm->player->get<BikeControl>());
    EXPECT_EQ(gm->bikeCamera.get(), chase);
    EXPECT_EQ(chase->target.get(), &gm->player->transform());
    // spawnAt gives the index of the matching point or -1, so this accepts any of them; which one
    // is drawn is the subject of a later test.
    EXPECT_GE(spawnAt(firstSpawns, gm->player->transform().position()), 0);

    EXPECT_TRUE(firstRoot->activeSelf());
    EXPECT_FALSE(secondRoot->activeSelf());
    EXPECT_TRUE(arrow->activeSelf());
    EXPECT_FALSE(arrowAG->activeSelf());
    EXPECT_FALSE(tilt->activeSelf());
    EXPECT_FALSE(tiltAG->activeSelf());

    EXPECT_EQ(gm->packageName, "games.rideout.test");
    EXPECT_EQ(gm->developerName, "Rideout Test Garage");
    EXPECT_EQ(gm->distance, 0.0f);
    EXPECT_EQ(shown(gm->controlPanel.distanceText), "0 M");
    EXPECT_EQ(gm->timeToReFuel, 150.0f);
}

TEST_F(GameManagerTest, TheRideStartsFrozenBehindTheTapToStartPanelWithEveryOtherPanelHidden) {
    buildRide();
    frames(1);
    EXPECT_EQ(gm->rideState(), RideState::WaitingForTap);
    EXPECT_EQ(engine.time().timeScale(), 0.0f);
    EXPECT_TRUE(tap->activeSelf());
    EXPECT_TRUE(hud->activeSelf());
    for (SceneObject* o : {pause, outOfFuel, tank, loading}) EXPECT_FALSE(o->activeSelf()) << o->name();
}

TEST_F(GameManagerTest, ControlLayoutFollowsControlAndAutoGas) {
    struct Case {
        int control, autoGas;
        bool arrow, arrowAG, tilt, tiltAG;
    };
    // Control picks arrows (1) or tilt (2), and any AutoGas other than 0 picks the AG layout, so
    // {2, -1} shows tiltAG alone.
    const Case cases[] = {
        {1, 0, true, false, false, false},  {1, 1, false, true, false, false},
        {1, 2, false, true, false, false},  {2, 0, false, false, true, false},
        {2, 1, false, false, false, true},  {2, -1, false, false, false, true},
        {3, 0, true, true, true, true},  // unknown scheme: the layouts stay as the scene has them
        {0, 1, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "Control " << c.control << " AutoGas " << c.autoGas);
        engine.prefs().setInt("Control", c.control);
        engine.prefs().setInt("AutoGas", c.autoGas);
        buildRide();
        EXPECT_EQ(arrow->activeSelf(), c.arrow);
        EXPECT_EQ(arrowAG->activeSelf(), c.arrowAG);
        EXPECT_EQ(tilt->activeSelf(), c.tilt);
        EXPECT_EQ(tiltAG->activeSelf(), c.tiltAG);
        engine.destroyNow(gm->object());
        if (gm->player) engine.destroyNow(*gm->player);
        frames(1);
    }
}

TEST_F(GameManagerTest, MapChoiceActivatesThatMapAndSpawnsAtOneOfItsPoints) {
    struct Case {
        int map;
        bool second;
    };
    // Only 0 means the first map; every other value, even -3, leads to the second.
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{5, true}, Case{-3, true}}) {
        SCOPED_TRACE(::testing::Message() << "Map " << c.map);
        // The points of the previous round were destroyed with their maps, so the lists must hold
        // just those of the scene about to be built.
        firstSpawns.clear();
        secondSpawns.clear();
        engine.prefs().setInt("Map", c.map);
        buildRide();
        // The stored number is kept as it is, 5 or -3 included, though the second map is shown.
        EXPECT_EQ(gm->mapNumber, c.map);
        EXPECT_EQ(firstRoot->activeSelf(), !c.second);
        EXPECT_EQ(secondRoot->activeSelf(), c.second);
        const glm::vec3 at = gm->player->transform().position();
        EXPECT_GE(spawnAt(c.second ? secondSpawns : firstSpawns, at), 0);
        EXPECT_EQ(spawnAt(c.second ? firstSpawns : secondSpawns, at), -1);
        // The list is filled before the loop starts, so gm->player is read while the manager still
        // exists.
        for (SceneObject* o : {&gm->object(), gm->player.get(), firstRoot, secondRoot}) engine.destroyNow(*o);
        frames(1);
    }
}

TEST_F(GameManagerTest, TheSpawnPointIsTheGamesRandomDraw) {
    engine.random().reseed(99);
    // A second generator with the same seed predicts the draw. This holds only while the spawn
    // point is the first thing drawn after the reseed; another draw before it would shift the
    // result.
    Random same(99);
    const int expected = same.range(0, 4);
    buildRide();
    EXPECT_EQ(spawnAt(firstSpawns, gm->player->transform().position()), expected);
    const glm::quat want = firstSpawns[static_cast<std::size_t>(expected)]->rotation();
    EXPECT_NEAR(math::angleBetween(gm->player->transform().rotation(), want), 0.0f, 0.01f);
}

TEST_F(GameManagerTest, AStoredCarOutsideTheTemplatesRidesMotorcycleZero) {
    for (int car : {0, 3, 4, 7, -1}) {
        SCOPED_TRACE(car);
        scenes.instantiated.clear();
        engine.prefs().setInt("Car", car);
        // Capturing has to start before buildRide, which is where the fallback is chosen and its
        // warning logged.
        LogCapture log;
        buildRide();
        // The templates are numbered 0 to 3, so 4, 7 and -1 each fall back to Motorbike0 with one
        // warning.
        const bool valid = car >= 0 && car < 4;
        ASSERT_EQ(scenes.instantiated.size(), 1u);
        EXPECT_EQ(scenes.instantiated[0], "Motorbike" + std::to_string(valid ? car : 0));
        EXPECT_EQ(log.count(LogLevel::Warning), valid ? 0u : 1u);
        frames(2);
        EXPECT_NE(gm->player.get(), nullptr);
        for (SceneObject* o : {&gm->object(), gm->player.get()}) engine.destroyNow(*o);
        frames(1);
    }
}

TEST_F(GameManagerTest, WithoutTemplatesOrSpawnPointsTheSceneStillRuns) {
    // Must be set before buildRide, so that no motorcycle can be made at all.
    templateCount = 0;
    buildRide();
    gm->firstMap.spawnPoints.clear();
    frames(2);
    // These calls have no player to act on and must simply return; the frames after them then run
    // with the clock going.
    gm->Resume();
    gm->Respawn();
    gm->Repair();
    gm->ChangeCamera();
    frames(60);
    EXPECT_EQ(gm->player.get(), nullptr);
    EXPECT_EQ(shown(gm->controlPanel.distanceText), "0 M");
}

// ---- every frame -------------------------------------------------------------------------------------

TEST_F(GameManagerTest, SpeedAndGearTexts) {
    // Gear 0 reads R whether it is reverse or the manual box's neutral, standing or moving; a
    // forward gear reads its number, even at a standstill.
    struct Case {
        bool automatic;
        float speed;
        int gear;
        bool neutral;
        const char* speedText;
        const char* gearText;
    };
    // Speeds are rounded to whole km/h with halves going up, 49.5 to 50 and 0.5 to 1 but 0.4 to 0,
    // and thousands get a comma.
    const Case cases[] = {
        {true, 0.0f, 0, false, "0 km/h", "Gear No: R"},      {true, 0.4f, 1, false, "0 km/h", "Gear No: 1"},
        {true, 49.5f, 3, false, "50 km/h", "Gear No: 3"},    {true, 1234.4f, 5, false, "1,234 km/h", "Gear No: 5"},
        {true, 20.0f, 0, false, "20 km/h", "Gear No: R"},    {true, 0.5f, 3, false, "1 km/h", "Gear No: 3"},
        {false, 0.0f, 0, true, "0 km/h", "Gear No: R"},      {false, 12.0f, 0, false, "12 km/h", "Gear No: R"},
        {false, 0.0f, 1, false, "0 km/h", "Gear No: 1"},     {false, 30.0f, 2, false, "30 km/h", "Gear No: 2"},
    };
    buildRide();
    frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.automatic ? "automatic " : "manual ") << c.speedText << " gear "
                                          << c.gear);
        // One motorcycle serves all cases, so each case sets all four values rather than inherit
        // some from the case before.
        bike().bikeSetting.automaticGear = c.automatic;
        bike().speed = c.speed;
        bike().currentGear = c.gear;
        bike().NeutralGear = c.neutral;
        frames(1);
        EXPECT_EQ(shown(gm->controlPanel.speedText), c.speedText);
        EXPECT_EQ(shown(gm->controlPanel.gearText), c.gearText);
    }
    // The figures unchanged, a read-out written from elsewhere still shows them again next frame.
    gm->controlPanel.speedText->text = "";
    gm->controlPanel.gearText->text = "Gear No: 4";
    gm->controlPanel.distanceText->text = "7 M";
    frames(1);
    // The expected texts are those of the last case, 30 km/h in gear 2.
    EXPECT_EQ(shown(gm->controlPanel.speedText), "30 km/h");
    EXPECT_EQ(shown(gm->controlPanel.gearText), "Gear No: 2");
    EXPECT_EQ(shown(gm->controlPanel.distanceText), "0 M");
}

TEST_F(GameManagerTest, FuelStandsStillWhileFrozenAndFallsWithGameTime) {
    buildRide();
    frames(120);
    EXPECT_EQ(gm->timeToReFuel, 150.0f) << "the tap-to-start panel is up";
    gm->Resume();
    frames(60);
    // Sixty frames make one second of game time, and a second costs one unit of fuel: 150 becomes
    // 149.
    EXPECT_NEAR(gm->timeToReFuel, 149.0f, 1e-3f);
    // Sixty small subtractions may end just under 149, where the gauge would show 148, so the
    // expected value is cut from the actual fuel and not written as 149.
    EXPECT_EQ(gm->controlPanel.fuelSlider->value, std::trunc(gm->timeToReFuel)) << "whole seconds";
    gm->PauseGame();
    frames(120);
    EXPECT_NEAR(gm->timeToReFuel, 149.0f, 1e-3f);
    gm->Resume();
    // Set after Resume, which puts the scale back to 1. At half speed sixty frames cost 0.5.
    engine.time().setTimeScale(0.5f);
    frames(60);
    EXPECT_NEAR(gm->timeToReFuel, 148.5f, 1e-3f);
}

TEST_F(GameManagerTest, FuelReachingExactlyZeroFreezesTheRideBehindTheOutOfFuelPanel) {
    startRiding();
    gm->distance = 1234.9f;
    gm->timeToReFuel = 2 * kFrame;  // exactly two frames' worth
    // The first frame leaves one frame's worth, so the ride goes on; the second lands on 0 itself,
    // which must already count as empty.
    frames(1);
    EXPECT_EQ(gm->rideState(), RideState::Riding);
    frames(1);
    EXPECT_EQ(gm->timeToReFuel, 0.0f);
    EXPECT_EQ(gm->rideState(), RideState::OutOfFuel);
    EXPECT_TRUE(gm->popUpOpen);
    EXPECT_TRUE(outOfFuel->activeSelf());
    EXPECT_FALSE(hud->activeSelf());
    EXPECT_EQ(engine.time().timeScale(), 0.0f);
    EXPECT_EQ(volume(), 0.0f);
    // The 1234.9 is cut to whole metres, not rounded.
    EXPECT_EQ(storedDistance(), 1234);
    EXPECT_EQ(gm->controlPanel.fuelSlider->value, 0.0f) << "the gauge is not touched in that frame";
    // One frame earlier 1/60 s was left, about 0.017, which reads as 0.0.
    EXPECT_EQ(shown(gm->controlPanel.countDownText), "0.0") << "written the frame before";
}

TEST_F(GameManagerTest, TheCountdownShowsTheLastThreeSeconds) {
    struct Case {
        float fuel;
        const char* text;
    };
    // The order matters. The countdown starts at 3.0 inclusive, so 3.05 leaves the text empty as
    // long as nothing has been written yet. Going back up to 1234 does not clear it, so the last
    // case still shows the 0.0 of the case before; clearing is left to the refuels.
    const Case cases[] = {{3.05f, ""}, {3.0f, "3.0"}, {2.96f, "3.0"}, {2.94f, "2.9"}, {0.04f, "0.0"}, {1234.0f, "0.0"}};
    buildRide();
    frames(1);  // frozen: the fuel stays where each case puts it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fuel);
        gm->timeToReFuel = c.fuel;
        frames(1);
        EXPECT_EQ(shown(gm->controlPanel.countDownText), c.text);
    }
}

TEST_F(GameManagerTest, DistanceCountsOnFromTheStoredTotalAndIsStoredAtPause) {
    engine.prefs().setInt("Distance", 24999);
    startRiding();
    EXPECT_EQ(gm->distance, 24999.0f);
    const glm::vec3 from = gm->player->transform().position();
    gm->player->transform().setPosition(from + glm::vec3(0.0f, 0.0f, 1.6f));
    frames(1);
    // 24999 + 1.6 is 25000.6: the read-out rounds it to 25,001, while the pause below stores
    // 25000.
    EXPECT_EQ(shown(gm->controlPanel.distanceText), "25,001 M");
    // Riding alone stores nothing.
    EXPECT_EQ(storedDistance(), 24999);
    gm->PauseGame();
    EXPECT_EQ(storedDistance(), 25000);
}

TEST_F(GameManagerTest, TheStoredDistanceIsExactAndNeverGoesDown) {
    struct Case {
        int stored;
        double ridden;  ///< m since the ride started
        int expected;
    };
    const Case cases[] = {
        {2147483647, 0.0, 2147483647},      // at the limit: a pause keeps it
        {2147483000, 600.7, 2147483600},    // whole metres, exact near the limit
        {2147483000, 5000.0, 2147483647},   // past it: held at the limit
        {16777216, 1.0, 16777217},          // where a float stops counting single metres
    };
    startRiding();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The ride took its starting distance long before this, so the stored total and the
        // counter are set together to look like one ride.
        engine.prefs().setInt("Distance", c.stored);
        gm->distance = c.stored + c.ridden;
        gm->PauseGame();
        EXPECT_EQ(storedDistance(), c.expected);
        gm->Resume();
        gm->distance = 0.0;  // a counter that went wrong must not lower the total
        // The counter is now below the stored total, so this pause must keep the larger of the
        // two.
        gm->PauseGame();
        EXPECT_EQ(storedDistance(), c.expected);
        gm->Resume();
    }
}

// Both tests share one ride and differ only in whether a pause comes before leaving.
class LeavingTest : public RideFixture {
protected:
    /// Rides 50 m from a stored 100 m, optionally pauses, then goes back to the menu.
    void rideAndLeave(bool pauseFirst) {
        engine.prefs().setInt("Distance", 100);
        startRiding();
        // A single jump counts as distance ridden, so one frame adds the full 50 m.
        gm->player->transform().setPosition(gm->player->transform().position() + glm::vec3(50.0f, 0.0f, 0.0f));
        frames(1);
        if (pauseFirst) gm->PauseGame();
        gm->BackToMenu();
        EXPECT_EQ(gm->rideState(), RideState::Leaving);
        EXPECT_TRUE(loading->activeSelf());
        // The load is still pending at this point, which is why gm and the panels can be read
        // after BackToMenu.
        EXPECT_TRUE(engine.sceneLoadPending());
    }
};

TEST_F(LeavingTest, FromThePausePanelTheDistanceIsKept) {
    rideAndLeave(true);
    EXPECT_EQ(storedDistance(), 150);
}

TEST_F(LeavingTest, StraightFromRidingTheDistanceSinceTheLastStoreIsLost) {
    rideAndLeave(false);
    // BackToMenu stores nothing itself, so the total is still the 100 m set at the start.
    EXPECT_EQ(storedDistance(), 100);
}

// ---- the ride's states -------------------------------------------------------------------------------

struct Panels {
    // The expectations below are positional, so a change of order here silently changes the
    // meaning of each of them.
    bool hud, pause, outOfFuel, tank, tap;
    float timeScale;
};

class RideStatesTest : public RideFixture {
protected:
    void expectPanels(const Panels& want) {
        EXPECT_EQ(hud->activeSelf(), want.hud);
        EXPECT_EQ(pause->activeSelf(), want.pause);
        EXPECT_EQ(outOfFuel->activeSelf(), want.outOfFuel);
        EXPECT_EQ(tank->activeSelf(), want.tank);
        EXPECT_EQ(tap->activeSelf(), want.tap);
        EXPECT_EQ(engine.time().timeScale(), want.timeScale);
    }
    void runOutOfFuel() {
        // Less than one frame's time, so a single frame empties the tank. It works only while
        // riding, since a frozen ride burns no fuel.
        gm->timeToReFuel = 0.001f;
        frames(1);
    }
};

TEST_F(RideStatesTest, EveryTransitionOfTheRide) {
    buildRide();
    frames(1);
    expectPanels({true, false, false, false, true, 0.0f});

    gm->Resume();
    EXPECT_EQ(gm->rideState(), RideState::Riding);
    expectPanels({true, false, false, false, false, 1.0f});
    EXPECT_EQ(volume(), 1.0f);

    gm->PauseGame();
    EXPECT_EQ(gm->rideState(), RideState::Paused);
    expectPanels({false, true, false, false, false, 0.0f});
    EXPECT_EQ(volume(), 0.0f);

    gm->Resume();
    expectPanels({true, false, false, false, false, 1.0f});

    runOutOfFuel();
    EXPECT_EQ(gm->rideState(), RideState::OutOfFuel);
    expectPanels({false, false, true, false, false, 0.0f});

    gm->Refuel();
    EXPECT_EQ(gm->rideState(), RideState::Refuelled);
    // Refuelling swaps the panels but leaves the ride frozen until Resume.
    expectPanels({false, false, false, true, false, 0.0f});

    gm->Resume();
    EXPECT_EQ(gm->rideState(), RideState::Riding);
    expectPanels({true, false, false, false, false, 1.0f});

    runOutOfFuel();
    EXPECT_EQ(gm->rideState(), RideState::OutOfFuel) << "a second out-of-fuel panel after a refuel";
    gm->DoubleFuel();
    expectPanels({false, false, false, true, false, 0.0f});

    engine.time().setTimeScale(0.0f);
    // The scale is put to 0 just before, so a BackToMenu that restarted the clock would be
    // noticed.
    gm->BackToMenu();
    EXPECT_EQ(gm->rideState(), RideState::Leaving);
    EXPECT_TRUE(loading->activeSelf());
    EXPECT_EQ(engine.time().timeScale(), 0.0f) << "the menu restores the time scale";
}

TEST_F(RideStatesTest, ResumeReleasesTheHeldButtonsAndRestoresTheSoundSetting) {
    struct Case {
        int sound;
        float volume;
    };
    buildRide();
    frames(1);
    // Exactly 1 means sound on; a stray 2 is silent, like 0.
    for (const Case& c : {Case{1, 1.0f}, Case{0, 0.0f}, Case{2, 0.0f}}) {
        SCOPED_TRACE(c.sound);
        // Changed without a new ride, which shows that Resume reads the setting each time.
        engine.prefs().setInt("Sound", c.sound);
        touch->MoveForwardOn();
        touch->MoveLeftOn();
        gm->PauseGame();
        gm->Resume();
        EXPECT_EQ(volume(), c.volume);
        EXPECT_FALSE(touch->moveForward);
        EXPECT_FALSE(touch->moveLeft);
    }
}

TEST_F(RideStatesTest, RefuelsAddTheirFuelAndClearTheCountdown) {
    struct Case {
        const char* name;
        std::function<void(GameManager&)> refuel;
        float fuel;
    };
    // DoubleFuel gives 400, which is not twice the 150 of Refuel.
    const std::vector<Case> cases = {{"Refuel", [](GameManager& g) { g.Refuel(); }, 150.0f},
                                     {"DoubleFuel", [](GameManager& g) { g.DoubleFuel(); }, 400.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buildRide();
        frames(1);
        gm->Resume();
        // Below 3 s and still riding, so the next frame writes a countdown text for the refuel to
        // clear.
        gm->timeToReFuel = 2.0f;
        frames(1);
        ASSERT_NE(shown(gm->controlPanel.countDownText), "");
        gm->timeToReFuel = 0.0f;
        frames(1);
        ASSERT_TRUE(gm->popUpOpen);
        gm->timeToReFuel = 0.0f;  // the frame took it a little below 0
        c.refuel(*gm);
        EXPECT_FLOAT_EQ(gm->timeToReFuel, c.fuel);
        EXPECT_FALSE(gm->popUpOpen);
        EXPECT_EQ(shown(gm->controlPanel.countDownText), "");
        // Half a second of frames would burn about 0.5 if the refuel had restarted the clock.
        frames(30);
        EXPECT_FLOAT_EQ(gm->timeToReFuel, c.fuel) << "refuelled waits for Resume";
        for (SceneObject* o : {&gm->object(), gm->player.get()}) engine.destroyNow(*o);
        frames(1);
    }
}

TEST_F(RideStatesTest, TheBackKeyPausesARideInProgressAndResumesAPausedOne) {
    struct Case {
        const char* state;
        std::function<void(GameManager&)> enter;
        RideState after;
    };
    const std::vector<Case> cases = {
        {"waiting", [](GameManager&) {}, RideState::WaitingForTap},
        {"riding", [](GameManager& g) { g.Resume(); }, RideState::Paused},
        {"paused", [](GameManager& g) { g.Resume(); g.PauseGame(); }, RideState::Riding},
        {"out of fuel", [](GameManager& g) { g.Resume(); g.timeToReFuel = 0.0f; }, RideState::OutOfFuel},
        {"refuelled", [](GameManager& g) { g.Resume(); g.timeToReFuel = 0.0f; }, RideState::Refuelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        buildRide();
        frames(1);
        c.enter(*gm);
        frames(1);
        // The tank is found empty in the frame just run, not in `enter`, so the refuel has to wait
        // until here.
        if (c.after == RideState::Refuelled) gm->Refuel();
        // Taken before the key goes down, to compare with afterwards in the states where the key
        // should do nothing.
        const float scale = engine.time().timeScale();
        const bool pauseShown = pause->activeSelf();
        engine.input().scripted().keyDown("escape");
        frames(1);
        engine.input().scripted().keyUp("escape");
        // The frame after the release shows that one press acts once and does not toggle back.
        frames(1);
        EXPECT_EQ(gm->rideState(), c.after);
        // A paused ride resumes and a running one pauses; in the other three states nothing
        // changes, so a ride waiting for the tap keeps its scale of 0.
        if (pauseShown) {
            EXPECT_FALSE(pause->activeSelf()) << "resumed as the resume button does";
            EXPECT_EQ(engine.time().timeScale(), 1.0f);
        } else if (c.after != RideState::Paused) {
            EXPECT_EQ(engine.time().timeScale(), scale);
            EXPECT_EQ(pause->activeSelf(), pauseShown);
        } else {
            EXPECT_TRUE(pause->activeSelf());
            EXPECT_EQ(engine.time().timeScale(), 0.0f);
        }
        for (SceneObject* o : {&gm->object(), gm->player.get()}) engine.destroyNow(*o);
        frames(1);
    }
}

// ---- links and the camera button ---------------------------------------------------------------------------

TEST_F(GameManagerTest, ShareAndStoreLinksUseTheStoredNamesAsQueryValues) {
    engine.prefs().setString("packagename", "games.rideout.city");
    engine.prefs().setString("developername", "Rideout Garage & Co");
    buildRide();
    gm->RateUs();
    gm->MoreGames();
    gm->Share();
    // Two and not three: Share hands its text to the share service and opens no address.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], "market://details?id=games.rideout.city");
    EXPECT_EQ(opened[1], "market://search?q=pub:Rideout%20Garage%20%26%20Co");
    const std::string text = share.lastShared();
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the phrase.
    EXPECT_EQ(text.rfind("Download this FREE game: \n", 0), 0u) << text;
    EXPECT_NE(text.find("/store/apps/details?id=games.rideout.city"), std::string::npos) << text;
}

TEST_F(GameManagerTest, AStoredNameCannotTurnALinkIntoAnotherAddress) {
    engine.prefs().setString("packagename", "x\nhttps://elsewhere.example/?a=1#");
    engine.prefs().setString("developername", " ");
    buildRide();
    gm->RateUs();
    gm->MoreGames();
    ASSERT_EQ(opened.size(), 2u);
    // The line break becomes %0A and the ?, = and # become %3F, %3D and %23, so the whole name
    // stays a single id value.
    EXPECT_EQ(opened[0], "market://details?id=x%0Ahttps%3A%2F%2Felsewhere.example%2F%3Fa%3D1%23");
    // A lone space is encoded like any other name and not taken as missing.
    EXPECT_EQ(opened[1], "market://search?q=pub:%20");
}

TEST_F(GameManagerTest, WithoutTheOutsideWorldTheLinksOnlyLog) {
    engine.removeSystem(&world);
    buildRide();
    // Started after buildRide, so the count below covers just the three link calls, one message
    // each.
    LogCapture log;
    gm->RateUs();
    gm->MoreGames();
    gm->Share();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(share.lastShared(), "");
    EXPECT_EQ(log.count(LogLevel::Info), 3u);
}

TEST_F(GameManagerTest, TheCameraButtonSwitchesTheChaseCamerasView) {
    buildRide();
    SceneObject& mount = engine.createObject("Mount");
    // With one mount there are two views, 0 for the chase view and 1 for the mount, so the second
    // press wraps back to 0.
    chase->cameraSwitchView = {&mount.transform()};
    gm->ChangeCamera();
    EXPECT_EQ(chase->Switch, 1);
    gm->ChangeCamera();
    EXPECT_EQ(chase->Switch, 0);
}

}  // namespace
}  // namespace rideout
