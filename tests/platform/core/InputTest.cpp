// Keys, the smoothed axes, buttons, overrides and the accelerometer, fed by the scripted source.
#include <gtest/gtest.h>

#include "platform/core/Engine.hpp"

namespace rideout {
namespace {

constexpr float kFrame = 1.0f / 60.0f;  // the axes move 3 × 1/60 = 0.05 a frame

// The steps of a case run one after another on the same engine, so `expected` is the value carried
// over from the steps before it, not the change made by this step alone.
struct AxisStep {
    std::vector<std::string> held;  ///< keys held during these frames
    int frames;
    float expected;  ///< "Horizontal" after them
};

// One axis is traced frame by frame. Ten frames of "d" give 10 × 0.05 = 0.5. One frame of "a" then
// gives -0.05 and not 0.45, because a reversal drops the axis to 0 before it moves, and three more
// frames reach -0.2. With "a" and "d" together the axis falls as if nothing were held: 0.5 - 2 ×
// 0.05 = 0.4.
TEST(Input, HorizontalAxisSmoothsWithSensitivityAndGravityThreeAndSnapsOnReversal) {
    struct Case {
        const char* name;
        std::vector<AxisStep> steps;
    };
    const Case cases[] = {
        {"rises 3 a second", {{{"d"}, 1, 0.05f}, {{"d"}, 9, 0.5f}, {{"d"}, 10, 1.0f}, {{"d"}, 10, 1.0f}}},
        {"falls back 3 a second", {{{"right"}, 20, 1.0f}, {{}, 4, 0.8f}, {{}, 16, 0.0f}, {{}, 5, 0.0f}}},
        {"reversal snaps through 0", {{{"d"}, 10, 0.5f}, {{"a"}, 1, -0.05f}, {{"left"}, 3, -0.2f}}},
        {"both keys count as none", {{{"d"}, 10, 0.5f}, {{"a", "d"}, 2, 0.4f}}},
        {"negative side too", {{{"a"}, 30, -1.0f}, {{}, 10, -0.5f}}},
    };
    for (const Case& c : cases) {
        // A new engine for each case starts the axis at 0 with no key held, so no case depends on
        // the one before.
        Engine engine;
        ScriptedInput& keys = engine.input().scripted();
        for (const AxisStep& step : c.steps) {
            // Releasing first makes `held` the complete set for the step. Otherwise the "d" of an
            // earlier step would stay down, and a reversal would read as both keys held.
            keys.releaseAll();
            for (const std::string& k : step.held) keys.keyDown(k);
            for (int i = 0; i < step.frames; ++i) engine.frame(kFrame);
            EXPECT_NEAR(engine.input().axis("Horizontal"), step.expected, 1e-5) << c.name;
        }
    }
}

// The raw value goes straight to 1 or -1 while the smoothed one has moved only 0.05 in the same
// frame. A name that is no axis reads as 0 in both forms.
TEST(Input, VerticalAxisAndRawValues) {
    Engine engine;
    engine.input().scripted().keyDown("w");
    engine.frame(kFrame);
    EXPECT_NEAR(engine.input().axis("Vertical"), 0.05f, 1e-6);
    EXPECT_EQ(engine.input().axisRaw("Vertical"), 1.0f);
    // Both changes come before the next frame, so that frame sees only "down" held and the raw
    // value goes from 1 to -1 without a frame at 0.
    engine.input().scripted().keyUp("w");
    engine.input().scripted().keyDown("down");
    engine.frame(kFrame);
    EXPECT_EQ(engine.input().axisRaw("Vertical"), -1.0f);
    EXPECT_EQ(engine.input().axis("NoSuchAxis"), 0.0f);
    EXPECT_EQ(engine.input().axisRaw("NoSuchAxis"), 0.0f);
}

// `scripted().keyDown` makes a press and `in.keyDown` asks whether one began in this frame. The
// script changes only the source; the answers move when `frame` samples it.
TEST(Input, AKeyIsPressedInOneFrameOnly) {
    Engine engine;
    Input& in = engine.input();
    in.scripted().keyDown("c");
    EXPECT_FALSE(in.key("c")) << "held from the next frame";
    engine.frame(kFrame);
    EXPECT_TRUE(in.key("c"));
    EXPECT_TRUE(in.keyDown("c"));
    engine.frame(kFrame);
    EXPECT_TRUE(in.key("c"));
    EXPECT_FALSE(in.keyDown("c")) << "pressed only in the first frame it is held";
    in.scripted().keyUp("c");
    engine.frame(kFrame);
    EXPECT_FALSE(in.key("c"));
    EXPECT_TRUE(in.keyUp("c"));
    engine.frame(kFrame);
    EXPECT_FALSE(in.keyUp("c"));
}

// Press and release both come before the first sample, so reading only what is held at that moment
// would miss the tap. It shows as down for one frame and as up in the next.
TEST(Input, ATapBetweenTwoFramesIsStillSeen) {
    Engine engine;
    Input& in = engine.input();
    in.scripted().keyDown("escape");
    in.scripted().keyUp("escape");
    engine.frame(kFrame);
    EXPECT_TRUE(in.keyDown("escape"));
    EXPECT_TRUE(in.backPressed());
    engine.frame(kFrame);
    EXPECT_FALSE(in.key("escape"));
    EXPECT_TRUE(in.keyUp("escape"));
    EXPECT_FALSE(in.backPressed());
}

// A press taken by an overlay (the back key closing an advertisement) is not seen by anything
// else: the key reads as up until it is let go, and the next press is an ordinary one.
TEST(Input, AConsumedKeyReadsAsUpUntilItIsLetGo) {
    Engine engine;
    Input& in = engine.input();
    in.scripted().keyDown("d");
    engine.frame(kFrame);
    ASSERT_TRUE(in.keyDown("d"));
    // The consume works at once, with no frame in between, so readers later in the same frame
    // already find the key up.
    in.consume("d");
    EXPECT_FALSE(in.key("d"));
    EXPECT_FALSE(in.keyDown("d")) << "gone for the readers after the one that took it";
    // Ten frames with "d" counted would take the axis to about 0.5. They are also ample for the
    // one step of 0.05 from before the consume to fall back, so exactly 0 is expected.
    for (int i = 0; i < 10; ++i) engine.frame(kFrame);
    EXPECT_FALSE(in.key("d")) << "still held, still taken";
    EXPECT_FALSE(in.keyUp("d"));
    EXPECT_EQ(in.axisRaw("Horizontal"), 0.0f);
    EXPECT_EQ(in.axis("Horizontal"), 0.0f) << "a taken key moves no axis";

    in.scripted().keyUp("d");
    // This frame sees the key let go and so ends the taking. Without it, the press that follows
    // would still belong to the one that was taken.
    engine.frame(kFrame);
    EXPECT_FALSE(in.keyUp("d")) << "it was never down for the game";
    in.scripted().keyDown("d");
    engine.frame(kFrame);
    EXPECT_TRUE(in.keyDown("d")) << "pressed again after letting go";
    EXPECT_TRUE(in.key("d"));

    in.consume("a");  // not held: nothing to take, its next press counts
    in.scripted().keyDown("a");
    engine.frame(kFrame);
    EXPECT_TRUE(in.keyDown("a"));
}

// A button follows its key: `button` holds as long as the key does, `buttonDown` for the first
// frame only. An unknown button name reads as not pressed.
TEST(Input, JumpIsTheSpaceKey) {
    Engine engine;
    Input& in = engine.input();
    in.scripted().keyDown("space");
    engine.frame(kFrame);
    EXPECT_TRUE(in.button("Jump"));
    EXPECT_TRUE(in.buttonDown("Jump"));
    engine.frame(kFrame);
    EXPECT_TRUE(in.button("Jump"));
    EXPECT_FALSE(in.buttonDown("Jump"));
    EXPECT_FALSE(in.button("Fire"));
    EXPECT_FALSE(in.buttonDown("Fire"));
}

TEST(Input, AnOverrideReplacesTheAxisUntilItIsLifted) {
    Engine engine;
    Input& in = engine.input();
    in.overrideAxis("Horizontal", 0.3f);
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), 0.3f) << "at once";
    in.scripted().keyDown("a");
    for (int i = 0; i < 10; ++i) engine.frame(kFrame);
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), 0.3f) << "keys do not move an overridden axis";
    EXPECT_FLOAT_EQ(in.axisRaw("Horizontal"), 0.3f);
    in.overrideAxis("Horizontal", 2.0f);
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), 1.0f) << "limited to -1..1";
    // An empty value lifts the override at once, with no frame needed. The ten frames of "a" were
    // still counted underneath: 10 × -0.05 = -0.5.
    in.overrideAxis("Horizontal", std::nullopt);
    EXPECT_NEAR(in.axis("Horizontal"), -0.5f, 1e-5) << "the keys' own smoothing carried on underneath";
}

TEST(Input, TheAccelerometerReadsTheLastReported) {
    Engine engine;
    Input& in = engine.input();
    EXPECT_EQ(in.accelerometer(), glm::vec3(0, 0, -1)) << "a phone lying flat";
    in.scripted().setTilt({0.5f, 0.0f, -0.8f});
    EXPECT_EQ(in.accelerometer(), glm::vec3(0, 0, -1)) << "sampled at the start of a frame";
    engine.frame(kFrame);
    EXPECT_EQ(in.accelerometer(), glm::vec3(0.5f, 0.0f, -0.8f));
    // Clearing the tilt means the script reports none, not that the phone lies flat again: the
    // last reading stays and does not return to (0, 0, -1).
    in.scripted().clearTilt();
    engine.frame(kFrame);
    EXPECT_EQ(in.accelerometer(), glm::vec3(0.5f, 0.0f, -0.8f));
}

// Stands in for a second device. `poll` adds to the set of held keys and clears nothing, so what
// the other sources report in the same frame is kept.
class HeldKey : public InputSource {
public:
    void poll(InputState& state) override {
        if (held) state.keysHeld.insert("d");
    }
    bool held = true;
};

TEST(Input, SourcesAddUp) {
    Engine engine;
    HeldKey desktop;
    engine.input().addSource(&desktop);
    engine.input().addSource(&desktop);  // twice is once
    engine.input().scripted().keyDown("w");
    engine.frame(kFrame);
    EXPECT_TRUE(engine.input().key("d"));
    EXPECT_TRUE(engine.input().key("w"));
    // One removal must be enough after two additions. If the source had been stored twice, "d"
    // would still be held in the next frame.
    engine.input().removeSource(&desktop);
    engine.frame(kFrame);
    EXPECT_FALSE(engine.input().key("d"));
    // "w" was never let go, so it still reads as held only if this call leaves the scripted source
    // in place.
    engine.input().removeSource(&engine.input().scripted());  // the scripted source stays
    engine.frame(kFrame);
    EXPECT_TRUE(engine.input().key("w"));
}

TEST(Input, ResetForgetsHeldKeysAndAxes) {
    Engine engine;
    engine.input().scripted().keyDown("d");
    for (int i = 0; i < 10; ++i) engine.frame(kFrame);
    // By now the axis stands at 0.5. The reset clears it and the key at once, before another frame
    // runs.
    engine.input().reset();
    EXPECT_FALSE(engine.input().key("d"));
    EXPECT_EQ(engine.input().axis("Horizontal"), 0.0f);
    // If the source still held "d", this frame would find it down after a state with no keys and
    // report a new press.
    engine.frame(kFrame);
    EXPECT_FALSE(engine.input().keyDown("d"));
}

}  // namespace
}  // namespace rideout
