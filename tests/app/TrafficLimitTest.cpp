#include "app/TrafficLimit.hpp"

#include <gtest/gtest.h>

#include "platform/core/Engine.hpp"
#include "traffic/AIContoller.hpp"

namespace rideout {
namespace {

TEST(TrafficLimitTest, EachLoadedScenesRegistryTakesTheLimitOnce) {
    Engine engine;
    TrafficLimit limit(16);
    engine.addSystem(&limit);
    engine.frame(1.0f / 60);  // a scene without traffic: nothing to set, looked for again
    AIContoller& registry = engine.createObject("AIContoller").add<AIContoller>();
    engine.frame(1.0f / 60);
    EXPECT_EQ(registry.AIVehicle.maxVehicles, 16);

    registry.AIVehicle.maxVehicles = 5;  // set later (the console): kept
    engine.frame(1.0f / 60);
    EXPECT_EQ(registry.AIVehicle.maxVehicles, 5);

    limit.sceneUnloading(engine);
    AIContoller& next = engine.createObject("AIContoller").add<AIContoller>();
    engine.destroyNow(registry.object());
    engine.frame(1.0f / 60);
    EXPECT_EQ(next.AIVehicle.maxVehicles, 16);
    engine.removeSystem(&limit);
}

}  // namespace
}  // namespace rideout
