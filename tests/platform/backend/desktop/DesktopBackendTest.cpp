// The window's events: pointer presses reach the widgets and the GUI's buttons, a held button looks
// held, focus loss lets go of held keys, a resized window draws all over, and the command line's
// screenshot works offscreen.
#include "platform/backend/desktop/DesktopBackend.hpp"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/core/Engine.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/gui/Gui.hpp"
#include "platform/os/OutsideWorld.hpp"
#include "platform/os/Share.hpp"
#include "platform/runtime/PresentationSystems.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Toggle.hpp"
#include "platform/ui/Widget.hpp"

namespace rideout {
namespace {

// A sixth of the 1920 by 1080 layout that the widget sizes below are given in, so 960 by 540 units
// cover 160 by 90 pixels.
constexpr int kWidth = 320;
constexpr int kHeight = 180;

// Counts the frames in which the GUI reports its button as clicked. The button spans x 200 to 300
// and y 20 to 60 from the top, so (250, 40) is its middle.
class GuiButtonProbe : public Component {
public:
    int presses = 0;
    void onGui(Gui& gui) override {
        if (gui.button({200, 20, 100, 40}, "Go")) ++presses;
    }
};

// Gives each test its own engine and a real window, without sound. Tests queue SDL events with
// push, let frame carry them through the backend and the engine, then look at the widgets, the
// input or the drawn pixels.
class DesktopWindow : public ::testing::Test {
protected:
    void SetUp() override {
        presentation_ = std::make_unique<PresentationSystems>(engine_);
        DesktopSettings settings;
        settings.width = kWidth;
        settings.height = kHeight;
        settings.sound = false;
        settings.headlessFallback = false;
        backend_ = std::make_unique<DesktopBackend>(settings);
        std::string error;
        // A skip here keeps the test body from running, but TearDown still runs, so close is also
        // called on a backend whose open failed.
        if (!backend_->open(engine_, error)) GTEST_SKIP() << "no GL context here: " << error;
    }
    void TearDown() override {
        if (backend_) backend_->close(engine_);
    }

    // Only queues the event: nothing sees it until the next frame pumps the queue. Several pushes
    // before one frame therefore arrive together, in order. Coordinates are window pixels from the
    // top left.
    void push(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        }
        SDL_PushEvent(&e);
    }
    // Runs one step in the order events, engine, picture, so what was pushed before the call is
    // acted on within it. A failed assertion leaves only this function, not the test that called
    // it.
    void frame() {
        ASSERT_TRUE(backend_->pumpEvents(engine_));
        engine_.frame(1.0f / 60.0f);
        backend_->present(engine_);
    }
    /// A control filling the lower-left quarter of the screen.
    SceneObject& quarterControl() {
        // Position is the centre, measured from the lower-left anchor: 480 ± 480 and 270 ± 270
        // give 0 to 960 across and 0 to 540 up. In window pixels that is x 0 to 160 and y 90 to
        // 180 from the top, so (40, 150) is inside and (300, 10) is not.
        SceneObject& canvas = engine_.createObject("Canvas");
        canvas.add<Canvas>();
        SceneObject& o = engine_.createObject("Control", &canvas.transform());
        auto& w = o.add<Widget>();
        w.anchorMin = w.anchorMax = {0, 0};
        w.position = {480, 270};
        w.size = {960, 540};
        o.add<Image>();
        return o;
    }

    /// A white image over the whole screen, under everything made after it.
    void whiteBackdrop(SceneObject& canvas) {
        SceneObject& o = engine_.createObject("Backdrop", &canvas.transform());
        auto& w = o.add<Widget>();
        w.anchorMin = {0, 0};
        w.anchorMax = {1, 1};
        // With the anchors at opposite corners the size is what is added to the stretched area, so
        // zero covers the screen exactly, whatever its shape.
        w.size = {0, 0};
        o.add<Image>().colour = glm::vec4(1.0f);
    }
    /// The red of the drawn pixel `x` from the left, `y` from the top.
    int redAt(int x, int y) {
        // Draws again without stepping the engine, so reading a pixel moves no game time. Returns
        // -1 when the pixels can't be read or the point lies past the right or bottom edge. Rows
        // run from the top with four bytes a pixel: at width 320, (5, 2) starts at byte (2 × 320 +
        // 5) × 4 = 2580.
        std::vector<unsigned char> rgba;
        int w = 0, h = 0;
        backend_->drawFrame(engine_);
        if (!backend_->readPixels(rgba, w, h) || x >= w || y >= h) return -1;
        return rgba[(static_cast<std::size_t>(y) * w + x) * 4];
    }

    // Declared first so that it is destroyed last: the presentation systems are built on this
    // engine and must not outlive it.
    Engine engine_;
    std::unique_ptr<PresentationSystems> presentation_;
    std::unique_ptr<DesktopBackend> backend_;
};

TEST_F(DesktopWindow, OpensAtTheAskedSizeAndTellsTheEngine) {
    EXPECT_TRUE(backend_->hasWindow());
    EXPECT_EQ(engine_.screen().width, kWidth);
    EXPECT_EQ(engine_.screen().height, kHeight);
}

TEST_F(DesktopWindow, MousePressesAndReleasesAButtonUnderThePointer) {
    SceneObject& control = quarterControl();
    auto& button = control.add<Button>();
    push(SDL_MOUSEBUTTONDOWN, 40, 150);
    frame();
    EXPECT_TRUE(button.held());
    push(SDL_MOUSEBUTTONUP, 300, 10);  // released far away: still released
    frame();
    EXPECT_FALSE(button.held());

    push(SDL_MOUSEBUTTONDOWN, 300, 10);  // outside the button
    frame();
    EXPECT_FALSE(button.held());
    push(SDL_MOUSEBUTTONUP, 300, 10);
    frame();
}

// The ride's controls are dark half-clear discs over the street: held, one must look held.
TEST_F(DesktopWindow, AHeldHalfClearButtonLooksClearlyDarker) {
    SceneObject& canvas = engine_.createObject("Canvas");
    canvas.add<Canvas>();
    whiteBackdrop(canvas);
    // Placed like quarterControl's, but on the backdrop's canvas and made after the backdrop, so
    // that it blends over white. Its middle is at pixel (80, 135).
    SceneObject& control = engine_.createObject("Control", &canvas.transform());
    auto& w = control.add<Widget>();
    w.anchorMin = w.anchorMax = {0, 0};
    w.position = {480, 270};
    w.size = {960, 540};
    control.add<Image>().colour = glm::vec4(0.06f, 0.08f, 0.11f, 0.5f);
    auto& button = control.add<Button>();
    frame();
    const int free = redAt(80, 135);
    push(SDL_MOUSEBUTTONDOWN, 80, 135);
    frame();
    ASSERT_TRUE(button.held());
    const int held = redAt(80, 135);
    EXPECT_GT(free, 100);
    // Half of 0.06 over half of white is about 0.53, or 135 of 255. Darkening only the disc's own
    // colour could take away at most 0.03, about 8 steps, so a drop of 40 needs the held look to
    // cover more of the white as well.
    EXPECT_LT(held, free - 40) << "free " << free << ", held " << held;
    push(SDL_MOUSEBUTTONUP, 80, 135);
    frame();
    // One frame after the release the colour must be back exactly, with no trace of the held look.
    EXPECT_EQ(redAt(80, 135), free);
}

TEST_F(DesktopWindow, AResizedWindowTellsTheEngineAndDrawsAllOverIt) {
    std::string error;
    ASSERT_TRUE(backend_->resize(engine_, 400, 300, error)) << error;
    EXPECT_EQ(engine_.screen().width, 400);
    EXPECT_EQ(engine_.screen().height, 300);
    SceneObject& canvas = engine_.createObject("Canvas");
    canvas.add<Canvas>();
    whiteBackdrop(canvas);
    frame();
    EXPECT_GT(redAt(395, 5), 200);  // beyond the first size, right and up
    EXPECT_GT(redAt(5, 295), 200);
    ASSERT_TRUE(backend_->resize(engine_, 200, 100, error)) << error;
    frame();
    EXPECT_GT(redAt(195, 5), 200);
    EXPECT_EQ(redAt(250, 5), -1);  // no pixel there any more
}

TEST_F(DesktopWindow, ClickCountsOnlyWhenReleasedOverTheSameControl) {
    SceneObject& control = quarterControl();
    auto& toggle = control.add<Toggle>();
    push(SDL_MOUSEBUTTONDOWN, 40, 150);
    // Another pixel of the same control: a click is judged by the control under the pointer, not
    // by the pointer keeping still.
    push(SDL_MOUSEBUTTONUP, 60, 160);
    frame();
    EXPECT_TRUE(toggle.isOn);
    push(SDL_MOUSEBUTTONDOWN, 40, 150);
    push(SDL_MOUSEBUTTONUP, 300, 10);  // dragged off before letting go
    frame();
    // A counted click would have flipped the toggle back to off, so still being on shows that this
    // one was dropped.
    EXPECT_TRUE(toggle.isOn);
}

TEST_F(DesktopWindow, ClickReachesTheImmediateModeButtonItFallsOn) {
    SceneObject& o = engine_.createObject("Hud");
    auto& probe = o.add<GuiButtonProbe>();
    frame();
    push(SDL_MOUSEBUTTONDOWN, 250, 40);
    push(SDL_MOUSEBUTTONUP, 250, 40);
    frame();
    // A second frame after the click shows that it is reported once: a press that lingered would
    // make the count 2.
    frame();
    EXPECT_EQ(probe.presses, 1);
    // Left of the button's x range of 200 to 300, so the count must stay as it was.
    push(SDL_MOUSEBUTTONDOWN, 20, 150);
    push(SDL_MOUSEBUTTONUP, 20, 150);
    frame();
    EXPECT_EQ(probe.presses, 1);
}

TEST_F(DesktopWindow, LosingFocusLetsGoOfHeldKeysAndTellsTheGame) {
    std::vector<bool> told;
    backend_->setFocusHandler([&](bool focused) { told.push_back(focused); });
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_w;
    SDL_PushEvent(&key);
    frame();
    ASSERT_TRUE(engine_.input().key("w"));

    // No key-up event is sent for W, so only the focus loss can let go of it.
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&lost);
    frame();
    EXPECT_FALSE(engine_.input().key("w"));
    EXPECT_FALSE(backend_->focused());
    // Calling back() on an empty vector is undefined, hence the ASSERT. Earlier reports are
    // allowed; only the last one has to say that focus is gone.
    ASSERT_FALSE(told.empty());
    EXPECT_FALSE(told.back());
}

TEST_F(DesktopWindow, SharingCopiesToTheClipboardAndShowsTheNotice) {
    Share share;
    OutsideWorld world;
    world.share = &share;
    engine_.addSystem(&world);
    frame();
    ASSERT_TRUE(share.shareText("ride with me"));
    char* clip = SDL_GetClipboardText();
    EXPECT_STREQ(clip, "ride with me");
    // SDL hands over a copy of the text that the caller must free with SDL's own function.
    SDL_free(clip);

    // Counts the bright pixels in the bottom quarter of the picture and the middle half of its
    // width, where the notice appears: at 320 by 180 that is x 80 to 239 and y 135 to 179, 7200
    // pixels.
    const auto brightBottom = [&] {
        std::vector<unsigned char> rgba;
        int w = 0, h = 0;
        backend_->drawFrame(engine_);
        backend_->readPixels(rgba, w, h);
        int n = 0;
        for (int y = h * 3 / 4; y < h; ++y)
            for (int x = w / 4; x < w * 3 / 4; ++x) n += rgba[(static_cast<std::size_t>(y) * w + x) * 4] > 200;
        return n;
    };
    EXPECT_GT(brightBottom(), 20);
    // No engine frame runs between the two counts, so the notice's time moves on through this
    // direct call.
    share.update(10.0);  // the notice's time is up
    EXPECT_EQ(brightBottom(), 0);
    // The engine belongs to the fixture and outlives these locals, so the system has to come out
    // before the test returns.
    engine_.removeSystem(&world);
}

TEST_F(DesktopWindow, ClosingTheWindowEndsTheRun) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // Pumps directly because frame() asserts that the run goes on, while here false is the right
    // answer.
    EXPECT_FALSE(backend_->pumpEvents(engine_));
}

// Runs the built program as a process of its own, so the fixture's window is not needed. The
// process id in the folder name keeps test runs going on at the same time apart.
TEST(DesktopProgram, ScreenshotOptionWritesThePictureAndExits) {
    const auto dir = std::filesystem::temp_directory_path() / ("rideout_shot_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto png = dir / "menu.png";
    // The offscreen video driver and the null sound driver let the program run without a display
    // or a sound device. Its output goes to a file in the same folder.
    const std::string command = "SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null " + std::string(RIDEOUT_BINARY) +
                                " --data-dir " + (dir / "data").string() + " --screenshot " + png.string() +
                                " --after 0.5 > " + (dir / "out.txt").string() + " 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_EQ(status, 0) << command;
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load(png.string().c_str(), &w, &h, &n, 4);
    ASSERT_TRUE(pixels) << "no PNG at " << png;
    // The command asks for no size, so this is the one the program picks by itself.
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    stbi_image_free(pixels);

    // With no window to read, it says so and fails.
    const std::string headless = std::string(RIDEOUT_BINARY) + " --headless --data-dir " + (dir / "data").string() +
                                 " --screenshot " + (dir / "none.png").string() + " > /dev/null 2>&1";
    // Both halves matter: the exit status must tell a script that it failed, and no empty or
    // partial picture may be left behind.
    EXPECT_NE(std::system(headless.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "none.png"));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rideout
