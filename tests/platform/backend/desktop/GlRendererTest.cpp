// Draws small scenes offscreen and reads pixels back to see that each kind of thing was drawn where
// it belongs: lit boxes, a vertex-alpha strip, particles, glows, widget text, GUI labels and
// textures, and what the quality levels change.
#include <epoxy/gl.h>

#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>
#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "content/ProceduralMeshes.hpp"
#include "platform/backend/desktop/DesktopBackend.hpp"
#include "platform/backend/desktop/GlRenderer.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/debug/DebugDraw.hpp"
#include "platform/debug/DebugDrawSystem.hpp"
#include "platform/fx/ParticleSystem.hpp"
#include "platform/gui/Gui.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Light.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/runtime/PresentationSystems.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Widget.hpp"

namespace rideout {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 180;

class GuiPainterProbe : public Component {
public:
    std::shared_ptr<Texture> texture;
    void onGui(Gui& gui) override {
        gui.skin().labelFontSize = 30;
        gui.label({10, 10, 200, 40}, "WWWW");
        gui.drawTexture({kWidth - 50, 10, 40, 40}, texture);
    }
};

class DebugCross : public Component {
public:
    void onDebugDraw(DebugDraw& draw) override {
        draw.setColour({0, 1, 0, 1});
        draw.line({-3, 0, 6}, {3, 0, 6});
        draw.wireCube({0, 0, 6}, {1, 1, 1});
    }
};

class DesktopRender : public ::testing::Test {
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
        if (!backend_->open(engine_, error)) GTEST_SKIP() << "no GL context here: " << error;
        engine_.quality().setLevel(1);

        SceneObject& cam = engine_.createObject("Camera");
        cam.setTag("MainCamera");
        camera_ = &cam.add<Camera>();
        camera_->background = {0.1f, 0.1f, 0.1f, 1.0f};
        cam.transform().setPosition({0, 0, 0});  // looking along +Z
    }
    void TearDown() override {
        if (backend_) backend_->close(engine_);
    }

    /// Draws the current state and reads it back.
    void render() {
        engine_.frame(1.0f / 60.0f);
        backend_->drawFrame(engine_);
        int w = 0, h = 0;
        ASSERT_TRUE(backend_->readPixels(pixels_, w, h));
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, kHeight);
        // RIDEOUT_TEST_SHOTS=DIR keeps a picture of every frame a test checks, to look at.
        if (const char* dir = std::getenv("RIDEOUT_TEST_SHOTS")) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string error;
            backend_->screenshot(engine_, std::string(dir) + "/" + info->name() + "_" + std::to_string(shots_++) + ".png", error);
        }
    }
    glm::vec3 at(int x, int y) const {
        x = std::clamp(x, 0, kWidth - 1);
        y = std::clamp(y, 0, kHeight - 1);
        const unsigned char* p = &pixels_[(static_cast<std::size_t>(y) * kWidth + x) * 4];
        return glm::vec3(p[0], p[1], p[2]) / 255.0f;
    }
    glm::vec3 at(const glm::vec3& world) const {
        const glm::vec3 s = camera_->worldToScreen(world);
        return at(static_cast<int>(s.x), static_cast<int>(s.y));
    }
    /// Pixels in the box brighter than `level` in every channel.
    int brightIn(int x0, int y0, int x1, int y1, float level) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (glm::all(glm::greaterThan(at(x, y), glm::vec3(level)))) ++n;
        return n;
    }

    MeshRenderer& box(const glm::vec3& position, const glm::vec4& colour, bool lit = true, const char* mesh = "box") {
        SceneObject& o = engine_.createObject("Box");
        o.transform().setPosition(position);
        auto& r = o.add<MeshRenderer>();
        r.mesh = ProceduralMeshes::make(mesh);
        auto m = std::make_shared<Material>("test", colour);
        m->lit = lit;
        r.materials = {m};
        return r;
    }
    Light& sun(const glm::vec3& towardsSun) {
        SceneObject& o = engine_.createObject("Sun");
        auto& l = o.add<Light>();
        l.kind = Light::Kind::Directional;
        l.intensity = 1.0f;
        // A light shines along its forward.
        o.transform().setRotation(glm::quatLookAt(-towardsSun, glm::vec3(0, 1, 0)) *
                                  glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)));
        return l;
    }
    Widget& widget(SceneObject& parent, glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
        SceneObject& o = engine_.createObject("Widget", &parent.transform());
        auto& w = o.add<Widget>();
        w.anchorMin = w.anchorMax = anchor;
        w.position = position;
        w.size = size;
        return w;
    }

    Engine engine_;
    std::unique_ptr<PresentationSystems> presentation_;
    std::unique_ptr<DesktopBackend> backend_;
    Camera* camera_ = nullptr;
    std::vector<unsigned char> pixels_;
    int shots_ = 0;
};

TEST_F(DesktopRender, SkyFillsTheScreenWithTheCameraBackgroundAboveTheHorizon) {
    camera_->background = {0.2f, 0.4f, 0.9f, 1.0f};
    camera_->transform().setRotation(glm::angleAxis(glm::radians(-60.0f), glm::vec3(1, 0, 0)));  // look up
    render();
    const glm::vec3 top = at(kWidth / 2, 5);
    EXPECT_GT(top.b, top.r + 0.3f);
    EXPECT_NEAR(top.b, 0.9f, 0.2f);
}

TEST_F(DesktopRender, BoxesShowTheirColourWhereTheCameraProjectsThem) {
    box({-2, 0, 8}, {1, 0, 0, 1}, false);
    box({2, 0, 8}, {0, 0, 1, 1}, false);
    render();
    const glm::vec3 left = at(glm::vec3(-2, 0, 7.5f)), right = at(glm::vec3(2, 0, 7.5f));
    EXPECT_GT(left.r, 0.9f);
    EXPECT_LT(left.b, 0.1f);
    EXPECT_GT(right.b, 0.9f);
    EXPECT_LT(right.r, 0.1f);
    // The world is shown the way the game's data means it: +X to the right of a camera facing +Z.
    EXPECT_GT(camera_->worldToScreen({2, 0, 8}).x, kWidth / 2.0f);
    EXPECT_EQ(backend_->renderer().stats().meshes, 2);
    EXPECT_EQ(backend_->renderer().stats().batches, 1);  // same mesh, same material kind: one draw
}

TEST_F(DesktopRender, TheSunLightsTheFacesTurnedToIt) {
    MeshRenderer& white = box({0, 0, 6}, {1, 1, 1, 1});
    Light& light = sun({0, 0, -1});  // behind the camera: the face we see is lit
    render();
    const glm::vec3 lit = at(glm::vec3(0, 0, 5.5f));
    light.object().transform().setRotation(glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)) *
                                           light.object().transform().rotation());  // now behind the box
    render();
    const glm::vec3 shaded = at(glm::vec3(0, 0, 5.5f));
    EXPECT_GT(lit.r, shaded.r + 0.25f);
    EXPECT_GT(shaded.r, 0.1f);  // ambient still shows it
    (void)white;
}

TEST_F(DesktopRender, ALaterCameraDrawsOverTheFirstWithoutHidingIt) {
    box({-2, 0, 8}, {1, 0, 0, 1}, false);
    SceneObject& o = engine_.createObject("Overlay camera");
    o.transform().setPosition({100, 0, 0});
    auto& overlay = o.add<Camera>();
    overlay.depth = 1;
    box({102, 0, 8}, {0, 0, 1, 1}, false);
    render();
    EXPECT_GT(at(glm::vec3(-2, 0, 7.5f)).r, 0.9f);  // the first camera's box survives
    const glm::vec3 s = overlay.worldToScreen({102, 0, 7.5f});
    EXPECT_GT(at(static_cast<int>(s.x), static_cast<int>(s.y)).b, 0.9f);  // the overlay's box on top
}

TEST_F(DesktopRender, VertexAlphaStripBlendsOverWhatLiesBehind) {
    box({0, 0, 9}, {0, 1, 0, 1}, false, "box 8x4x1");  // a green wall
    SceneObject& o = engine_.createObject("Strip");
    auto& r = o.add<MeshRenderer>();
    auto strip = std::make_shared<Mesh>("strip");
    // From x = -3 (alpha 0) to x = +3 (alpha 1), black, in front of the wall.
    strip->setVertices({{-3, -1, 7}, {3, -1, 7}, {3, 1, 7}, {-3, 1, 7}});
    strip->setColours({{0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}});
    strip->setTriangles({0, 2, 1, 0, 3, 2});
    r.mesh = strip;
    auto m = std::make_shared<Material>("skid", glm::vec4(1.0f));
    m->vertexAlphaBlend = true;
    m->lit = false;
    r.materials = {m};
    render();
    EXPECT_GT(at(glm::vec3(-2.9f, 0, 7)).g, 0.9f);  // clear end: the wall shows through
    EXPECT_LT(at(glm::vec3(2.9f, 0, 7)).g, 0.1f);   // opaque end: black
    EXPECT_NEAR(at(glm::vec3(0, 0, 7)).g, 0.5f, 0.12f);
    EXPECT_GT(at(glm::vec3(0, 1.5f, 7)).g, 0.9f);   // above the strip: wall alone
}

TEST_F(DesktopRender, ParticlesDrawAsSquaresFacingTheCamera) {
    SceneObject& o = engine_.createObject("Sparks");
    o.transform().setPosition({0, 0, 6});
    auto& ps = o.add<ParticleSystem>();
    ps.emitting = false;
    ps.startSpeed = 0.0f;
    ps.startSize = 1.5f;
    ps.startLifetime = 100.0f;
    ps.startColour = {1, 0, 1, 1};
    ps.emit(1);
    render();
    const glm::vec3 centre = at(glm::vec3(0, 0, 6));
    EXPECT_GT(centre.r, 0.8f);
    EXPECT_GT(centre.b, 0.8f);
    EXPECT_LT(centre.g, 0.3f);
    const glm::vec3 beside = at(glm::vec3(1.5f, 0, 6));  // its size, not more: plain sky there
    EXPECT_LT(beside.r - beside.g, 0.05f);
    EXPECT_EQ(backend_->renderer().stats().particles, 1);
}

TEST_F(DesktopRender, LightsGlowByIntensityFromMediumQualityUp) {
    SceneObject& o = engine_.createObject("Lamp");
    o.transform().setPosition({0, 0, 6});
    auto& lamp = o.add<Light>();
    lamp.intensity = 4.0f;
    lamp.colour = {1, 0.8f, 0.2f, 1};
    render();
    // The grey sky has no more red than blue; the lamp's warm halo has: count its pixels.
    const auto halo = [&] {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) n += at(x, y).r - at(x, y).b > 0.05f;
        return n;
    };
    const int bright = halo();
    EXPECT_GT(bright, 100);
    EXPECT_EQ(backend_->renderer().stats().glows, 1);

    lamp.intensity = 0.5f;
    render();
    const int dim = halo();
    EXPECT_LT(dim, bright / 2);
    EXPECT_GT(dim, 0);

    lamp.intensity = 4.0f;
    engine_.quality().setLevel(0);
    render();
    EXPECT_EQ(halo(), 0);
    EXPECT_EQ(backend_->renderer().stats().glows, 0);
}

// A brake light (bright, 1.5 m of reach) glows like a small lamp: neither its halo nor its light
// reaches a surface half a metre off, at any quality.
TEST_F(DesktopRender, ABrightLampOfShortReachGlowsSmall) {
    box({0, 0, 7.0f}, {0.2f, 0.2f, 0.25f, 1.0f});  // its face half a metre behind the lamp
    SceneObject& o = engine_.createObject("BrakeLight");
    o.transform().setPosition({0, 0, 6});
    auto& lamp = o.add<Light>();
    lamp.intensity = 8.0f;
    lamp.range = 1.5f;
    lamp.colour = {1, 0.1f, 0.05f, 1};
    for (int level : {1, 3}) {
        SCOPED_TRACE(level);
        engine_.quality().setLevel(level);
        render();
        EXPECT_GT(at(glm::vec3(0, 0, 6)).r - at(glm::vec3(0, 0, 6)).b, 0.3f) << "the lamp itself glows";
        for (const glm::vec3 off : {glm::vec3(0.45f, 0.0f, 0.0f), glm::vec3(-0.3f, 0.3f, 0.0f), glm::vec3(0, -0.45f, 0)}) {
            const glm::vec3 c = at(glm::vec3(0, 0, 6.5f) + off);
            EXPECT_LT(c.r - c.b, 0.15f) << "the surface at (" << off.x << ", " << off.y << ") stays its own colour";
        }
    }
}

TEST_F(DesktopRender, DrawDistanceGrowsWithQuality) {
    box({0, 0, 260}, {1, 0, 0, 1}, false, "box 60x60x1");
    camera_->farClip = 2000.0f;
    struct Case {
        int level;
        bool drawn;
    };
    for (const Case c : {Case{0, false}, Case{1, true}, Case{3, true}}) {
        engine_.quality().setLevel(c.level);
        render();
        // Fog thickens towards the draw distance, so a drawn far box is only tinted red.
        const glm::vec3 p = at(kWidth / 2, kHeight / 2);
        EXPECT_EQ(p.r > p.b + 0.05f, c.drawn) << "quality " << c.level;
        EXPECT_EQ(backend_->renderer().stats().culled, c.drawn ? 0 : 1) << "quality " << c.level;
    }
}

TEST_F(DesktopRender, HighQualityCastsSunShadows) {
    camera_->transform().setPosition({0, 6, -2});
    camera_->transform().setRotation(glm::angleAxis(glm::radians(50.0f), glm::vec3(1, 0, 0)));
    box({0, 0, 8}, {1, 1, 1, 1}, true, "plane 40x40");
    box({0, 1.5f, 8}, {1, 1, 1, 1}, true, "box 1x1x1");
    sun({0, 1, 0});  // straight above: the shadow lies right under the box
    const glm::vec3 under(0.9f, 0.0f, 8.0f + 0.0f);
    const glm::vec3 open(4.0f, 0.0f, 8.0f);
    // The ground just beside the box, under its shadow at noon.
    const glm::vec3 shadowSpot(0.0f, 0.0f, 7.0f + 0.55f);
    (void)under;
    engine_.quality().setLevel(1);
    render();
    const float plainRatio = at(shadowSpot).r / at(open).r;
    engine_.quality().setLevel(2);
    render();
    const float shadowRatio = at(shadowSpot).r / at(open).r;
    EXPECT_GT(plainRatio, 0.9f);
    EXPECT_LT(shadowRatio, 0.75f);
}

TEST_F(DesktopRender, WidgetImageAndTextLandWhereTheCanvasLaysThemOut) {
    SceneObject& canvas = engine_.createObject("Canvas");
    canvas.add<Canvas>();
    // A black panel in the top-left quarter of the reference layout, with white text on it.
    Widget& panel = widget(canvas, {0, 1}, {480, -270}, {960, 540});
    panel.object().add<Image>().colour = {0, 0, 0, 1};
    Widget& label = widget(panel.object(), {0.5f, 0.5f}, {0, 0}, {900, 300});
    auto& text = label.object().add<Text>();
    text.text = "HHHH";
    text.fontSize = 200;
    text.alignment = TextAlign::Centre;
    // A red image in the lower-right quarter.
    Widget& red = widget(canvas, {1, 0}, {-480, 270}, {960, 540});
    red.object().add<Image>().colour = {1, 0, 0, 1};
    render();
    const int qx = kWidth / 2, qy = kHeight / 2;
    // Panel: black, with a good share of white text pixels around its middle.
    EXPECT_LT(glm::length(at(2, 2)), 0.05f);
    const int white = brightIn(0, 0, qx, qy, 0.8f);
    EXPECT_GT(white, qx * qy / 60);
    EXPECT_LT(white, qx * qy / 2);
    // The text is centred: as much of it left of the panel's middle as right.
    const int leftHalf = brightIn(0, 0, qx / 2, qy, 0.8f);
    EXPECT_NEAR(static_cast<double>(leftHalf) / white, 0.5, 0.15);
    // The red image covers exactly its quarter.
    const auto isRed = [&](int x, int y) { return at(x, y).r > at(x, y).g + 0.5f; };
    EXPECT_TRUE(isRed(qx + qx / 2, qy + qy / 2));
    EXPECT_TRUE(isRed(qx + 2, qy + 2));
    EXPECT_FALSE(isRed(qx + qx / 2, qy - 3));
    EXPECT_FALSE(isRed(qx - 3, qy + qy / 2));
}

TEST_F(DesktopRender, RecordedGuiLabelsAndTexturesAreDrawn) {
    SceneObject& o = engine_.createObject("Hud");
    auto& probe = o.add<GuiPainterProbe>();
    probe.texture = std::make_shared<Texture>("green", 4, 4, glm::vec4(0, 1, 0, 1));
    render();
    EXPECT_GT(brightIn(10, 10, 210, 50, 0.8f), 100);   // the label's letters
    EXPECT_EQ(brightIn(10, 60, 210, 100, 0.8f), 0);    // nothing below it
    const glm::vec3 tex = at(kWidth - 30, 30);
    EXPECT_GT(tex.g, 0.95f);
    EXPECT_LT(tex.r, 0.05f);
}

TEST_F(DesktopRender, DebugShapesShowOnlyWhileTheOverlayIsOn) {
    engine_.createObject("Probe").add<DebugCross>();
    const auto green = [&] {
        int n = 0;
        for (int x = 0; x < kWidth; ++x) {
            bool hit = false;
            for (int y = kHeight / 2 - 1; y <= kHeight / 2 + 1; ++y) {
                const glm::vec3 p = at(x, y);
                hit = hit || (p.g > 0.8f && p.r < 0.3f);
            }
            n += hit;
        }
        return n;
    };
    render();
    EXPECT_EQ(green(), 0);
    engine_.system<DebugDrawSystem>()->enabled = true;  // what F3 switches
    render();
    // The line spans the middle row from x = -3 to 3 at 6 m: about half the width.
    EXPECT_GT(green(), kWidth / 3);
    EXPECT_LT(green(), kWidth * 2 / 3);
}

TEST_F(DesktopRender, ScreenshotWritesThePictureOnScreen) {
    box({0, 0, 6}, {1, 0.5f, 0, 1}, false);
    render();
    const auto path = std::filesystem::temp_directory_path() / ("rideout_shot_" + std::to_string(::getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(backend_->screenshot(engine_, path.string(), error)) << error;
    int w = 0, h = 0, n = 0;
    unsigned char* png = stbi_load(path.string().c_str(), &w, &h, &n, 4);
    ASSERT_TRUE(png);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    const glm::vec3 s = camera_->worldToScreen({0, 0, 6});
    const unsigned char* p = &png[(static_cast<std::size_t>(s.y) * w + static_cast<std::size_t>(s.x)) * 4];
    EXPECT_GT(p[0], 240);
    EXPECT_NEAR(p[1], 128, 8);
    EXPECT_LT(p[2], 15);
    stbi_image_free(png);
    std::filesystem::remove(path);

    EXPECT_FALSE(backend_->screenshot(engine_, "/no/such/folder/shot.png", error));
    EXPECT_NE(error.find("/no/such/folder/shot.png"), std::string::npos);
}

}  // namespace
}  // namespace rideout
