// Widget events: press, release and click reach the bound operations at the start of the next
// frame; a button that is not interactable does nothing; a toggle tells its new state; bindings
// read from data carry their argument.
#include <gtest/gtest.h>

#include "UiProbe.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/runtime/PresentationSystems.hpp"
#include "support/RuntimeFixture.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Slider.hpp"
#include "platform/ui/Toggle.hpp"
#include "platform/ui/Widget.hpp"

namespace rideout::testing {
namespace {

// One physics step a frame, so each frame's step can be asked what it saw.
constexpr float kFrame = Time::kPhysicsStep;

// A null argument lets the event's own value through, such as a toggle's state or a slider's
// number; any other argument is passed in its place.
EventBinding bind(SceneObject& target, const std::string& op, Value arg = Value::null()) {
    EventBinding b;
    b.target.reset(&target);
    b.operation = op;
    b.argument = std::move(arg);
    return b;
}

// The engine and the presentation come from RuntimeTest. The fixture adds one centred button,
// "/Canvas/Go", whose press, release and click each leave a different mark on the probe.
class WidgetEvents : public RuntimeTest {
protected:
    WidgetEvents() {
        Log::setQuiet(true);
        canvas.add<Canvas>();
        Widget& w = buttonObject.add<Widget>();
        w.size = {200.0f, 100.0f};  // centred: screen x 860..1060, y 490..590 at 1920 × 1080
        buttonObject.add<Image>();
        button.onPress.push_back(bind(probeObject, "UiProbe.TakeInt", Value::fromNumber(1)));
        button.onRelease.push_back(bind(probeObject, "UiProbe.TakeInt", Value::fromNumber(2)));
        button.onClick.push_back(bind(probeObject, "UiProbe.Hit"));
    }
    void frame() { engine.frame(kFrame); }
    // Only puts the action in line; nothing reaches the probe until frame(). A failed ASSERT here
    // leaves this helper but not the test that called it.
    void queue(const std::string& path, WidgetSystem::Action action) {
        std::string error;
        ASSERT_TRUE(presentation.widgets.queue(engine, path, action, error)) << error;
    }

    // These members are initialised from top to bottom, and the button needs the canvas above it,
    // so keep the order. The references point at things the engine made.
    SceneObject& probeObject = engine.createObject("Probe");
    UiProbe& probe = probeObject.add<UiProbe>();
    SceneObject& canvas = engine.createObject("Canvas");
    SceneObject& buttonObject = engine.createObject("Go", &canvas.transform());
    Button& button = buttonObject.add<Button>();
};

TEST_F(WidgetEvents, EachActionCallsItsBindingsAtTheStartOfTheNextFrame) {
    struct Case {
        WidgetSystem::Action action;
        const char* call;
        bool heldAfter;
    };
    // Each action is sent alone and must bring only its own call: a queued click neither presses
    // nor releases. Release follows Press so that it has a held button to let go.
    const Case cases[] = {
        {WidgetSystem::Action::Press, "TakeInt(1)", true},
        {WidgetSystem::Action::Release, "TakeInt(2)", false},
        {WidgetSystem::Action::Click, "Hit", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // The probe counts every call in its list at the first step, so the expected count of 1
        // below depends on starting from an empty list.
        probe.calls.clear();
        queue("/Canvas/Go", c.action);
        EXPECT_TRUE(probe.calls.empty()) << "nothing happens between frames";
        frame();
        ASSERT_EQ(probe.calls, std::vector<std::string>{c.call});
        EXPECT_EQ(probe.callsAtFirstStep, 1) << "the frame's physics step already sees it";
        EXPECT_EQ(button.held(), c.heldAfter);
        // A second frame with nothing queued shows that an action leaves the queue once it has
        // been delivered.
        frame();
        EXPECT_EQ(probe.calls.size(), 1u) << "delivered once";
    }
}

TEST_F(WidgetEvents, AButtonThatIsNotInteractableDoesNothing) {
    // The queue still accepts actions for such a button, as the helper requires success; it is
    // only when they are delivered that the button ignores them.
    button.interactable = false;
    for (auto action : {WidgetSystem::Action::Press, WidgetSystem::Action::Release, WidgetSystem::Action::Click})
        queue("/Canvas/Go", action);
    frame();
    EXPECT_TRUE(probe.calls.empty());
    EXPECT_FALSE(button.held());
}

TEST_F(WidgetEvents, AToggleClickFlipsItAndPassesTheNewState) {
    SceneObject& o = engine.createObject("Sound", &canvas.transform());
    o.add<Widget>();
    Toggle& toggle = o.add<Toggle>();
    // Set straight on the field, so the first click turns the toggle off and the first state
    // reported is false.
    toggle.isOn = true;
    toggle.onValueChanged.push_back(bind(probeObject, "UiProbe.TakeBool"));
    toggle.onValueChanged.push_back(bind(probeObject, "UiProbe.TakeInt", Value::fromNumber(3)));  // fixed argument wins

    queue("/Canvas/Sound", WidgetSystem::Action::Click);
    frame();
    EXPECT_FALSE(toggle.isOn);
    queue("/Canvas/Sound", WidgetSystem::Action::Click);
    frame();
    EXPECT_TRUE(toggle.isOn);
    // Each click runs both bindings in the order they were added. The second passes its own 3 both
    // times, whatever the toggle's state.
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"TakeBool(false)", "TakeInt(3)", "TakeBool(true)", "TakeInt(3)"}));

    probe.calls.clear();
    toggle.setOn(false);
    EXPECT_TRUE(probe.calls.empty()) << "code that sets a toggle tells no one unless asked";
    // The second argument asks for the bindings to be told, so the same kind of change that was
    // silent a moment ago now reaches the probe.
    toggle.setOn(true, true);
    EXPECT_EQ(probe.calls.front(), "TakeBool(true)");
}

TEST_F(WidgetEvents, TheConsoleIsToldWhatItCannotPress) {
    // The label has no control on itself or above it, while the caption sits inside the button;
    // that is what decides which of the two can be clicked.
    SceneObject& label = engine.createObject("Label", &canvas.transform());
    label.add<Widget>();
    SceneObject& caption = engine.createObject("Caption", &buttonObject.transform());
    caption.add<Widget>();

    struct Case {
        const char* path;
        bool ok;
        const char* errorPart;
    };
    const Case cases[] = {
        {"/Canvas/Nowhere", false, "Nowhere"},
        {"/Canvas/Label", false, "no button, toggle or slider"},
        {"/Canvas/Go/Caption", true, ""},  // the button above the caption takes it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Made new for each case, so a message from one case cannot satisfy the next.
        std::string error;
        EXPECT_EQ(presentation.widgets.queue(engine, c.path, WidgetSystem::Action::Click, error), c.ok);
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
    // The caption's click from the loop is still waiting, as no frame has run. Whether a control
    // is active is thus checked twice: a new action is refused at once, and a waiting one is
    // dropped at delivery.
    buttonObject.setActive(false);
    std::string error;
    EXPECT_FALSE(presentation.widgets.queue(engine, "/Canvas/Go", WidgetSystem::Action::Click, error));
    frame();
    EXPECT_TRUE(probe.calls.empty()) << "the caption's click, queued while active, is dropped once inactive";
}

TEST_F(WidgetEvents, APointerClicksOnlyWhenReleasedOverTheButtonItPressed) {
    WidgetSystem& widgets = presentation.widgets;
    widgets.pointerDown(engine, 0, {960.0f, 540.0f});
    // The pointer has moved 20 pixels but is still within the button's y range of 490 to 590, so
    // this counts as a click. Press, release and click all come in the one frame.
    widgets.pointerUp(engine, 0, {960.0f, 560.0f});
    frame();
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"TakeInt(1)", "TakeInt(2)", "Hit"}));

    probe.calls.clear();
    widgets.pointerDown(engine, 0, {960.0f, 540.0f});
    frame();
    // The release goes to the button that was pressed and not to whatever lies under the pointer
    // now, so a button cannot stay held after the finger slides away.
    widgets.pointerUp(engine, 0, {100.0f, 100.0f});
    frame();
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"TakeInt(1)", "TakeInt(2)"})) << "dragged off: no click";

    probe.calls.clear();
    widgets.pointerDown(engine, 1, {100.0f, 100.0f});
    widgets.pointerUp(engine, 1, {100.0f, 100.0f});
    frame();
    EXPECT_TRUE(probe.calls.empty()) << "nothing under the pointer";
}

TEST_F(WidgetEvents, TwoTouchesHoldTwoButtonsAtOnce) {
    SceneObject& other = engine.createObject("Brake", &canvas.transform());
    Widget& w = other.add<Widget>();
    w.size = {100.0f, 100.0f};
    // 700 left of the centre at 960 puts the middle at 260, where the second touch lands.
    w.position = {-700.0f, 0.0f};  // screen x 210..310
    Button& brake = other.add<Button>();
    // The first number tells the touches apart. The system has to remember for each one which
    // button it pressed, or lifting one finger would let go of both.
    presentation.widgets.pointerDown(engine, 3, {960.0f, 540.0f});
    presentation.widgets.pointerDown(engine, 4, {260.0f, 540.0f});
    frame();
    EXPECT_TRUE(button.held());
    EXPECT_TRUE(brake.held());
    // Only touch 3 is lifted, so the brake stays held by touch 4.
    presentation.widgets.pointerUp(engine, 3, {960.0f, 540.0f});
    frame();
    EXPECT_FALSE(button.held());
    EXPECT_TRUE(brake.held());
}

TEST_F(WidgetEvents, ASliderDraggedByThePointerReportsItsValue) {
    SceneObject& o = engine.createObject("Fuel", &canvas.transform());
    Widget& w = o.add<Widget>();
    w.size = {400.0f, 40.0f};
    // Position counts y upwards from the centre while the screen counts downwards, so 300 up lands
    // at 540 - 300 = 240.
    w.position = {0.0f, 300.0f};  // screen x 760..1160, y 220..260
    Slider& slider = o.add<Slider>();
    slider.maxValue = 150.0f;
    slider.onValueChanged.push_back(bind(probeObject, "UiProbe.TakeFloat"));
    // The press alone sets the value, with no movement needed. At x 860 the pointer is 100 of 400
    // pixels along, a quarter, and a quarter of 150 is 37.5.
    presentation.widgets.pointerDown(engine, 0, {860.0f, 240.0f});
    frame();
    EXPECT_FLOAT_EQ(slider.value, 37.5f);
    EXPECT_EQ(probe.calls, std::vector<std::string>{"TakeFloat(37.5)"});
}

TEST_F(WidgetEvents, BindingsReadFromDataCallWithTheirArgument) {
    const TypeInfo* info = TypeRegistry::instance().find("Button");
    ASSERT_NE(info, nullptr);
    std::string error;
    const Value data = Value::fromJson(nlohmann::json::parse(R"([
        {"target": "/Probe", "operation": "UiProbe.TakeInt", "argument": 2},
        {"target": "/Probe", "operation": "UiProbe.Hit"} ])"));
    LoadContext ctx(engine);
    // A null field in the handle means the lookup failed, with the reason in error. The instance
    // it returns is what the field's set must be given.
    FieldHandle h = findField(*info, &button, "onClick", error);
    ASSERT_NE(h.field, nullptr) << error;
    ASSERT_TRUE(h.field->set(h.instance, data, ctx, "Go.onClick", error)) << error;
    // The load has to finish without error before the bindings are used.
    ASSERT_TRUE(ctx.finish(error)) << error;
    // Runs the bindings at once, without queue or frame. The fixture's own Hit binding is gone:
    // reading a list from data replaces what was there, or a third call would show up.
    button.deliverClick();
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"TakeInt(2)", "Hit"}));
}

TEST_F(WidgetEvents, ABrokenBindingIsLoggedAndTheOthersStillRun) {
    LogCapture log;
    // Both broken bindings go in front of the fixture's good one, so Hit can only arrive if the
    // run carries on past a failure. This one names a real component without such an operation;
    // the next names a component that is not there.
    button.onClick.insert(button.onClick.begin(), bind(probeObject, "UiProbe.Nope"));
    button.onClick.insert(button.onClick.begin(), bind(probeObject, "Missing.Hit"));
    button.deliverClick();
    EXPECT_EQ(probe.calls, std::vector<std::string>{"Hit"});
    // One warning for each broken binding, each naming the part that could not be found.
    EXPECT_EQ(log.count(LogLevel::Warning), 2u);
    EXPECT_TRUE(log.contains("Nope"));
    EXPECT_TRUE(log.contains("Missing"));
}

}  // namespace
}  // namespace rideout::testing
