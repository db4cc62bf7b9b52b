/*
 * Paints the widgets and the recorded GUI commands as Dear ImGui draw-list geometry, straight onto
 * the default framebuffer. A frame first gathers the text sizes it is about to show, bakes the
 * missing ones into the font atlas, and then adds shapes back to front: widgets, the focus frame,
 * GUI commands, the share notice. Text is laid out upright in a flat pixel space and its vertices
 * are then moved to where the widget or GUI matrix puts them, so rotation and stretching need no
 * special text code. The font map, the set of wanted faces and the frame counter carry over
 * between frames. Calls that reach ImGui need a successful init() first, and the GL context must
 * be current for init(), draw() and shutdown().
 */
#include <epoxy/gl.h>

#include "platform/backend/desktop/UiPainter.hpp"

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/backend/desktop/GlTextureCache.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/gui/GuiSystem.hpp"
#include "platform/os/OutsideWorld.hpp"
#include "platform/os/Share.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Slider.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Toggle.hpp"
#include "platform/ui/Widget.hpp"
#include "platform/ui/WidgetSystem.hpp"

namespace rideout {
namespace {

// Read from disk at each atlas rebuild; a face that cannot be loaded is replaced by ImGui's
// built-in font at the same size.
constexpr const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Larger texts scale up from this; a bigger bake would make the atlas huge.
constexpr int kLargestBake = 128;
// Both limits equal the ends of the step table in bakeStep(), so clamping to them lands on a real
// step.
constexpr int kSmallestBake = 8;

// Basic Latin and Latin-1: the game's texts ("km/h", "°", accented names).
const ImWchar kGlyphs[] = {0x0020, 0x00FF, 0};

// `alpha` scales the opacity and leaves the colour channels alone. Channels are clamped before
// packing because IM_COL32 shifts them into place unmasked, and a value above 255 would spill into
// its neighbour. Rounding is to nearest: 0.5 becomes 128.
ImU32 colourOf(const glm::vec4& c, float alpha = 1.0f) {
    const auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return IM_COL32(byte(c.r), byte(c.g), byte(c.b), byte(c.a * alpha));
}

ImVec2 im(const glm::vec2& p) { return ImVec2(p.x, p.y); }

// Splits text into rows for drawWidget(), which aligns rows one by one. The result has at least
// one row.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    // getline() yields nothing for the empty row after a final newline, so it is added back: "a\n"
    // gives "a" and "", which keeps the block two rows high when it is centred.
    if (out.empty() || (!text.empty() && text.back() == '\n')) out.emplace_back();
    return out;
}

/// Runs `body`, then carries every vertex it added through `map`.
template <typename Body, typename Map>
void transformed(ImDrawList& list, Body body, Map map) {
    // Remembers an index and not a pointer, since the buffer may be reallocated while `body` adds
    // to it. Colours and texture coordinates stay as they are; only positions move.
    const int first = list.VtxBuffer.Size;
    body();
    for (int i = first; i < list.VtxBuffer.Size; ++i) {
        ImVec2& p = list.VtxBuffer[i].pos;
        const glm::vec2 q = map(glm::vec2(p.x, p.y));
        p = ImVec2(q.x, q.y);
    }
}

/// How a widget's own rectangle lands on screen, and a pixel-sized layout space laid over it
/// (x right, y down, 1 unit a screen pixel at the widget's scale) for text and bars.
struct WidgetSpace {
    Rect rect;           ///< own rectangle, canvas units (y up)
    glm::mat3 toCanvas;  ///< own space to canvas units
    // May be null; canvas units are then taken as screen pixels.
    const Canvas* canvas;
    // Screen pixels that one own-space unit covers along each axis, without sign or rotation.
    glm::vec2 pixelsPerUnit;

    static WidgetSpace of(const Widget& w) {
        WidgetSpace s{w.rect(), w.toCanvas(), w.canvas(), glm::vec2(1.0f)};
        const float scale = s.canvas ? s.canvas->scaleFactor() : 1.0f;
        // The first two matrix columns are the images of the unit axes, so their lengths give the
        // scale whatever the rotation. A widget scaled by 2 on a canvas with scale factor 0.5 ends
        // up at 1 pixel per unit.
        s.pixelsPerUnit = glm::vec2(glm::length(glm::vec2(s.toCanvas[0])), glm::length(glm::vec2(s.toCanvas[1]))) * scale;
        return s;
    }
    // A 200 x 50 widget at 0.5 pixels per unit gives a layout space of 100 x 25.
    glm::vec2 layoutSize() const { return glm::vec2(rect.width, rect.height) * pixelsPerUnit; }
    /// Own-space point (canvas units, y up) to screen pixels.
    glm::vec2 screen(const glm::vec2& local) const {
        // The 1 in the third component makes the matrix's translation count.
        const glm::vec2 c = glm::vec2(toCanvas * glm::vec3(local, 1.0f));
        return canvas ? canvas->canvasToScreen(c) : c;
    }
    /// Layout-space point (pixels from the top-left, y down) to screen pixels.
    glm::vec2 fromLayout(const glm::vec2& p) const {
        // Keeps the divisions below finite for a collapsed axis. With a rectangle at (-100, -25)
        // sized 200 x 50 and 0.5 pixels per unit, layout (0, 0) maps to own (-100, 25), the
        // top-left, and layout (100, 25) to (100, -25), the bottom-right.
        const glm::vec2 ppu = glm::max(pixelsPerUnit, glm::vec2(1e-6f));
        return screen({rect.x + p.x / ppu.x, rect.y + rect.height - p.y / ppu.y});
    }
    // True when either axis has shrunk to practically nothing. Callers skip such widgets, whose
    // text would have no usable size.
    bool degenerate() const { return pixelsPerUnit.x < 1e-4f || pixelsPerUnit.y < 1e-4f; }
};

}  // namespace

// Harmless after an explicit shutdown(), which returns early once `started_` is false. If it has
// work left to do, the GL context and window must still exist.
UiPainter::~UiPainter() { shutdown(); }

// On failure the steps already taken are undone in reverse, `error` is filled in, and `started_`
// stays false so shutdown() has nothing to release. The window and texture cache are kept as plain
// pointers and must outlive the painter's use of them.
bool UiPainter::init(SDL_Window* window, SDL_GLContext context, GlTextureCache& textures, std::string& error) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Null names stop ImGui from saving its settings file and from using a default log file in the
    // working directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    if (!ImGui_ImplSDL2_InitForOpenGL(window, context)) {
        error = "Dear ImGui could not attach to the SDL window";
        ImGui::DestroyContext();
        return false;
    }
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
        error = "Dear ImGui could not set up its OpenGL renderer";
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        return false;
    }
    window_ = window;
    textures_ = &textures;
    started_ = true;
    // Bakes a few regular sizes up front, so font() has something to fall back on from the start.
    // 48 lies midway between the steps 46 and 50 and is baked as 46. Bold faces are added when a
    // text asks for them.
    for (int px : {14, 18, 24, 32, 48}) want(false, static_cast<float>(px));
    rebuildFonts();
    return true;
}

void UiPainter::shutdown() {
    if (!started_) return;
    // Both backends keep their state in the ImGui context, so they go before it. The atlas dies
    // with the context, which leaves the pointers in `fonts_` dangling until they are cleared.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    fonts_.clear();
    wanted_.clear();
    started_ = false;
}

// ---- fonts -----------------------------------------------------------------------------------

int UiPainter::bakeStep(float pixels) {
    // Steps about 9% apart: a text scaled between two steps is drawn from the nearer one.
    static const int steps[] = {8,  9,  10, 11, 12, 13, 14, 15, 16, 18, 20, 22, 24, 26, 28,
                                30, 32, 35, 38, 42, 46, 50, 55, 60, 66, 72, 80, 88, 96, 106, 116, 128};
    // Out-of-range sizes use the end steps: 3 is drawn from 8 and 300 from 128, scaled by ImGui
    // when the text is added.
    const float p = std::clamp(pixels, static_cast<float>(kSmallestBake), static_cast<float>(kLargestBake));
    int best = steps[0];
    // The comparison is strict and the steps ascend, so a tie keeps the smaller step.
    for (int s : steps)
        if (std::fabs(static_cast<float>(s) - p) < std::fabs(static_cast<float>(best) - p)) best = s;
    return best;
}

void UiPainter::want(bool bold, float pixels) {
    const Face face{bold, bakeStep(pixels)};
    if (!fonts_.count(face)) wanted_.insert(face);
}

// The returned pointer belongs to the atlas and is good until the next rebuildFonts(), so it must
// not be kept across frames.
ImFont* UiPainter::font(bool bold, float pixels) const {
    auto it = fonts_.find(Face{bold, bakeStep(pixels)});
    if (it != fonts_.end()) return it->second;
    // Not baked yet (it will be next frame): the nearest one there is.
    ImFont* best = nullptr;
    float gap = 1e9f;
    for (const auto& [face, f] : fonts_) {
        // The penalty makes weight count before size. Baked sizes span 8 to 128, so two faces
        // differ in distance by at most 120, less than 1000: for bold 20, a baked bold 50 (gap 30)
        // beats a regular 20 (gap 1000).
        const float g = std::fabs(static_cast<float>(face.pixels) - pixels) + (face.bold == bold ? 0.0f : 1000.0f);
        if (g < gap) {
            gap = g;
            best = f;
        }
    }
    // With no faces baked at all, ImGui's current font is used.
    return best ? best : ImGui::GetFont();
}

// A size baked in both weights appears once.
std::set<int> UiPainter::bakedSizes() const {
    std::set<int> out;
    for (const auto& [face, f] : fonts_) out.insert(face.pixels);
    return out;
}

// Clearing the atlas drops its fonts, so the faces baked so far are added again together with the
// new ones. Faces are kept until shutdown, which the table bounds at 32 steps in two weights. This
// must run outside an ImGui frame, because the atlas is locked between NewFrame() and Render().
void UiPainter::rebuildFonts() {
    if (wanted_.empty()) return;
    std::set<Face> faces;
    for (const auto& [face, f] : fonts_) faces.insert(face);
    faces.insert(wanted_.begin(), wanted_.end());
    wanted_.clear();

    ImGuiIO& io = ImGui::GetIO();
    // The texture and the ImFont pointers both describe the old atlas, so they are dropped
    // together with its contents.
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    io.Fonts->Clear();
    fonts_.clear();
    ImFontConfig config;
    // Extra horizontal samples and unsnapped advances keep letter spacing even when text is scaled
    // or lands between pixels. One vertical sample keeps the atlas smaller.
    config.OversampleH = 2;
    config.OversampleV = 1;
    config.PixelSnapH = false;
    for (const Face& face : faces) {
        ImFont* f = io.Fonts->AddFontFromFileTTF(face.bold ? kBoldFont : kRegularFont, static_cast<float>(face.pixels),
                                                 &config, kGlyphs);
        // The substitute is stored under the requested face, so want() counts it as baked and does
        // not ask again. The file is tried again, with another warning if it still fails, when a
        // later new size forces a rebuild.
        if (!f) {
            Log::warning(std::string("could not read the UI font ") + (face.bold ? kBoldFont : kRegularFont) +
                         " (install fonts-dejavu-core); using the built-in font");
            ImFontConfig fallback;
            fallback.SizePixels = static_cast<float>(face.pixels);
            f = io.Fonts->AddFontDefault(&fallback);
        }
        fonts_[face] = f;
    }
    // Rasterises the glyphs and uploads the atlas, so it comes after the last face has been added.
    ImGui_ImplOpenGL3_CreateFontsTexture();
}

// Has to compute sizes just as the drawing methods do; a text missed here is still drawn, but from
// the nearest face already baked. Opacity is not checked, so a faded-out text has its size ready
// before it appears.
void UiPainter::collectSizes(Engine& engine) {
    for (Widget* w : WidgetSystem::drawList(engine)) {
        const Text* text = w->object().get<Text>();
        if (!text || !text->isLive() || text->text.empty()) continue;
        const WidgetSpace space = WidgetSpace::of(*w);
        if (space.degenerate()) continue;
        // The vertical scale alone sets the size: font size 24 at 1.5 pixels per unit is 36
        // pixels, baked as 35. Horizontal stretch comes later, when the vertices are moved.
        want(text->bold, static_cast<float>(text->fontSize) * space.pixelsPerUnit.y);
    }
    // GUI text uses the regular face at the command's own size; drawCommand() applies the matrix
    // to the finished vertices.
    if (const GuiSystem* gui = engine.system<GuiSystem>())
        for (const GuiCommand& c : gui->commands())
            if (!c.text.empty()) want(false, static_cast<float>(c.fontSize));
    // The same formula as in drawShareNotice(): 32 pixels at 1080 lines, about 21.3 at 720 (baked
    // as 22), and 14 as the floor for small windows.
    if (const OutsideWorld* world = OutsideWorld::of(engine); world && world->share && world->share->noticeVisible())
        want(false, std::max(14.0f, 32.0f * static_cast<float>(engine.screen().height) / 1080.0f));
}

// ---- pointer ---------------------------------------------------------------------------------

glm::vec2 UiPainter::pointerPixels(int windowX, int windowY) const {
    int w = 1, h = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    // SDL reports the mouse in window coordinates, which differ from drawable pixels on
    // high-density displays: in a 1280-wide window with a 2560-wide drawable, x 100 becomes 200.
    // The lower bound of 1 avoids dividing by zero.
    return {static_cast<float>(windowX) * dw / std::max(w, 1), static_cast<float>(windowY) * dh / std::max(h, 1)};
}

void UiPainter::handleEvent(Engine& engine, const SDL_Event& event) {
    // ImGui's backend sees the event before the early returns below, so it is kept informed even
    // without a GuiSystem.
    ImGui_ImplSDL2_ProcessEvent(&event);
    // The pointer goes to the immediate-mode GUI first, which is drawn over the widgets.
    GuiSystem* gui = engine.system<GuiSystem>();
    if (!gui) return;
    int dw = 1, dh = 1;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION: {
            // Touches also arrive as SDL's made-up mouse; they are handled as touches below.
            const bool fromTouch = event.type == SDL_MOUSEMOTION ? event.motion.which == SDL_TOUCH_MOUSEID
                                                                 : event.button.which == SDL_TOUCH_MOUSEID;
            // Without this a touch would count twice, once as mouse pointer 0 and once as a
            // finger.
            if (fromTouch) return;
            if (event.type == SDL_MOUSEMOTION) {
                // Movement is reported only while the left button is down, so the GUI receives
                // drags and not hovering.
                if (event.motion.state & SDL_BUTTON_LMASK)
                    gui->pointerMove(engine, 0, pointerPixels(event.motion.x, event.motion.y));
                return;
            }
            if (event.button.button != SDL_BUTTON_LEFT) return;
            const glm::vec2 p = pointerPixels(event.button.x, event.button.y);
            if (event.type == SDL_MOUSEBUTTONDOWN) gui->pointerDown(engine, 0, p);
            else gui->pointerUp(engine, 0, p);
            return;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            // The mouse is pointer 0, so fingers start at 1 and a finger id of 0 cannot be
            // mistaken for it.
            const int pointer = 1 + static_cast<int>(event.tfinger.fingerId & 0xffff);
            // SDL gives finger positions as fractions of the window, so they are multiplied by the
            // drawable size and need no pointerPixels().
            const glm::vec2 p(event.tfinger.x * static_cast<float>(dw), event.tfinger.y * static_cast<float>(dh));
            if (event.type == SDL_FINGERDOWN) gui->pointerDown(engine, pointer, p);
            else if (event.type == SDL_FINGERMOTION) gui->pointerMove(engine, pointer, p);
            else gui->pointerUp(engine, pointer, p);
            return;
        }
        default: return;
    }
}

// ---- drawing ---------------------------------------------------------------------------------

void UiPainter::drawWidget(Engine&, Widget& w, ImDrawList& list) {
    // Multiplied into every colour below, so the parts of a widget fade together.
    const float alpha = w.effectiveAlpha();
    if (alpha <= 0.0f) return;
    const WidgetSpace space = WidgetSpace::of(w);
    if (space.degenerate()) return;
    // One object may carry several components. They are painted in the order face, slider, toggle,
    // text, which puts the label on top.
    const auto corners = w.screenCorners();  // lower-left, upper-left, upper-right, lower-right
    const SceneObject& o = w.object();
    const Image* image = o.get<Image>();
    const Button* button = o.get<Button>();
    const Toggle* toggle = o.get<Toggle>();
    const Slider* slider = o.get<Slider>();
    const Text* text = o.get<Text>();

    // A held button darkens and one that cannot be used fades, the usual tint of pressable images.
    // Held, a half-clear face also fills in most of the way, or a dark disc over the street (the
    // ride's controls) would look the same held or not.
    glm::vec4 tint(1.0f);
    bool held = false;
    if (button && button->isLive()) {
        if (!button->interactable) tint = glm::vec4(0.78f, 0.78f, 0.78f, 0.5f);
        else if (button->held()) tint = glm::vec4(0.78f, 0.78f, 0.78f, 1.0f), held = true;
    }

    if (image && image->isLive()) {
        glm::vec4 face = image->colour * tint;
        // Closes 60% of the gap to opaque: an alpha of 0.4 becomes 0.76, and 1 stays 1.
        if (held) face.a += (1.0f - face.a) * 0.6f;
        const ImU32 colour = colourOf(face, alpha);
        if (image->texture) {
            // The OpenGL backend expects the GL texture name itself in ImTextureID; widening it to
            // pointer size first makes the cast well formed.
            const auto id = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(textures_->get(image->texture, frame_)));
            const Rect& uv = image->uv;
            // Corners are passed starting from the upper-left, going clockwise, to pair with
            // texture coordinates whose (x, y) is the picture's top-left.
            list.AddImageQuad(id, im(corners[1]), im(corners[2]), im(corners[3]), im(corners[0]), ImVec2(uv.x, uv.y),
                              ImVec2(uv.x + uv.width, uv.y), ImVec2(uv.x + uv.width, uv.y + uv.height),
                              ImVec2(uv.x, uv.y + uv.height), colour);
        } else {
            list.AddQuadFilled(im(corners[1]), im(corners[2]), im(corners[3]), im(corners[0]), colour);
        }
    } else if (button && button->isLive()) {
        // A button without a live image gets a dark plate, so it can still be seen and shows the
        // same tint.
        list.AddQuadFilled(im(corners[1]), im(corners[2]), im(corners[3]), im(corners[0]),
                           colourOf(glm::vec4(0.18f, 0.2f, 0.24f, 0.85f) * tint, alpha));
    }

    if (slider && slider->isLive()) {
        // The filled share of the bar, from its minimum end.
        const float f = std::clamp(slider->fraction(), 0.0f, 1.0f);
        const Rect r = space.rect;
        // The four points go through the widget's transform, so the bar follows its rotation. At a
        // width of 200 and a fraction of 0.25 the fill ends 50 units from the left edge.
        const glm::vec2 a = space.screen({r.x, r.y}), b = space.screen({r.x, r.y + r.height});
        const glm::vec2 c = space.screen({r.x + r.width * f, r.y + r.height}), d = space.screen({r.x + r.width * f, r.y});
        // The dark track is for bare sliders; an object with an Image component gets just the
        // fill.
        if (!image) list.AddQuadFilled(im(corners[1]), im(corners[2]), im(corners[3]), im(corners[0]), colourOf({0, 0, 0, 0.45f}, alpha));
        if (f > 0.0f) list.AddQuadFilled(im(b), im(c), im(d), im(a), colourOf({0.95f, 0.75f, 0.2f, 0.9f}, alpha));
    }

    if (toggle && toggle->isLive()) {
        // A box at the left end, filled while on.
        const Rect r = space.rect;
        // The box is a square on the shorter side: in a 300 x 40 toggle it is 40 wide with an
        // inset of 8, leaving a 24-unit mark.
        const float side = std::min(r.height, r.width);
        const float inset = side * 0.2f;
        // Own space has y up, so y1 is the top edge and comes first to keep the upper-left start.
        const auto quad = [&](float x0, float y0, float x1, float y1, ImU32 colour) {
            list.AddQuadFilled(im(space.screen({x0, y1})), im(space.screen({x1, y1})), im(space.screen({x1, y0})),
                               im(space.screen({x0, y0})), colour);
        };
        // Centres the box when the widget is taller than wide; otherwise the offset is zero.
        const float y0 = r.y + (r.height - side) * 0.5f;
        quad(r.x, y0, r.x + side, y0 + side, colourOf({0.1f, 0.1f, 0.12f, 0.8f}, alpha));
        if (toggle->isOn)
            quad(r.x + inset, y0 + inset, r.x + side - inset, y0 + side - inset, colourOf({0.3f, 0.85f, 0.4f, 1.0f}, alpha));
    }

    if (text && text->isLive() && !text->text.empty()) {
        // Must match the size collectSizes() asked for, or font() settles for a neighbouring face.
        const float pixels = static_cast<float>(text->fontSize) * space.pixelsPerUnit.y;
        ImFont* f = font(text->bold, pixels);
        const glm::vec2 box = space.layoutSize();
        const glm::vec2 align = text->alignmentFractions();
        const auto rows = lines(text->text);
        const float lineHeight = pixels;
        const float blockHeight = lineHeight * static_cast<float>(rows.size());
        const ImU32 colour = colourOf(text->colour, alpha);
        transformed(
            list,
            [&] {
                // Alignment is a share of the free space: a 40-pixel block in a 100-pixel box at
                // 0.5 starts at 30. Text larger than its box gives negative free space and spills
                // over, evenly on both sides when centred. Rows are not wrapped.
                float y = (box.y - blockHeight) * align.y;
                for (const std::string& row : rows) {
                    const ImVec2 size = f->CalcTextSizeA(pixels, 1e9f, 0.0f, row.c_str());
                    const float x = (box.x - size.x) * align.x;
                    list.AddText(f, pixels, ImVec2(x, y), colour, row.c_str());
                    y += lineHeight;
                }
            },
            [&](const glm::vec2& p) { return space.fromLayout(p); });
    }
}

// The rectangle is in GUI space, y down, and the matrix takes it to screen pixels. The clip
// rectangle is used as given, without the matrix.
void UiPainter::drawCommand(const GuiCommand& c, ImDrawList& list) {
    const glm::mat3& m = c.matrix;
    const auto at = [&](float x, float y) { return glm::vec2(m * glm::vec3(x, y, 1.0f)); };
    const Rect& r = c.rect;
    const glm::vec2 tl = at(r.x, r.y), tr = at(r.x + r.width, r.y), br = at(r.x + r.width, r.y + r.height),
                    bl = at(r.x, r.y + r.height);
    // Intersects with the clip already in force and must be matched by the pop at the end, or
    // later commands would be cut too.
    list.PushClipRect(ImVec2(c.clip.x, c.clip.y), ImVec2(c.clip.x + c.clip.width, c.clip.y + c.clip.height), true);
    if (c.texture) {
        const auto id = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(textures_->get(c.texture, frame_)));
        list.AddImageQuad(id, im(tl), im(tr), im(br), im(bl), ImVec2(0, 0), ImVec2(1, 0), ImVec2(1, 1), ImVec2(0, 1),
                          colourOf(c.colour));
    }
    // The plate takes only its opacity from the command's colour; the label below uses the full
    // colour.
    if (c.kind == GuiCommand::Kind::Button)
        list.AddQuadFilled(im(tl), im(tr), im(br), im(bl),
                           colourOf(glm::vec4(0.25f, 0.25f, 0.25f, 0.85f) * glm::vec4(1, 1, 1, c.colour.a)));
    if (!c.text.empty()) {
        const float pixels = static_cast<float>(c.fontSize);
        ImFont* f = font(false, pixels);
        const bool centred = c.kind == GuiCommand::Kind::Button;
        transformed(
            list,
            [&] {
                // Button labels stay unwrapped and are centred by their measured size: 80 pixels
                // of text in a 200-wide button starts 60 in. Other text starts at the top-left and
                // wraps at the rectangle's width; a width of 0 turns wrapping off.
                const ImVec2 size = f->CalcTextSizeA(pixels, 1e9f, centred ? 0.0f : r.width, c.text.c_str());
                ImVec2 pos(r.x, r.y);
                if (centred) pos = ImVec2(r.x + (r.width - size.x) * 0.5f, r.y + (r.height - size.y) * 0.5f);
                list.AddText(f, pixels, pos, colourOf(c.colour), c.text.c_str(), nullptr, centred ? 0.0f : r.width);
            },
            [&](const glm::vec2& p) { return at(p.x, p.y); });
    }
    list.PopClipRect();
}

void UiPainter::drawShareNotice(Engine& engine, ImDrawList& list, int width, int height) {
    const OutsideWorld* world = OutsideWorld::of(engine);
    if (!world || !world->share || !world->share->noticeVisible()) return;
    const std::string& text = world->share->noticeText();
    // Bottom centre, sized like the HUD: 32 reference pixels tall at 1080 lines.
    const float pixels = std::max(14.0f, 32.0f * static_cast<float>(height) / 1080.0f);
    ImFont* f = font(false, pixels);
    const ImVec2 size = f->CalcTextSizeA(pixels, 1e9f, 0.0f, text.c_str());
    // Padding follows the text size: at 32 pixels it is 19.2 at the sides, about 11.5 above and
    // below, with corners rounded by 9.6.
    const float pad = pixels * 0.6f;
    const ImVec2 centre(static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.85f);
    list.AddRectFilled(ImVec2(centre.x - size.x * 0.5f - pad, centre.y - size.y * 0.5f - pad * 0.6f),
                       ImVec2(centre.x + size.x * 0.5f + pad, centre.y + size.y * 0.5f + pad * 0.6f),
                       IM_COL32(20, 22, 26, 210), pad * 0.5f);
    list.AddText(f, pixels, ImVec2(centre.x - size.x * 0.5f, centre.y - size.y * 0.5f), IM_COL32(255, 255, 255, 255),
                 text.c_str());
}

void UiPainter::drawFocus(Engine& engine, ImDrawList& list) {
    // The control the keys work: a light frame a little outside it, over everything (the focus
    // always lies in the scope drawn on top).
    const WidgetSystem* widgets = engine.system<WidgetSystem>();
    SceneObject* focused = widgets ? widgets->focused() : nullptr;
    const Widget* w = focused ? focused->get<Widget>() : nullptr;
    if (!w) return;
    const auto corners = w->screenCorners();
    glm::vec2 centre(0.0f);
    // The mean of the four corners is the centre, also for a rotated widget.
    for (const glm::vec2& c : corners) centre += c * 0.25f;
    ImVec2 ring[4];
    for (int i = 0; i < 4; ++i) {
        const glm::vec2 out = corners[static_cast<std::size_t>(i)] - centre;
        const float length = glm::length(out);
        // Moves each corner 7 pixels away from the centre along its diagonal. A corner lying on
        // the centre, as in a widget of zero size, stays put, which avoids dividing by zero.
        ring[i] = im(corners[static_cast<std::size_t>(i)] + (length > 0.0f ? out / length * 7.0f : glm::vec2(0.0f)));
    }
    const float alpha = w->effectiveAlpha();
    list.AddPolyline(ring, 4, colourOf({1.0f, 1.0f, 1.0f, 0.95f}, alpha), ImDrawFlags_Closed, 5.0f);
}

void UiPainter::draw(Engine& engine, int width, int height) {
    // Advanced before any drawing, so texture lookups within a frame pass the same number.
    ++frame_;
    // Sizes are gathered and baked before NewFrame(), while the atlas may still change; the fonts
    // looked up during drawing then stay valid until Render().
    collectSizes(engine);
    rebuildFonts();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // Everything is laid out in drawable pixels, whatever the desktop's scaling.
    ImGuiIO& io = ImGui::GetIO();
    // Set after the SDL backend's NewFrame, which writes the window's own size and scale here, and
    // before ImGui::NewFrame(), which reads them.
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    ImGui::NewFrame();
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    // The list runs back to front: what is added later covers what came before, so GUI commands
    // land over the widgets and the notice over everything.
    for (Widget* w : WidgetSystem::drawList(engine)) drawWidget(engine, *w, list);
    drawFocus(engine, list);
    if (const GuiSystem* gui = engine.system<GuiSystem>())
        for (const GuiCommand& c : gui->commands()) drawCommand(c, list);
    drawShareNotice(engine, list, width, height);
    ImGui::Render();
    // Draws to the window whatever framebuffer was bound before. Nothing is cleared, so the UI
    // blends over the picture already there; the binding and the viewport are left changed.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace rideout
