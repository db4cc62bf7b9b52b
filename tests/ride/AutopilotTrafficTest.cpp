// The demo's autopilot among traffic in the shipped city: it stops short of a vehicle standing
// across its lane instead of riding into its side, and rides on once the way is clear.
#include <gtest/gtest.h>

#include "aibike/BikeController.hpp"
#include "app/Program.hpp"
#include "bike/BikeControl.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/math/Euler.hpp"
#include "platform/physics/RigidBody.hpp"
#include "ride/Autopilot.hpp"
#include "ride/GameManager.hpp"
#include "settings/PreferenceKeys.hpp"
#include "support/TempDir.hpp"

namespace rideout {
namespace {

TEST(AutopilotTraffic, StopsShortOfAComputerMotorcycleAcrossItsLaneAndGoesOnWhenItLeaves) {
    Log::setQuiet(true);
    testing::TempDir dir;
    Program::Settings settings;
    settings.dataDir = dir.str();
    settings.seed = 7;
    settings.trafficLimit = 0;
    Program program(settings);
    std::string error;
    ASSERT_TRUE(program.boot(error)) << error;
    Engine& engine = program.engine();
    prefkeys::set(engine.prefs(), prefkeys::kCar, 0);
    prefkeys::set(engine.prefs(), prefkeys::kMap, 0);
    prefkeys::set(engine.prefs(), prefkeys::kControl, 1);
    prefkeys::set(engine.prefs(), prefkeys::kAutoGas, 0);
    program.frame();
    ASSERT_TRUE(program.loadScene("Game", error)) << error;
    GameManager* gm = engine.findComponent<GameManager>();
    ASSERT_TRUE(gm && gm->bikeScript);
    engine.createObject("Autopilot").add<Autopilot>();
    program.frame();
    Transform& player = gm->bikeScript->transform();

    // Parked across the autopilot's lane 30 m up the street it starts along, once it rides its lane.
    for (int i = 0; i < 150; ++i) program.frame();
    const glm::vec3 f = player.forward();
    const float yaw = glm::degrees(std::atan2(f.x, f.z));
    const glm::vec3 at = player.position() + f * 30.0f;
    SceneObject* bike = engine.instantiate("AIRoadBike", at, math::fromEuler({0.0f, yaw + 90.0f, 0.0f}));
    ASSERT_NE(bike, nullptr);
    bike->get<BikeController>()->carMode = BikeController::CarMode::Empty;

    float nearest = 1e9f, slowest = 1e9f;
    for (int i = 0; i < 60 * 12; ++i) {
        program.frame();
        nearest = std::min(nearest, glm::distance(player.position(), bike->transform().position()));
        if (i > 60 * 6) slowest = std::min(slowest, gm->bikeScript->speed);
    }
    std::printf("closest to the standing motorcycle %.2f m\n", nearest);
    EXPECT_GT(nearest, 1.2f) << "rode into it";
    EXPECT_LT(nearest, 8.0f) << "stopped far short of it or went another way";
    EXPECT_LT(slowest, 1.0f) << "waits";
    EXPECT_FALSE(gm->bikeScript->crash);

    engine.destroyNow(*bike);
    const glm::vec3 waited = player.position();
    for (int i = 0; i < 60 * 5; ++i) program.frame();
    EXPECT_GT(glm::distance(player.position(), waited), 20.0f) << "rides on once the way is clear";
    Log::setQuiet(false);
}

}  // namespace
}  // namespace rideout
