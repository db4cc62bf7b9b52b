// The immediate-mode tachometer: where it draws on a full-HD screen, the needle's turn, the bar's
// length, the gear label, and the font size that carries over from one pass to the next.
#include "camera/BikeGUI.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bike/BikeControl.hpp"
#include "platform/core/Engine.hpp"
#include "platform/gui/Gui.hpp"
#include "platform/gui/GuiSkin.hpp"
#include "platform/render/Texture.hpp"

namespace rideout {
namespace {

// The control and the gauge sit on one object. Tests set the control's fields by hand, run pass()
// and search the drawing commands it returns.
class BikeGUITest : public ::testing::Test {
protected:
    BikeGUITest() {
        SceneObject& bike = engine.createObject("Player");
        control = &bike.add<BikeControl>();
        control->setEnabled(false);  // the numbers are set by hand
        control->activeControl = true;
        gauge = &bike.add<BikeGUI>();
        // Four separate textures, because find() tells the images apart by pointer, not by name.
        gauge->arrow = std::make_shared<Texture>("needle", 4, 4);
        gauge->tachoMeter = std::make_shared<Texture>("dial", 4, 4);
        gauge->shiftGUI = std::make_shared<Texture>("frame", 4, 4);
        gauge->barShiftGUI = std::make_shared<Texture>("fill", 4, 4);
        gauge->TachometerSkin = skin;
    }

    /// One pass on a 1920 x 1080 screen.
    std::vector<GuiCommand> pass() {
        // Each pass gets a new Gui, so whatever carries over from one pass to the next lives in
        // the gauge or its skin.
        Gui gui(1920, 1080);
        gauge->onGui(gui);
        return gui.takeCommands();
    }
    // The result points into the given vector, so callers keep that vector in a local for as long
    // as they use the pointer.
    static const GuiCommand* find(const std::vector<GuiCommand>& commands, const std::shared_ptr<Texture>& texture) {
        for (const GuiCommand& c : commands)
            if (c.texture == texture) return &c;
        return nullptr;
    }
    static const GuiCommand* find(const std::vector<GuiCommand>& commands, const std::string& text, int nth = 0) {
        // The count goes down only on a text match, because && stops earlier otherwise. With nth =
        // 1 the first match leaves 0 and the second is returned.
        for (const GuiCommand& c : commands)
            if (c.texture == nullptr && c.text == text && nth-- == 0) return &c;
        return nullptr;
    }
    static void expectRect(const Rect& r, float x, float y, float w, float h) {
        EXPECT_FLOAT_EQ(r.x, x);
        EXPECT_FLOAT_EQ(r.y, y);
        EXPECT_FLOAT_EQ(r.width, w);
        EXPECT_FLOAT_EQ(r.height, h);
    }

    Engine engine;
    std::shared_ptr<GuiSkin> skin = std::make_shared<GuiSkin>("tachometer");  // size 14 until drawn
    BikeControl* control = nullptr;
    BikeGUI* gauge = nullptr;
};

TEST_F(BikeGUITest, TheRectanglesOnAFullHdScreen) {
    control->currentGear = 2;
    // The label reads "48" below, so the fraction is dropped; rounding would give 49.
    control->speed = 48.6f;
    control->powerShift = 60.0f;
    const std::vector<GuiCommand> commands = pass();
    // Frame, fill, dial, needle, gear, the shade "000", the speed and its unit.
    ASSERT_EQ(commands.size(), 8u);

    const GuiCommand* frame = find(commands, gauge->shiftGUI);
    ASSERT_NE(frame, nullptr);
    expectRect(frame->rect, 1570, 1010, 148, 50);
    EXPECT_EQ(frame->colour, glm::vec4(1, 1, 1, 0.5f));
    const GuiCommand* fill = find(commands, gauge->barShiftGUI);
    ASSERT_NE(fill, nullptr);
    // The fill is as wide in pixels as powerShift, here 60.
    expectRect(fill->rect, 1606, 1031, 60, 25);
    EXPECT_EQ(fill->colour, glm::vec4(1));

    // The group begins at (1660, 820): the dial reaches past the right and bottom edges.
    const GuiCommand* dial = find(commands, gauge->tachoMeter);
    ASSERT_NE(dial, nullptr);
    // 16 px inside the group both ways. The right edge is at 1676 + 250 = 1926, past the screen's
    // 1920, but the 800 x 600 clip reaches further and doesn't cut it.
    expectRect(dial->rect, 1676, 836, 250, 250);
    expectRect(dial->clip, 1660, 820, 800, 600);
    EXPECT_EQ(dial->matrix, glm::mat3(1.0f));
    const GuiCommand* needle = find(commands, gauge->arrow);
    ASSERT_NE(needle, nullptr);
    // The rectangle is the dial's own and stays unturned; the turn is carried by the command's
    // matrix.
    expectRect(needle->rect, 1676, 836, 250, 250);

    const GuiCommand* gear = find(commands, "2");
    ASSERT_NE(gear, nullptr);
    expectRect(gear->rect, 1835, 1005, 250, 250);
    EXPECT_EQ(gear->colour, glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(gear->matrix, glm::mat3(1.0f)) << "the turn ends with the needle";

    // The half-transparent zeros and the speed share one rectangle, so only their text tells the
    // two commands apart.
    const GuiCommand* shade = find(commands, "000");
    ASSERT_NE(shade, nullptr);
    expectRect(shade->rect, 1770, 940, 100, 30);
    EXPECT_EQ(shade->colour, glm::vec4(0, 0, 0, 0.5f));
    EXPECT_EQ(shade->fontSize, 25);
    const GuiCommand* speed = find(commands, "48");
    ASSERT_NE(speed, nullptr);
    expectRect(speed->rect, 1770, 940, 100, 30);
    // Yellow given in bytes: 235 / 255 and 4 / 255.
    EXPECT_EQ(speed->colour, glm::vec4(1, 0.92156863f, 0.015686275f, 1));
    EXPECT_EQ(speed->fontSize, 25);
    const GuiCommand* unit = find(commands, "KM/H");
    ASSERT_NE(unit, nullptr);
    expectRect(unit->rect, 1780, 970, 100, 30);
    EXPECT_EQ(unit->colour, speed->colour);
    EXPECT_EQ(unit->fontSize, 15);
}

TEST_F(BikeGUITest, TheNeedleTurnsAboutTheDialCentreAndTheBarFollowsTheReserve) {
    struct Case {
        float rpm, turn, boost;
    };
    // The expected turns fit rpm / 20 - 175, stopped at 90: 3500 gives 0, 5300 gives 90, and 7000
    // would give 175 but stays at 90.
    for (const Case& c : {Case{0.0f, -175.0f, 0.0f}, Case{3500.0f, 0.0f, 50.0f}, Case{5300.0f, 90.0f, 100.0f},
                          Case{7000.0f, 90.0f, 100.0f}}) {
        SCOPED_TRACE(c.rpm);
        control->motorRPM = c.rpm;
        control->powerShift = c.boost;
        const std::vector<GuiCommand> commands = pass();
        EXPECT_FLOAT_EQ(gauge->thisAngle, c.turn);
        const GuiCommand* needle = find(commands, gauge->arrow);
        ASSERT_NE(needle, nullptr);
        // The needle image's top centre, 125 px above the pivot (1801, 961), turned clockwise.
        const glm::vec3 tip = needle->matrix * glm::vec3(1801.0f, 836.0f, 1.0f);
        const float a = glm::radians(c.turn);
        // Screen y grows downwards, so up is minus the cosine. At 90 degrees the tip lands at
        // (1926, 961), straight right of the pivot.
        EXPECT_NEAR(tip.x, 1801.0f + 125.0f * std::sin(a), 0.01f);
        EXPECT_NEAR(tip.y, 961.0f - 125.0f * std::cos(a), 0.01f);
        EXPECT_FLOAT_EQ(find(commands, gauge->barShiftGUI)->rect.width, c.boost);
    }
}

TEST_F(BikeGUITest, TheGearLabel) {
    struct Case {
        int gear;
        float speed;
        const char* text;
        glm::vec4 colour;
    };
    // Gear 0 is reverse only while moving. Gear 3 at 0.5 still reads N, so a speed just above zero
    // counts as standing.
    for (const Case& c : {Case{0, 10.0f, "R", {1, 0, 0, 1}}, Case{0, 0.0f, "N", {1, 1, 1, 1}},
                          Case{3, 0.5f, "N", {1, 1, 1, 1}}, Case{3, 40.0f, "3", {0, 1, 0, 1}}}) {
        SCOPED_TRACE(::testing::Message() << "gear " << c.gear << " at " << c.speed);
        control->currentGear = c.gear;
        control->speed = c.speed;
        const std::vector<GuiCommand> commands = pass();
        // The stored gear follows the control even when the label shows N.
        EXPECT_EQ(gauge->gearst, c.gear);
        const GuiCommand* gear = find(commands, c.text);
        ASSERT_NE(gear, nullptr);
        EXPECT_FLOAT_EQ(gear->rect.x, 1835.0f);
        EXPECT_EQ(gear->colour, c.colour);
    }
}

TEST_F(BikeGUITest, TheGearTakesTheSkinsOwnSizeFirstThenTheLastSizeSet) {
    control->speed = 0.0f;
    // The gauge itself sets 25 and 15, so finding 30 on the gear shows that it is drawn before
    // either is set.
    skin->labelFontSize = 30;
    const std::vector<GuiCommand> firstPass = pass();
    const GuiCommand* first = find(firstPass, "N");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->fontSize, 30);
    EXPECT_EQ(skin->labelFontSize, 15) << "the pass leaves its last size on the skin";
    // The same skin again, now holding the 15 left by the unit label.
    const std::vector<GuiCommand> secondPass = pass();
    const GuiCommand* second = find(secondPass, "N");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->fontSize, 15);

    // Without a skin of its own it draws with the pass's default one (a fresh one here).
    gauge->TachometerSkin.reset();
    const std::vector<GuiCommand> commands = pass();
    ASSERT_NE(find(commands, "N"), nullptr);
    // Compared with a new skin's size, not a fixed number, so a changed default doesn't break the
    // test.
    EXPECT_EQ(find(commands, "N")->fontSize, GuiSkin().labelFontSize);
    EXPECT_EQ(find(commands, "KM/H")->fontSize, 15);
}

TEST_F(BikeGUITest, OnlyTheMotorcycleUnderControlDrawsIt) {
    // The component stays disabled in both halves, so it is this flag, not the enabled state, that
    // decides.
    control->activeControl = false;
    EXPECT_TRUE(pass().empty());
    control->activeControl = true;
    EXPECT_FALSE(pass().empty());
}

}  // namespace
}  // namespace rideout
