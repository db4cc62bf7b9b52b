// Particles: emission of rate × time while on, none while off, lifetimes, and draws from the
// presentation generator only.
#include <gtest/gtest.h>

#include "platform/core/Engine.hpp"
#include "platform/fx/ParticleSystem.hpp"

namespace rideout::testing {
namespace {

// Runs a particle system on an object in a real engine, stepped at 60 frames per second. The
// fixture builds engine, object and system afresh for each test, with a lifetime long enough that
// counts reflect emission alone. Tests set up fx, then call emit for an immediate burst or let
// frames pass with seconds, and read the particles back.
constexpr float kFrame = 1.0f / 60.0f;

class Particles : public ::testing::Test {
protected:
    Particles() {
        fx.startLifetime = 100.0f;  // nothing dies during a test unless asked
    }
    void seconds(float s) {
        // Adding a half rounds to the nearest whole frame: 0.3 s gives 18.5, cut to 18 frames.
        for (int i = 0; i < static_cast<int>(s * 60.0f + 0.5f); ++i) engine.frame(kFrame);
    }
    Engine engine;
    // This reference and fx point into the engine, so engine must stay declared, and so
    // constructed, before them.
    SceneObject& object = engine.createObject("Sparks");
    ParticleSystem& fx = object.add<ParticleSystem>();
};

TEST_F(Particles, EmitRateTimesTimeWhileOnAndNoneWhileOff) {
    struct Case {
        float rate;
        float seconds;
        bool emitting;
        std::size_t expected;
    };
    const Case cases[] = {
        {10.0f, 1.0f, true, 10}, {50.0f, 2.0f, true, 100}, {7.0f, 0.5f, true, 3},  // 3.5 due: whole ones only
        {50.0f, 2.0f, false, 0}, {0.0f, 1.0f, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << "/s for " << c.seconds << " s, on " << c.emitting);
        fx.clear();
        fx.setRate(c.rate);
        fx.setEmitting(c.emitting);
        seconds(c.seconds);
        EXPECT_EQ(fx.aliveCount(), c.expected);
    }
}

TEST_F(Particles, ParticlesLiveTheirLifetimeAndFreezeWithTheGame) {
    fx.startLifetime = 0.5f;
    fx.setRate(0.0f);
    fx.emit(5);
    seconds(0.25f);
    EXPECT_EQ(fx.aliveCount(), 5u);
    engine.time().setTimeScale(0.0f);
    seconds(2.0f);
    EXPECT_EQ(fx.aliveCount(), 5u) << "paused, they wait";
    engine.time().setTimeScale(1.0f);
    // The particles had lived 0.25 s before the pause, so 0.3 s more takes them past their 0.5 s.
    seconds(0.3f);
    EXPECT_EQ(fx.aliveCount(), 0u);
}

TEST_F(Particles, NewParticlesTakeTheStartValuesAndLeaveInTheCone) {
    object.transform().setPosition({1, 2, 3});
    fx.setStartColour({1, 0.5f, 0, 1});
    fx.startSpeed = 4.0f;
    fx.spread = 10.0f;
    fx.emit(50);
    ASSERT_EQ(fx.aliveCount(), 50u);
    for (const auto& p : fx.particles()) {
        EXPECT_EQ(p.position, glm::vec3(1, 2, 3));
        EXPECT_EQ(p.colour, glm::vec4(1, 0.5f, 0, 1));
        EXPECT_NEAR(glm::length(p.velocity), 4.0f, 1e-4f);
        // Dividing by the speed gives the cosine of the angle from up, which grows as the angle
        // shrinks, hence "at least".
        EXPECT_GE(p.velocity.y / 4.0f, std::cos(glm::radians(10.0f)) - 1e-5f) << "within 10° of up";
    }
}

TEST_F(Particles, TheGamesRandomNumbersAreLeftAlone) {
    // A generator with the same seed stays in step only if emission drew nothing from the engine's
    // own.
    Random fresh(engine.random().seed());
    fx.emit(20);
    EXPECT_EQ(engine.random().range(0, 1000000), fresh.range(0, 1000000));
}

TEST_F(Particles, EmissionStopsAtTheLimit) {
    fx.maxParticles = 30;
    fx.setRate(100.0f);
    seconds(1.0f);
    EXPECT_EQ(fx.aliveCount(), 30u);
}

}  // namespace
}  // namespace rideout::testing
