#pragma once
// Draws the UI canvas and the recorded immediate-mode GUI with Dear ImGui, scaled from the
// 1920x1080 reference layout to the window; passes pointer presses to the canvas's hit test.
#include <SDL.h>

#include <string>

namespace rideout {

class Engine;

class UiPainter {
public:
    UiPainter() = default;
    ~UiPainter();
    UiPainter(const UiPainter&) = delete;
    UiPainter& operator=(const UiPainter&) = delete;

    bool init(SDL_Window* window, SDL_GLContext context, std::string& error);
    void shutdown();
    /// Mouse and touch presses: routed to the widgets under the pointer.
    void handleEvent(Engine& engine, const SDL_Event& event);
    void draw(Engine& engine, int width, int height);

private:
    SDL_Window* window_ = nullptr;
    bool started_ = false;
};

}  // namespace rideout
