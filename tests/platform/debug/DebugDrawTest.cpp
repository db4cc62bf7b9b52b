// Debug drawing: every live component's shapes, each with the colour and frame in force.
#include <gtest/gtest.h>

#include "platform/core/Engine.hpp"
#include "platform/debug/DebugDrawSystem.hpp"

namespace rideout::testing {
namespace {

// Two probe components draw known shapes, and the test collects them from a running engine to
// check their order, colour and frame. ProbeRay ends with a red colour and a doubled frame still
// set, while ProbeCube sets neither, so the cube shows whether that state leaks from one component
// into the next.
class ProbeRay : public Component {
public:
    void onDebugDraw(DebugDraw& draw) override {
        draw.setColour({1, 0, 0, 1});
        draw.ray({0, 0, 0}, {0, 0, 1});
        // Set after the ray, so of the two shapes only the sphere is drawn under it.
        draw.setFrame(glm::mat4(2.0f));
        draw.wireSphere({0, 1, 0}, 0.5f);
    }
};

class ProbeCube : public Component {
public:
    void onDebugDraw(DebugDraw& draw) override { draw.wireCube({0, 0.625f, 0}, {0.5f, 1, 2}); }
};

TEST(DebugDrawing, CollectsEveryLiveComponentWithItsColourAndFrame) {
    Engine engine;
    engine.createObject("A").add<ProbeRay>();
    ProbeCube& cube = engine.createObject("B").add<ProbeCube>();
    engine.frame(1.0f / 60);

    DebugDraw draw = DebugDrawSystem::collect(engine);
    ASSERT_EQ(draw.shapes().size(), 3u);
    const auto& ray = draw.shapes()[0];
    EXPECT_EQ(ray.kind, DebugDraw::Shape::Kind::Line);
    EXPECT_EQ(ray.b, glm::vec3(0, 0, 1));
    EXPECT_EQ(ray.colour, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(draw.shapes()[1].frame, glm::mat4(2.0f));
    EXPECT_EQ(draw.shapes()[2].colour, glm::vec4(1)) << "the next component starts white in world space";
    EXPECT_EQ(draw.shapes()[2].frame, glm::mat4(1.0f));

    // Only ProbeRay's line and sphere are left, so three shapes become two.
    cube.setEnabled(false);
    EXPECT_EQ(DebugDrawSystem::collect(engine).shapes().size(), 2u);
}

}  // namespace
}  // namespace rideout::testing
