#pragma once
// Draws the UI canvases and the recorded immediate-mode GUI with Dear ImGui's draw lists, at the
// layout the widgets compute (their 1920 x 1080 reference scaled to the window), and passes
// pointer presses and touches to the widgets' hit test and clicks to the GUI's buttons.
// Text is DejaVu Sans, baked into the font atlas at the pixel sizes on screen (rebuilt when a new
// size shows up) and scaled from the nearest baked size in between.
#include <SDL.h>

#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <set>
#include <string>
#include <vector>

struct ImFont;
struct ImDrawList;

namespace rideout {

class Engine;
class GlTextureCache;
class Widget;
struct GuiCommand;

class UiPainter {
public:
    UiPainter() = default;
    ~UiPainter();
    UiPainter(const UiPainter&) = delete;
    UiPainter& operator=(const UiPainter&) = delete;

    /// `textures` is shared with the scene renderer (one GPU copy a texture).
    bool init(SDL_Window* window, SDL_GLContext context, GlTextureCache& textures, std::string& error);
    void shutdown();
    /// Mouse buttons and touches: routed to the widgets under the pointer and the GUI's buttons.
    void handleEvent(Engine& engine, const SDL_Event& event);
    void draw(Engine& engine, int width, int height);

    /// Pixel sizes baked into the atlas (regular and bold alike).
    std::set<int> bakedSizes() const;

private:
    struct Face {
        bool bold;
        int pixels;
        bool operator<(const Face& o) const { return bold != o.bold ? bold < o.bold : pixels < o.pixels; }
    };
    /// The baked step a text of `pixels` is drawn from.
    static int bakeStep(float pixels);
    void want(bool bold, float pixels);
    ImFont* font(bool bold, float pixels) const;
    void rebuildFonts();
    void collectSizes(Engine& engine);
    void drawFocus(Engine& engine, ImDrawList& list);
    void drawWidget(Engine& engine, Widget& widget, ImDrawList& list);
    void drawCommand(const GuiCommand& command, ImDrawList& list);
    /// "Copied to clipboard" after a share, while it lasts.
    void drawShareNotice(Engine& engine, ImDrawList& list, int width, int height);
    glm::vec2 pointerPixels(int windowX, int windowY) const;

    SDL_Window* window_ = nullptr;
    GlTextureCache* textures_ = nullptr;
    bool started_ = false;
    std::map<Face, ImFont*> fonts_;
    std::set<Face> wanted_;
    std::uint64_t frame_ = 0;
};

}  // namespace rideout
