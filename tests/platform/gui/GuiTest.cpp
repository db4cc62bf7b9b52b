// The immediate-mode pass: what components draw is recorded in screen pixels with its group
// offset, rotation, colour and font size; a button answers true in the pass a click falls on it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/gui/Gui.hpp"
#include "platform/runtime/PresentationSystems.hpp"
#include "support/RuntimeFixture.hpp"

namespace rideout::testing {
namespace {

// Runs whole engine frames in which small components draw through the Gui, then reads back the
// list of recorded commands or the buttons that answered. Each test hands a lambda to drawer,
// which wraps it in a new component; engine.frame runs the pass, and commands shows what that pass
// recorded. Clicks go to presentation.gui before a frame and are answered while the lambdas run
// inside it. The lambdas capture locals by reference, so those locals must outlive the last frame
// of the test.
constexpr float kFrame = 1.0f / 60.0f;

class GuiDrawer : public Component {
public:
    std::function<void(Gui&)> draw;
    void onGui(Gui& gui) override {
        // Calling an empty std::function throws, so a drawer without a function draws nothing
        // instead.
        if (draw) draw(gui);
    }
};

// Takes a point through a 2D transform; the third coordinate of 1 is what lets the matrix's
// translation count.
glm::vec2 apply(const glm::mat3& m, glm::vec2 p) { return glm::vec2(m * glm::vec3(p, 1.0f)); }

class GuiPass : public RuntimeTest {
protected:
    // Makes a new object on each call, so the order of calls is the creation order that the depth
    // and click tests build on. The returned reference lets a test switch the component off later.
    GuiDrawer& drawer(std::function<void(Gui&)> draw) {
        GuiDrawer& d = engine.createObject("Drawer").add<GuiDrawer>();
        d.draw = std::move(draw);
        return d;
    }
    // Shows the latest pass only: after a frame in which nothing draws, the list is empty.
    const std::vector<GuiCommand>& commands() const { return presentation.gui.commands(); }

};

TEST_F(GuiPass, GroupsOffsetAndClipWhatIsDrawnInThem) {
    auto dial = std::make_shared<Texture>("dial", 4, 4);
    drawer([&](Gui& gui) {
        const float w = static_cast<float>(gui.screenWidth()), h = static_cast<float>(gui.screenHeight());
        gui.setColour({1, 1, 1, 0.5f});
        // The expected rectangles take the screen to be 1920 by 1080: 1920 - 350 = 1570 and 1080 -
        // 70 = 1010.
        gui.drawTexture({w - 350, h - 70, 148, 50}, dial);
        gui.setColour({1, 1, 1, 1});
        gui.beginGroup({w - 260, h - 260, 800, 600});
        gui.label({16, 16, 250, 250}, dial);
        gui.label({110, 120, 100, 30}, "000");
        gui.endGroup();
        gui.label({5, 5, 50, 20}, "after");
    });
    engine.frame(kFrame);
    ASSERT_EQ(commands().size(), 4u);
    EXPECT_EQ(commands()[0].kind, GuiCommand::Kind::Texture);
    EXPECT_EQ(commands()[0].rect, (Rect{1570, 1010, 148, 50}));
    EXPECT_FLOAT_EQ(commands()[0].colour.a, 0.5f);
    EXPECT_EQ(commands()[1].rect, (Rect{1676, 836, 250, 250})) << "the group's origin is (1660, 820)";
    EXPECT_EQ(commands()[1].texture, dial);
    // The group reaches past the screen's right and bottom edges (1660 + 800 = 2460), yet its clip
    // is recorded at full size.
    EXPECT_EQ(commands()[1].clip, (Rect{1660, 820, 800, 600}));
    EXPECT_EQ(commands()[2].text, "000");
    // Group origin plus local position: 1660 + 110 = 1770 and 820 + 120 = 940.
    EXPECT_EQ(commands()[2].rect, (Rect{1770, 940, 100, 30}));
    EXPECT_EQ(commands()[3].rect, (Rect{5, 5, 50, 20})) << "the group ended";
}

TEST_F(GuiPass, RotationTurnsClockwiseAboutAPivotInGroupSpaceAndIsRestored) {
    drawer([&](Gui& gui) {
        gui.beginGroup({100, 100, 300, 300});
        // Saved inside the group, before the turn, so that setting it back undoes the rotation and
        // nothing else.
        const glm::mat3 saved = gui.matrix();
        gui.rotateAround(90.0f, {141, 141});
        gui.label({16, 16, 250, 250}, "needle");
        gui.setMatrix(saved);
        gui.label({16, 16, 250, 250}, "upright");
        gui.endGroup();
    });
    engine.frame(kFrame);
    ASSERT_EQ(commands().size(), 2u);
    const glm::mat3& m = commands()[0].matrix;
    // The pivot (141, 141) is given in group space and the group starts at (100, 100), so on
    // screen it lies at (241, 241). The second point is 100 pixels to its right.
    const glm::vec2 pivot(241, 241), right(341, 241);
    EXPECT_NEAR(glm::distance(apply(m, pivot), pivot), 0.0f, 1e-3f) << "the pivot stays put";
    const glm::vec2 turned = apply(m, right);
    EXPECT_NEAR(turned.x, 241.0f, 1e-3f);
    // Screen y grows downwards, so 341 is 100 pixels below the pivot.
    EXPECT_NEAR(turned.y, 341.0f, 1e-3f) << "a point to the right of the pivot turns to below it: clockwise";
    EXPECT_EQ(commands()[1].matrix, glm::mat3(1.0f));
}

TEST_F(GuiPass, SkinFontSizeChangesPersistIntoTheNextPass) {
    auto skin = GuiSkin::named("gui-test-tachometer");
    skin->labelFontSize = 20;
    drawer([&](Gui& gui) {
        gui.setSkin(skin);
        gui.label({0, 0, 10, 10}, "gear");
        // Changes the skin object itself rather than a setting of this pass, which is why the last
        // value written is still there when the next frame begins.
        gui.skin().labelFontSize = 25;
        gui.label({0, 0, 10, 10}, "speed");
        gui.skin().labelFontSize = 15;
        gui.label({0, 0, 10, 10}, "KM/H");
    });
    drawer([&](Gui& gui) { gui.label({0, 0, 10, 10}, "other"); });
    std::vector<int> sizes;
    for (int pass = 0; pass < 2; ++pass) {
        engine.frame(kFrame);
        for (const GuiCommand& c : commands()) sizes.push_back(c.fontSize);
    }
    // The first pass gives 20, 25, 15 and then 14 from the second drawer. In the second pass
    // "gear" is drawn before any size is set, so it shows the 15 left behind.
    EXPECT_EQ(sizes, (std::vector<int>{20, 25, 15, 14, 15, 25, 15, 14}))
        << "the gear label takes the size left by the last pass; the next component starts with the default skin";
    EXPECT_TRUE(presentation.gui.fontSizesUsed().count(25));
}

TEST_F(GuiPass, AButtonIsTrueOnlyInThePassTheClickFallsOnIt) {
    std::vector<std::string> pressed;
    drawer([&](Gui& gui) {
        if (gui.button({10, 10, 100, 40}, "Menu")) pressed.push_back("Menu");
        if (gui.button({200, 10, 100, 40}, "Retry")) pressed.push_back("Retry");
    });
    struct Case {
        std::optional<glm::vec2> click;
        std::vector<std::string> expect;
    };
    const Case cases[] = {
        {std::nullopt, {}},
        {glm::vec2(50, 30), {"Menu"}},
        {std::nullopt, {}},  // the click is used up
        {glm::vec2(250, 30), {"Retry"}},
        {glm::vec2(500, 500), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.click ? "click" : "no click");
        pressed.clear();
        // Handed over before the frame, so the pass inside that frame is the one to answer it.
        if (c.click) presentation.gui.click(*c.click);
        engine.frame(kFrame);
        EXPECT_EQ(pressed, c.expect);
    }
}

// What the player clicks is what is drawn on top there: the later of two buttons in one place, a
// component drawn over another (later made, or at a lower depth), a picture covering a button
// (none then takes it); a text lets the click through to the button under it.
TEST_F(GuiPass, TheTopmostThingDrawnAtTheClickTakesIt) {
    auto white = std::make_shared<Texture>("white", 1, 1);
    std::vector<std::string> pressed;
    const auto button = [&](Gui& gui, const Rect& r, const std::string& name) {
        if (gui.button(r, name)) pressed.push_back(name);
    };
    drawer([&](Gui& gui) {
        gui.setDepth(1);
        button(gui, {600, 0, 100, 100}, "deep");
    });
    drawer([&](Gui& gui) {
        button(gui, {0, 0, 300, 300}, "beneath");
        button(gui, {400, 0, 100, 100}, "first");
        button(gui, {400, 0, 100, 100}, "second");
        button(gui, {600, 0, 100, 100}, "shallow");
    });
    drawer([&](Gui& gui) {
        gui.label({0, 0, 300, 100}, "only words");
        gui.drawTexture({0, 200, 300, 100}, white);
        button(gui, {100, 120, 100, 50}, "over");
        // With an alpha of 0 the picture must not catch the pointer, which the click at (450, 250)
        // checks.
        gui.setColour({1, 1, 1, 0});
        gui.drawTexture({400, 200, 300, 100}, white);
    });
    struct Case {
        glm::vec2 click;
        std::vector<std::string> expect;
    };
    const Case cases[] = {
        {{50, 50}, {"beneath"}},     // under a text only
        {{50, 250}, {}},             // under a picture
        {{150, 140}, {"over"}},      // a later component's button over an earlier one's
        {{450, 50}, {"second"}},     // the later of one component's two
        {{650, 50}, {"shallow"}},    // the deeper component was made first
        {{450, 250}, {}},            // a clear picture hides nothing, and nothing is there
        {{350, 50}, {}},
    };
    // Draws one pass ahead of the cases, because catchesPointer is asked about each click before
    // that case's own frame has run.
    engine.frame(kFrame);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.click.x << ", " << c.click.y);
        pressed.clear();
        presentation.gui.click(c.click);
        // The pointer is caught wherever a button answers, and also at (50, 250), where the
        // picture takes the click and no button does. The other cases with no button must let it
        // through.
        EXPECT_EQ(presentation.gui.catchesPointer(c.click), !c.expect.empty() || c.click == glm::vec2(50, 250));
        engine.frame(kFrame);
        EXPECT_EQ(pressed, c.expect);
    }
}

// A component that sets a lower depth is drawn over the others whenever it was created; the rest
// keep their creation order.
TEST_F(GuiPass, ALowerDepthIsDrawnOverTheOthers) {
    drawer([](Gui& gui) {
        // The depth is set while the component draws, so even in the first pass the commands must
        // be placed by a depth learned during that same pass.
        gui.setDepth(-1);
        gui.label({0, 0, 10, 10}, "on top");
        gui.label({0, 0, 10, 10}, "on top, second");
    });
    drawer([](Gui& gui) { gui.label({0, 0, 10, 10}, "first"); });
    drawer([](Gui& gui) {
        gui.setDepth(1);
        gui.label({0, 0, 10, 10}, "beneath");
    });
    drawer([](Gui& gui) { gui.label({0, 0, 10, 10}, "second"); });
    engine.frame(kFrame);
    std::vector<std::string> order;
    for (const GuiCommand& c : commands()) order.push_back(c.text);
    // The list runs from the bottom up: depth 1 first, then the two that set no depth, then -1.
    // Commands of one component keep the order in which it drew them.
    EXPECT_EQ(order, (std::vector<std::string>{"beneath", "first", "second", "on top", "on top, second"}));
    engine.frame(kFrame);
    EXPECT_EQ(commands().back().text, "on top, second") << "the same each pass";
}

TEST_F(GuiPass, DisabledComponentsDrawNothing) {
    GuiDrawer& d = drawer([](Gui& gui) { gui.label({0, 0, 1, 1}, "x"); });
    engine.frame(kFrame);
    EXPECT_EQ(commands().size(), 1u);
    // The component stays on its object; being disabled is enough to leave it out of the next
    // pass.
    d.setEnabled(false);
    engine.frame(kFrame);
    EXPECT_TRUE(commands().empty());
}

}  // namespace
}  // namespace rideout::testing
