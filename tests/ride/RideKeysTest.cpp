// The ride's keys and pad buttons on the shipped Game scene: each reaches its on-screen control
// through the widget layer (so the control shows held), the tilt layouts tip the phone with the
// steer keys, and the ride's panels answer the focus keys.
#include <gtest/gtest.h>

#include <memory>

#include "ads/AdManager1.hpp"
#include "app/Program.hpp"
#include "bike/BikeControl.hpp"
#include "bike/CanvasController.hpp"
#include "platform/ads/HouseAds.hpp"
#include "platform/core/Log.hpp"
#include "platform/os/OutsideWorld.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/WidgetSystem.hpp"
#include "ride/GameManager.hpp"
#include "support/TempDir.hpp"

namespace rideout {
namespace {

class RideKeys : public ::testing::Test {
protected:
    void SetUp() override { Log::setQuiet(true); }
    void TearDown() override {
        program.reset();
        Log::setQuiet(false);
    }
    void ride(int control, int autoGas = 0) {
        program.reset();
        Program::Settings s;
        s.headless = true;
        s.dataDir = data.str();
        s.seed = 5;
        program = std::make_unique<Program>(s);
        std::string error;
        ASSERT_TRUE(program->boot(error)) << error;
        engine().prefs().setInt("Control", control);
        engine().prefs().setInt("AutoGas", autoGas);
        ASSERT_TRUE(program->loadScene("Game", error)) << error;
        program->frame();
        gm = engine().findComponent<GameManager>();
        controls = engine().findComponent<CanvasController>();
        ASSERT_TRUE(gm && controls);
    }
    Engine& engine() { return program->engine(); }
    void down(const std::string& key) { engine().input().scripted().keyDown(key); }
    void up(const std::string& key) { engine().input().scripted().keyUp(key); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) program->frame();
    }
    bool held(const std::string& path) {
        SceneObject* o = engine().findPath(path);
        return o && o->get<Button>() && o->get<Button>()->held();
    }

    testing::TempDir data;
    std::unique_ptr<Program> program;
    GameManager* gm = nullptr;
    CanvasController* controls = nullptr;
};

TEST_F(RideKeys, EachKeyAndPadButtonHoldsItsOnScreenControl) {
    ride(1);
    const std::string layout = "/Canvas/HUD/Controls/ArrowControl/";
    struct Case {
        const char* key;
        const char* button;
        bool CanvasController::*state;
    };
    const Case cases[] = {
        {"w", "Gas", &CanvasController::moveForward},
        {"up", "Gas", &CanvasController::moveForward},
        {"gamepad right trigger", "Gas", &CanvasController::moveForward},
        {"gamepad dpad up", "Gas", &CanvasController::moveForward},
        {"s", "Brake", &CanvasController::moveBack},
        {"down", "Brake", &CanvasController::moveBack},
        {"gamepad left trigger", "Brake", &CanvasController::moveBack},
        {"a", "Left", &CanvasController::moveLeft},
        {"left", "Left", &CanvasController::moveLeft},
        {"gamepad left x-", "Left", &CanvasController::moveLeft},
        {"d", "Right", &CanvasController::moveRight},
        {"gamepad dpad right", "Right", &CanvasController::moveRight},
        {"space", "HandBrake", &CanvasController::handBrake},
        {"gamepad a", "HandBrake", &CanvasController::handBrake},
        {"left shift", "Nitro", &CanvasController::nitro},
        {"right shift", "Nitro", &CanvasController::nitro},
        {"gamepad b", "Nitro", &CanvasController::nitro},
    };
    gm->Resume();
    frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        down(c.key);
        frames(1);
        EXPECT_TRUE(controls->*c.state);
        EXPECT_TRUE(held(layout + c.button)) << "the control shows held while its key is";
        up(c.key);
        frames(1);
        EXPECT_FALSE(controls->*c.state);
        EXPECT_FALSE(held(layout + c.button));
    }
}

TEST_F(RideKeys, WithTiltSteeringTheSteerKeysTipThePhone) {
    ride(2);
    ASSERT_TRUE(controls->tilt);
    gm->Resume();
    frames(1);
    down("d");
    frames(2);
    EXPECT_TRUE(controls->moveRight);
    EXPECT_FALSE(controls->moveLeft);
    up("d");
    down("left");
    frames(2);
    EXPECT_TRUE(controls->moveLeft);
    up("left");
    frames(2);
    EXPECT_FALSE(controls->moveLeft);
    EXPECT_FALSE(controls->moveRight) << "letting go levels the phone";
    down("w");
    frames(1);
    EXPECT_TRUE(controls->moveForward) << "the tilt layout's own throttle";
    EXPECT_TRUE(held("/Canvas/HUD/Controls/TiltControl/Gas"));
}

TEST_F(RideKeys, TheStartAndThePanelsAnswerTheKeys) {
    ride(1);
    ASSERT_EQ(gm->rideState(), GameManager::RideState::WaitingForTap);
    down("return");
    frames(1);
    up("return");
    frames(1);
    ASSERT_EQ(gm->rideState(), GameManager::RideState::Riding);
    down("escape");
    frames(1);
    up("escape");
    frames(1);
    ASSERT_EQ(gm->rideState(), GameManager::RideState::Paused);
    EXPECT_EQ(engine().system<WidgetSystem>()->focused(), engine().findPath("/Canvas/PausePanel/Box/ResumeButton"));
    down("gamepad a");
    frames(1);
    up("gamepad a");
    frames(1);
    EXPECT_EQ(gm->rideState(), GameManager::RideState::Riding) << "the pad's A on the focused resume button";
    EXPECT_EQ(engine().system<WidgetSystem>()->focused(), nullptr) << "no focus while riding";
}

// A desktop player's first press is often the throttle: it starts the ride at once, and held on it
// is the throttle (the keys of the layout's own throttle button, or of none with automatic gas).
TEST_F(RideKeys, TheThrottleKeysStartTheRideAndHeldOnOpenTheThrottle) {
    struct Case {
        const char* key;
        int autoGas;
    };
    const Case cases[] = {{"w", 0}, {"up", 0}, {"gamepad right trigger", 0}, {"gamepad dpad up", 0}, {"w", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " autoGas " + std::to_string(c.autoGas));
        ride(1, c.autoGas);
        ASSERT_EQ(gm->rideState(), GameManager::RideState::WaitingForTap);
        down(c.key);
        frames(1);
        EXPECT_EQ(gm->rideState(), GameManager::RideState::Riding) << "on the press, not the release";
        frames(60);
        EXPECT_TRUE(controls->moveForward);
        EXPECT_GT(gm->bikeScript->speed, 5.0f) << "a second of throttle";
        up(c.key);
        frames(1);
        EXPECT_EQ(controls->moveForward, c.autoGas == 1);
    }
}

// What a full-screen advertisement hides takes no key: the start under the one a chosen map brings
// up, the focused button of a panel under it, the throttle held. Once it is closed they answer.
TEST_F(RideKeys, TheKeysWorkNothingBeneathTheFullScreenAdvertisement) {
    ride(1);
    frames(90);  // the boot's interstitial loads
    auto* house = dynamic_cast<HouseAds*>(OutsideWorld::of(engine())->ads);
    ASSERT_NE(house, nullptr);
    const auto showAd = [&] {
        AdManager1::shared()->showInterstitial();  // or loads one, shown the next time
        frames(90);
        if (!house->isShowing()) AdManager1::shared()->showInterstitial();
        frames(2);
        ASSERT_TRUE(house->isShowing());
    };
    showAd();
    for (const char* key : {"w", "return", "gamepad a"}) {
        SCOPED_TRACE(key);
        down(key);
        frames(1);
        up(key);
        frames(1);
        EXPECT_EQ(gm->rideState(), GameManager::RideState::WaitingForTap);
    }
    down("w");
    frames(1);
    house->close();
    frames(2);
    EXPECT_EQ(gm->rideState(), GameManager::RideState::Riding) << "the throttle held on starts it once it is seen";
    up("w");
    gm->PauseGame();
    showAd();
    down("return");
    frames(1);
    up("return");
    frames(1);
    EXPECT_EQ(gm->rideState(), GameManager::RideState::Paused) << "RESUME, focused beneath it, is not pressed";
    house->close();
    frames(2);
    down("return");
    frames(1);
    up("return");
    frames(1);
    EXPECT_EQ(gm->rideState(), GameManager::RideState::Riding);
}

// In the game as it runs: Esc over the respawn's advertisement closes it and the ride goes on,
// not paused by the same press.
TEST_F(RideKeys, TheBackKeyClosesTheAdvertisementNotTheRide) {
    ride(1);
    gm->Resume();
    frames(90);  // the boot's interstitial loads
    auto* house = dynamic_cast<HouseAds*>(OutsideWorld::of(engine())->ads);
    ASSERT_NE(house, nullptr);
    gm->Respawn();
    frames(1);
    ASSERT_TRUE(house->isShowing());
    down("escape");
    frames(1);
    up("escape");
    frames(1);
    EXPECT_FALSE(house->isShowing());
    EXPECT_EQ(gm->rideState(), GameManager::RideState::Riding);
    EXPECT_EQ(engine().time().timeScale(), 1.0f);
}

}  // namespace
}  // namespace rideout
