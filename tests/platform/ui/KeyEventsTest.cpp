// Keys and pad buttons as widget events: a bound key works its control as a finger would, the
// focus moves between the controls of the scope on top and a submit key works the focused one, and
// the tilt keys tip the phone while their layout is shown.
#include <gtest/gtest.h>

#include "UiProbe.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/runtime/PresentationSystems.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/KeyBinding.hpp"
#include "platform/ui/KeyNavigation.hpp"
#include "platform/ui/KeyTilt.hpp"
#include "platform/ui/Toggle.hpp"
#include "platform/ui/Widget.hpp"

namespace rideout::testing {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The operation is named "Component.Method". With the default null argument the operation gets
// what the event itself supplies, such as a toggle's new state; any other value is passed as it
// stands.
EventBinding bind(SceneObject& target, const std::string& op, Value arg = Value::null()) {
    EventBinding b;
    b.target.reset(&target);
    b.operation = op;
    b.argument = std::move(arg);
    return b;
}

// Each test gets its own engine, presentation and probe. A test scripts keys, runs frames, then
// compares what the probe heard since it was last asked.
class KeyEvents : public ::testing::Test {
protected:
    // The members below are already built when this body runs, so the canvas exists; it needs its
    // Canvas component before the tests hang widgets under it.
    KeyEvents() {
        Log::setQuiet(true);
        canvas.add<Canvas>();
    }
    // The quiet flag belongs to the log as a whole and not to this fixture, so it has to be put
    // back or later tests would run silenced.
    ~KeyEvents() override { Log::setQuiet(false); }

    /// A button at (x, y) from the screen's centre (canvas units, y up) that tells the probe its name.
    SceneObject& button(const std::string& name, glm::vec2 at, SceneObject* parent = nullptr) {
        // Without a parent the button hangs straight under the canvas. Tests of focus pass the
        // object that carries the KeyNavigation, which puts the button in that scope.
        SceneObject& o = engine.createObject(name, &(parent ? *parent : canvas).transform());
        Widget& w = o.add<Widget>();
        w.position = at;
        w.size = {200.0f, 100.0f};
        o.add<Image>();
        Button& b = o.add<Button>();
        // The three events leave three different marks, 1 for press, 2 for release and Hit for
        // click, so one list shows both which events came and in what order.
        b.onPress.push_back(bind(probeObject, "UiProbe.TakeInt", Value::fromNumber(1)));
        b.onRelease.push_back(bind(probeObject, "UiProbe.TakeInt", Value::fromNumber(2)));
        b.onClick.push_back(bind(probeObject, "UiProbe.Hit"));
        return o;
    }
    // Scripted keys only change the input; the widgets respond when the next frame runs.
    void down(const std::string& key) { engine.input().scripted().keyDown(key); }
    void up(const std::string& key) { engine.input().scripted().keyUp(key); }
    void frame() { engine.frame(kFrame); }
    // Press and release each get a frame of their own, so by the time this returns the press, the
    // release and any click have all reached the probe.
    void tap(const std::string& key) {
        down(key);
        frame();
        up(key);
        frame();
    }
    // Reading empties the list, so each expectation covers only what came since the previous call.
    // A bare calls() throws away events a test does not care about.
    std::vector<std::string> calls() {
        auto out = probe.calls;
        probe.calls.clear();
        return out;
    }
    // An empty name stands for no focus at all, which lets tests compare against "" and not handle
    // a null object.
    std::string focused() {
        SceneObject* f = presentation.widgets.focused();
        return f ? f->name() : "";
    }

    // The order of these members matters: the presentation and the scene objects are made from the
    // engine, so it comes first and, as members are destroyed in reverse, ends last. The
    // references point at things the engine made.
    Engine engine;
    PresentationSystems presentation{engine};
    SceneObject& probeObject = engine.createObject("Probe");
    UiProbe& probe = probeObject.add<UiProbe>();
    SceneObject& canvas = engine.createObject("Canvas");
    using Calls = std::vector<std::string>;
};

TEST_F(KeyEvents, ABoundKeyPressesHoldsAndReleasesItsButton) {
    SceneObject& gas = button("Gas", {0, 0});
    // Any one of the three is enough to work the button; the loop below tries each alone, with
    // everything up again between rounds.
    gas.add<KeyBinding>().keys = {"w", "up", "gamepad right trigger"};
    for (const char* key : {"w", "up", "gamepad right trigger"}) {
        SCOPED_TRACE(key);
        down(key);
        frame();
        EXPECT_EQ(calls(), Calls{"TakeInt(1)"});
        EXPECT_TRUE(gas.get<Button>()->held()) << "a held key shows its button held";
        frame();
        EXPECT_EQ(calls(), Calls{}) << "nothing more while it stays down";
        up(key);
        frame();
        // Letting go gives the release first and the click after it, the same order a finger
        // gives.
        EXPECT_EQ(calls(), (Calls{"TakeInt(2)", "Hit"}));
        EXPECT_FALSE(gas.get<Button>()->held());
    }
    // Two keys of one button: held until the last comes up.
    down("w");
    frame();
    // The second key goes down and the first comes up between the same two frames. The button must
    // see this as one unbroken hold: no release, and no second press.
    down("up");
    up("w");
    frame();
    EXPECT_EQ(calls(), Calls{"TakeInt(1)"});
    up("up");
    frame();
    EXPECT_EQ(calls(), (Calls{"TakeInt(2)", "Hit"}));
    // A tap between two frames still presses and lets go.
    down("w");
    up("w");
    // Two frames are run before looking, so the test asks only that press, release and click all
    // arrive in order, not which of the two frames brings each.
    frame();
    frame();
    EXPECT_EQ(calls(), (Calls{"TakeInt(1)", "TakeInt(2)", "Hit"}));
    down("x");
    frame();
    EXPECT_EQ(calls(), Calls{}) << "other keys do nothing";
}

TEST_F(KeyEvents, KeyComponentsThatComeOrGoAfterTheFirstFramesAreHeardFromTheNextFrame) {
    // The key components are gathered once and kept until the scene changes: a binding or a scope
    // added, or a binding destroyed, while frames run must count from the next frame on.
    frame();
    // These frames run while no binding exists, so the list of key components has already been
    // gathered, empty, when the binding is added.
    frame();
    SceneObject& gas = button("Gas", {0, 0});
    KeyBinding& binding = gas.add<KeyBinding>();
    binding.keys = {"w"};
    tap("w");
    EXPECT_EQ(calls(), (Calls{"TakeInt(1)", "TakeInt(2)", "Hit"})) << "a binding added later";
    engine.destroy(binding);
    // One frame passes between the destruction and the next tap, as the change has to count only
    // from the next frame on.
    frame();
    tap("w");
    EXPECT_EQ(calls(), Calls{}) << "a destroyed binding";

    EXPECT_EQ(focused(), "");
    SceneObject& screen = engine.createObject("Screen", &canvas.transform());
    screen.add<Widget>();
    button("Play", {0, 100}, &screen);
    frame();
    EXPECT_EQ(focused(), "") << "no scope yet";
    // The screen and its button have been there for a frame already; adding the scope alone is
    // what gives Play the focus.
    screen.add<KeyNavigation>();
    frame();
    EXPECT_EQ(focused(), "Play") << "a scope added later";
}

TEST_F(KeyEvents, AControlHiddenWhileItsKeyIsHeldLetsGo) {
    SceneObject& gas = button("Gas", {0, 0});
    gas.add<KeyBinding>().keys = {"w"};
    down("w");
    frame();
    // Drops the press, so that the next check sees only what hiding the button causes.
    calls();
    gas.setActive(false);
    // No frame has run since setActive, so the release comes from the hiding itself. Without it
    // the gas would stay on with nothing left on screen to let it go.
    EXPECT_EQ(calls(), Calls{"TakeInt(2)"});
    up("w");
    frame();
    EXPECT_EQ(calls(), Calls{}) << "no second release, no click on a hidden control";
}

TEST_F(KeyEvents, ABoundKeyClicksAToggleAsItGoesDown) {
    SceneObject& o = engine.createObject("Sound", &canvas.transform());
    o.add<Widget>();
    Toggle& t = o.add<Toggle>();
    t.onValueChanged.push_back(bind(probeObject, "UiProbe.TakeBool"));
    o.add<KeyBinding>().keys = {"m"};
    // The toggle starts off, so the first tap reports true and the second false. Were the key
    // coming up to flip it too, four calls would be listed.
    tap("m");
    tap("m");
    EXPECT_EQ(calls(), (Calls{"TakeBool(true)", "TakeBool(false)"}));
}

// A prompt answered on the press: the click comes with the press, none with the release, and a
// key held on clicks no more.
TEST_F(KeyEvents, AButtonThatClicksOnThePressClicksOnceAsItsKeyGoesDown) {
    SceneObject& start = button("Start", {0, 0});
    KeyBinding& k = start.add<KeyBinding>();
    k.keys = {"w", "return"};
    // Moves the click from the release to the press; the press and release events themselves still
    // come as usual.
    k.clickOnPress = true;
    down("w");
    frame();
    EXPECT_EQ(calls(), (Calls{"TakeInt(1)", "Hit"}));
    frame();
    down("return");
    frame();
    EXPECT_EQ(calls(), Calls{}) << "a second key while the first is held";
    // Both keys come up before the frame, which ends the hold. The release is told once and brings
    // no Hit, since the click was already given on the press.
    up("w");
    up("return");
    frame();
    EXPECT_EQ(calls(), Calls{"TakeInt(2)"});
}

TEST_F(KeyEvents, FocusMovesToTheNearestControlEachWayAndSubmitWorksIt) {
    // Two columns of two, and a button far to the lower right.
    SceneObject& screen = engine.createObject("Screen", &canvas.transform());
    // The coordinates are canvas units from the centre with y up, so the buttons at y 200 are the
    // upper row.
    screen.add<Widget>();
    screen.add<KeyNavigation>();
    button("TopLeft", {-300, 200}, &screen);
    button("TopRight", {300, 200}, &screen);
    button("BottomLeft", {-300, -200}, &screen);
    button("BottomRight", {300, -200}, &screen);
    button("Corner", {800, -450}, &screen);
    frame();
    EXPECT_EQ(focused(), "TopLeft") << "the first control drawn";
    struct Step {
        const char* key;
        const char* focus;
    };
    // Each step starts from the focus the last one left, so the order cannot be changed freely.
    // From TopRight, "right" finds only Corner further right, though it lies 650 lower; "left"
    // from Corner picks BottomRight, 500 across and 250 up, over the farther ones. The second "up"
    // has nothing above it and leaves the focus where it is.
    const Step steps[] = {{"right", "TopRight"},       {"right", "Corner"},          {"left", "BottomRight"},
                          {"up", "TopRight"},          {"up", "TopRight"},           {"gamepad dpad left", "TopLeft"},
                          {"gamepad left y-", "BottomLeft"}, {"d", "BottomRight"},   {"w", "TopRight"},
                          {"gamepad left x-", "TopLeft"}, {"s", "BottomLeft"}};
    for (const Step& s : steps) {
        tap(s.key);
        EXPECT_EQ(focused(), s.focus) << "after " << s.key;
    }
    calls();
    // The focus rests on BottomLeft from the last step. Every button here reports alike, so a
    // single entry per event also shows that only one of them was worked.
    for (const char* submit : {"return", "keypad enter", "space", "gamepad a"}) {
        down(submit);
        frame();
        EXPECT_EQ(calls(), Calls{"TakeInt(1)"}) << submit;
        up(submit);
        frame();
        EXPECT_EQ(calls(), (Calls{"TakeInt(2)", "Hit"})) << submit;
    }
}

TEST_F(KeyEvents, TheScopeOnTopHasTheKeysAndStartsAtItsFirstControl) {
    SceneObject& screen = engine.createObject("Screen", &canvas.transform());
    screen.add<Widget>();
    screen.add<KeyNavigation>();
    button("Play", {0, 100}, &screen);
    button("Quit", {0, -100}, &screen);
    SceneObject& modal = engine.createObject("Modal", &canvas.transform());
    modal.add<Widget>();
    KeyNavigation& nav = modal.add<KeyNavigation>();
    button("Yes", {-300, 0}, &modal);
    // No is named as the first control although Yes was made before it, so the modal must open on
    // No and not on the first one drawn.
    nav.first.reset(&button("No", {300, 0}, &modal));
    // Hidden before any frame runs, so the screen's own scope has the keys to begin with.
    modal.setActive(false);
    SceneObject& disabled = button("Disabled", {0, -300}, &screen);
    // It sits right below Quit, where the second "down" would land if controls that cannot be used
    // were not passed over.
    disabled.get<Button>()->interactable = false;

    frame();
    tap("down");
    EXPECT_EQ(focused(), "Quit");
    tap("down");
    EXPECT_EQ(focused(), "Quit") << "a control that cannot be used takes no focus";
    modal.setActive(true);
    frame();
    EXPECT_EQ(focused(), "No");
    tap("left");
    EXPECT_EQ(focused(), "Yes");
    modal.setActive(false);
    frame();
    // The focus was on Quit when the modal opened. Coming back starts the scope afresh at Play and
    // does not restore the old place.
    EXPECT_EQ(focused(), "Play") << "back on the screen below, from its start";
    screen.setActive(false);
    frame();
    EXPECT_EQ(focused(), "") << "no scope shown, no focus";
    calls();
    // A submit key with nothing focused must reach no button, not even the one that had the focus
    // last.
    tap("return");
    EXPECT_EQ(calls(), Calls{});
}

/// A gamepad whose left stick stands where the test puts it.
class Stick : public InputSource {
public:
    float x = 0.0f;
    // Writes the value on every poll, zero included, so a centred stick is reported as centred and
    // no earlier value lingers.
    void poll(InputState& state) override { state.values["gamepad left x"] = x; }
};

TEST_F(KeyEvents, TiltKeysTipThePhoneOnlyWhileTheirLayoutIsShown) {
    SceneObject& layout = engine.createObject("TiltControl", &canvas.transform());
    layout.add<KeyTilt>();
    Stick stick;
    Input& in = engine.input();
    // The stick is a local that dies before the fixture's engine does, so it must be taken out
    // again at the end of the test.
    in.addSource(&stick);
    struct Case {
        const char* key;  ///< null: no key
        float stick;
        float x;  ///< the accelerometer's sideways reading that frame
    };
    // A key tips by 0.5 to its side and the stick by half its travel, so 0.4 gives 0.2. With "d"
    // down and the stick at -1 the result is 0.5: the key wins outright, where adding the two
    // would give 0.
    const Case cases[] = {{"d", 0, 0.5f},    {"right", 0, 0.5f}, {"a", 0, -0.5f}, {"gamepad dpad left", 0, -0.5f},
                          {nullptr, 0.4f, 0.2f}, {"d", -1.0f, 0.5f}, {nullptr, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key ? c.key : "stick");
        if (c.key) down(c.key);
        stick.x = c.stick;
        frame();
        EXPECT_NEAR(in.accelerometer().x, c.x, 1e-6f);
        EXPECT_NEAR(in.accelerometer().z, -1.0f, 1e-6f);
        if (c.key) up(c.key);
        stick.x = 0.0f;
        // A frame with no key and a centred stick separates the cases, so none starts with the
        // last one's input.
        frame();
    }
    in.scripted().setTilt(glm::vec3(0.3f, 0.0f, -1.0f));
    frame();
    EXPECT_NEAR(in.accelerometer().x, 0.3f, 1e-6f) << "with nothing held the phone's own reading stands";
    down("d");
    frame();
    // "d" is still down here, so the return from 0.5 to 0.3 comes from hiding the layout alone and
    // not from letting go of the key.
    layout.setActive(false);
    frame();
    EXPECT_NEAR(in.accelerometer().x, 0.3f, 1e-6f) << "a hidden layout tips nothing";
    in.removeSource(&stick);
}

}  // namespace
}  // namespace rideout::testing
