// Widget rectangles: anchors, pivot, position and size in the 1920 × 1080 reference, scaled to the
// screen; rotation and scale from the transform; what lies under a point.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/Engine.hpp"
#include "platform/runtime/PresentationSystems.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Widget.hpp"

namespace rideout::testing {
namespace {

// Compares each side on its own, so a failure names the one that is off. A hundredth of a pixel
// leaves room for float rounding.
void expectBox(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.x, want.x, 0.01f);
    EXPECT_NEAR(got.y, want.y, 0.01f);
    EXPECT_NEAR(got.width, want.width, 0.01f);
    EXPECT_NEAR(got.height, want.height, 0.01f);
}

class WidgetLayout : public ::testing::Test {
protected:
    // Hangs a new object with a Widget under the given parent. Objects made later under the same
    // parent are drawn over earlier ones.
    Widget& make(const std::string& name, Transform& parent) {
        SceneObject& o = engine.createObject(name, &parent);
        return o.add<Widget>();
    }
    Engine engine;
    SceneObject& canvasObject = engine.createObject("Canvas");
    Canvas& canvas = canvasObject.add<Canvas>();
};

TEST_F(WidgetLayout, RectanglesFollowTheReferenceAtTwoScreenSizes) {
    struct Case {
        const char* name;
        glm::vec2 anchorMin, anchorMax, pivot, position, size;
        Rect atReference;  ///< screen pixels on 1920 × 1080
    };
    // Anchors and positions count y upwards, the expected boxes downwards from the top. For the
    // bottom-right case the pivot lands at (1900, 20), so the box covers x 1600 to 1900 and y 20
    // to 170 from the bottom, and its top is 1080 - 170 = 910. Where the anchors differ, size is
    // added to the span between them: 1920 - 40 = 1880.
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {860, 490, 200, 100}},
        {"bottom-right corner", {1, 0}, {1, 0}, {1, 0}, {-20, 20}, {300, 150}, {1600, 910, 300, 150}},
        {"top-left, pivot at its corner", {0, 1}, {0, 1}, {0, 1}, {10, -10}, {100, 50}, {10, 10, 100, 50}},
        {"stretched across the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {-40, 120}, {20, 0, 1880, 120}},
        {"full screen", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 1920, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Widget& w = make(c.name, canvasObject.transform());
        w.anchorMin = c.anchorMin;
        w.anchorMax = c.anchorMax;
        w.pivot = c.pivot;
        w.position = c.position;
        w.size = c.size;

        // No frame is run after the screen changes, so the scale and the boxes must be worked out
        // from the current screen size when asked for.
        engine.screen() = {1920, 1080};
        EXPECT_FLOAT_EQ(canvas.scaleFactor(), 1.0f);
        expectBox(w.screenBox(), c.atReference);

        engine.screen() = {1280, 720};  // the same shape, two thirds the size
        const float k = 1280.0f / 1920.0f;
        EXPECT_NEAR(canvas.scaleFactor(), k, 1e-6f);
        // With the shape unchanged, every edge and length shrinks by the same factor, offsets from
        // the anchors included.
        expectBox(w.screenBox(), {c.atReference.x * k, c.atReference.y * k, c.atReference.width * k, c.atReference.height * k});
    }
}

TEST_F(WidgetLayout, AWiderScreenShowsMoreCanvasAtTheSides) {
    engine.screen() = {2560, 1080};
    // Halfway in log space between matching the width (4/3) and the height (1).
    EXPECT_NEAR(canvas.scaleFactor(), std::sqrt(2560.0f / 1920.0f), 1e-5f);
    Widget& w = make("Corner", canvasObject.transform());
    w.anchorMin = w.anchorMax = w.pivot = {1, 0};
    w.size = {100, 100};
    // About 1.155 here, so the 100 unit box measures about 115.5 pixels. It still touches the
    // right and bottom edges, as the anchor follows the real screen and not the reference.
    const float k = canvas.scaleFactor();
    expectBox(w.screenBox(), {2560 - 100 * k, 1080 - 100 * k, 100 * k, 100 * k});
}

TEST_F(WidgetLayout, ChildrenSitInTheirParentAndTurnAndShrinkWithIt) {
    engine.screen() = {1920, 1080};
    Widget& dial = make("Dial", canvasObject.transform());
    dial.size = {400, 400};  // screen 760..1160 × 340..740, pivot at the centre (960, 540)
    Widget& needle = make("Needle", dial.transform());
    needle.anchorMin = needle.anchorMax = {0.5f, 0.5f};
    needle.pivot = {0.5f, 0.0f};  // turns about its foot at the dial's centre
    needle.size = {10, 150};

    // The foot is at (960, 540); 10 wide about it gives x 955 to 965, and 150 upwards gives y 390
    // to 540.
    expectBox(needle.screenBox(), {955, 390, 10, 150});

    // A quarter turn anticlockwise on screen: the needle points left.
    needle.transform().setLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
    // The foot stays at (960, 540) and the length now runs left, so the box covers x 810 to 960
    // and y 535 to 545: width and height have changed places.
    expectBox(needle.screenBox(), {810, 535, 150, 10});
    EXPECT_NEAR(needle.screenRotation(), 90.0f, 1e-3f);
    EXPECT_TRUE(needle.containsScreenPoint({850, 540}));
    EXPECT_FALSE(needle.containsScreenPoint({960, 450})) << "where it pointed before turning";

    // The parent's half scale along x halves where and how far the child reaches.
    needle.transform().setLocalRotation(glm::quat(1, 0, 0, 0));
    dial.transform().setLocalScale({0.5f, 1.0f, 1.0f});
    // The foot lies on the dial's pivot, so it does not move; the width halves to 5 about x 960
    // and the height is untouched.
    expectBox(needle.screenBox(), {957.5f, 390, 5, 150});
}

TEST_F(WidgetLayout, ThePointerFindsTheTopmostWidgetThatCatchesIt) {
    engine.screen() = {1920, 1080};
    Widget& back = make("Back", canvasObject.transform());
    back.size = {400, 400};
    back.object().add<Image>();
    Widget& front = make("Front", canvasObject.transform());
    front.size = {100, 100};
    front.object().add<Button>();
    Widget& label = make("Label", canvasObject.transform());
    // Made last and large enough to cover both the first two points below, so it would be the
    // answer there if texts caught the pointer.
    label.size = {1000, 1000};
    label.object().add<Text>();  // a text alone does not catch the pointer

    // Front and Back both cover this point; of two siblings the later one lies on top.
    EXPECT_EQ(WidgetSystem::widgetAt(engine, {960, 540}), &front);
    EXPECT_EQ(WidgetSystem::widgetAt(engine, {800, 540}), &back);
    EXPECT_EQ(WidgetSystem::widgetAt(engine, {100, 540}), nullptr);
    front.object().setActive(false);
    // An inactive widget is passed over, and the one beneath it takes the pointer.
    EXPECT_EQ(WidgetSystem::widgetAt(engine, {960, 540}), &back);

    Canvas& overlay = engine.createObject("Overlay").add<Canvas>();
    overlay.sortOrder = 1;
    Widget& cover = make("Cover", overlay.transform());
    // Anchors at opposite corners with no extra size fill the whole canvas, so the cover lies over
    // the point whatever the screen size.
    cover.anchorMin = {0, 0};
    cover.anchorMax = {1, 1};
    cover.size = {0, 0};
    cover.object().add<Image>();
    EXPECT_EQ(WidgetSystem::widgetAt(engine, {960, 540}), &cover) << "a canvas sorted higher lies on top";
    const auto list = WidgetSystem::drawList(engine);
    ASSERT_FALSE(list.empty());
    // The list runs in drawing order, bottom to top, so the widget that would catch the pointer
    // first stands last.
    EXPECT_EQ(list.back(), &cover);
}

TEST_F(WidgetLayout, FontSizesInUseAreCollected) {
    // 25 is used twice but must be collected once. The objects may all share one name, since
    // nothing here looks them up by it.
    for (int size : {25, 14, 25, 40}) make("T", canvasObject.transform()).object().add<Text>().fontSize = size;
    EXPECT_EQ(WidgetSystem::fontSizes(engine), (std::set<int>{14, 25, 40}));
}

}  // namespace
}  // namespace rideout::testing
