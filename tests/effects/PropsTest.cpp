// The small animated props: the spinning blade, the part that follows another (also as the shipped
// motorcycle 0 carries it) and a lamp's lens that lights with its lamp.
#include <gtest/gtest.h>

#include "content/SceneLoader.hpp"
#include "effects/LampLens.hpp"
#include "effects/RearLookAt.hpp"
#include "effects/WeatherVaneBlade.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/math/Euler.hpp"
#include "platform/math/Smoothing.hpp"
#include "platform/render/Light.hpp"
#include "platform/render/MeshRenderer.hpp"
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

// Motorcycle 0's rear mudguard hangs from a hinge under the seat and looks at the rear axle: as the
// suspension moves the axle, the guard tilts so that its tail stays the same height above the axle.
TEST_F(PropsTest, MotorcycleZerosMudguardFollowsTheRearAxle) {
    SceneLoader loader(RIDEOUT_CONTENT_ROOT);
    engine.setObjectBuilder(&loader);
    SceneObject* bike = engine.instantiate("Motorbike0", {0.0f, 100.0f, 0.0f}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(bike, nullptr);
    Transform* hugger = bike->transform().findChild("MainBody/Hugger");
    Transform* axle = bike->transform().findChild("MainBody/AxleBack");
    ASSERT_NE(hugger, nullptr);
    ASSERT_NE(axle, nullptr);
    RearLookAt* look = hugger->object().get<RearLookAt>();
    ASSERT_NE(look, nullptr);
    ASSERT_EQ(look->target.get(), axle);
    const float rest = axle->localPosition().y;
    const float clearance = hugger->localPosition().y - rest;
    EXPECT_GT(clearance, 0.31f) << "above the tyre, whose radius is 0.3 m";
    EXPECT_FLOAT_EQ(look->position.y, -clearance) << "level at rest";
    for (float travel : {-0.2f, -0.1f, 0.0f, 0.1f, 0.2f}) {
        SCOPED_TRACE(travel);
        axle->setLocalPosition({0.0f, rest + travel, 0.0f});
        look->update();
        // The guard's tail: as far behind the hinge along the guard as the hinge is ahead of the axle.
        const float reach = hugger->localPosition().z - axle->localPosition().z;
        const glm::quat tilt = hugger->localRotation();
        const glm::vec3 tail = hugger->localPosition() - tilt * glm::vec3(0.0f, 0.0f, 1.0f) *
                                                             glm::length(glm::vec2(travel, reach));
        EXPECT_NEAR(tail.z, axle->localPosition().z, 1e-4f);
        EXPECT_NEAR(tail.y - axle->localPosition().y, clearance, 1e-4f);
        EXPECT_NEAR(math::wrapAngle180(math::toEuler(tilt).z), 0.0f, 1e-3f) << "no roll";
    }
}

TEST_F(PropsTest, ALensGlowsOnlyWhileItsLampShines) {
    SceneObject& lamp = engine.createObject("Lamp");
    Light& light = lamp.add<Light>();
    MeshRenderer& lens = lamp.add<MeshRenderer>();
    const glm::vec3 red{1.0f, 0.1f, 0.1f};
    lamp.add<LampLens>().glow = red;
    struct Step {
        bool enabled;
        float intensity;
        glm::vec3 emission;
    };
    const Step steps[] = {{true, 4.0f, red}, {false, 4.0f, glm::vec3(0.0f)}, {true, 4.0f, red},
                          {true, 0.0f, glm::vec3(0.0f)}, {true, 2.0f, red}};
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << (s.enabled ? "on" : "off") << " at " << s.intensity);
        light.setEnabled(s.enabled);
        light.intensity = s.intensity;
        frames(1);
        ASSERT_NE(lens.material(0), nullptr);
        EXPECT_EQ(lens.material(0)->emission, s.emission);
    }
}

}  // namespace
}  // namespace rideout
