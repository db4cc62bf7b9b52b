// The small animated props: the spinning blade and the part that follows another.
#include <gtest/gtest.h>

#include "effects/RearLookAt.hpp"
#include "effects/WeatherVaneBlade.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/math/Euler.hpp"
#include "support/TempDir.hpp"

namespace rideout {
namespace {

constexpr float kFrame = 1.0f / 60;

class PropsTest : public ::testing::Test {
protected:
    PropsTest() {
        Log::setQuiet(true);
        engine.prefs().open(dir.str());
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
    testing::TempDir dir;
    Engine engine;
};

TEST_F(PropsTest, TheBladeTurnsByItsSpeedEachFrameAboutItsOwnZ) {
    SceneObject& roof = engine.createObject("Roof");
    roof.transform().setRotation(math::fromEuler({0.0f, 90.0f, 0.0f}));
    SceneObject& vane = engine.createObject("Vane", &roof.transform());
    vane.add<WeatherVaneBlade>().speed = 3.0f;
    frames(1);
    const glm::quat start = vane.transform().localRotation();
    frames(10);
    // Thirty degrees about the blade's own z, whatever the roof's heading; the frame length plays no part.
    EXPECT_NEAR(math::angleBetween(vane.transform().localRotation(), start * math::angleAxis(30.0f, {0, 0, 1})), 0.0f,
                0.01f);
    engine.frame(kFrame * 4);
    EXPECT_NEAR(math::angleBetween(vane.transform().localRotation(), start * math::angleAxis(33.0f, {0, 0, 1})), 0.0f,
                0.01f);
}

TEST_F(PropsTest, TheRearPartPointsAlongItsOffsetFromTheTarget) {
    // A mudguard and the swing arm it follows, siblings under a motorcycle turned and moved about,
    // so only local positions count.
    SceneObject& bike = engine.createObject("Bike");
    bike.transform().setPosition({5.0f, 1.0f, -3.0f});
    bike.transform().setRotation(math::fromEuler({0.0f, 70.0f, 15.0f}));
    SceneObject& arm = engine.createObject("SwingArm", &bike.transform());
    SceneObject& guard = engine.createObject("Mudguard", &bike.transform());
    RearLookAt& look = guard.add<RearLookAt>();
    look.target.reset(&arm.transform());

    struct Case {
        glm::vec3 guard, arm, offset;
        glm::vec3 forward;  // the guard's local +Z afterwards
    };
    const Case cases[] = {
        {{0.0f, 0.5f, -0.6f}, {0.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}},
        {{0.0f, 0.5f, -0.6f}, {0.0f, 0.2f, -0.3f}, {0.0f, 0.0f, 0.0f}, glm::normalize(glm::vec3(0.0f, 0.3f, -0.3f))},
        {{0.0f, 0.5f, -0.6f}, {0.0f, 0.5f, -0.6f}, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {{0.0f, 0.5f, -0.6f}, {0.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 1.2f}, {0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "arm at " << c.arm.y << "," << c.arm.z << " offset " << c.offset.x << ","
                                          << c.offset.z);
        guard.transform().setLocalPosition(c.guard);
        arm.transform().setLocalPosition(c.arm);
        look.position = c.offset;
        frames(1);
        const glm::quat q = guard.transform().localRotation();
        const glm::vec3 forward = q * glm::vec3(0.0f, 0.0f, 1.0f);
        EXPECT_NEAR(glm::length(forward - c.forward), 0.0f, 1e-4f);
        EXPECT_NEAR((q * glm::vec3(1.0f, 0.0f, 0.0f)).y, 0.0f, 1e-4f) << "no roll: its side stays level";
    }
    // Nothing to look along: the last rotation stays.
    const glm::quat before = guard.transform().localRotation();
    arm.transform().setLocalPosition(guard.transform().localPosition());
    look.position = glm::vec3(0.0f);
    frames(1);
    EXPECT_NEAR(math::angleBetween(guard.transform().localRotation(), before), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace rideout
