#pragma once
// The backend with a window: SDL2 for the window, input and GL context, the GL renderer for the
// scene, Dear ImGui for widgets and the recorded GUI, OpenAL for sound. With
// SDL_VIDEODRIVER=offscreen the same code draws into an invisible surface (screenshots, tests,
// the render benchmark).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/Backend.hpp"
#include "platform/backend/DesktopSettings.hpp"
#include "platform/backend/desktop/DesktopInput.hpp"

namespace rideout {

class GlRenderer;
class UiPainter;
class OpenAlDevice;
class Share;

class DesktopBackend : public Backend {
public:
    explicit DesktopBackend(DesktopSettings settings = {});
    ~DesktopBackend() override;

    bool open(Engine& engine, std::string& error) override;
    void close(Engine& engine) override;
    bool pumpEvents(Engine& engine) override;
    void present(Engine& engine) override;
    bool screenshot(Engine& engine, const std::string& path, std::string& error) override;
    bool resize(Engine& engine, int width, int height, std::string& error) override;
    bool hasWindow() const override { return window_ != nullptr; }
    RenderStats renderStats() const override;
    void finishDrawing() override;
    /// Why no window opened (empty while one is open).
    const std::string& windowError() const { return windowError_; }

    /// Called with false when the window loses keyboard focus and true when it gets it back.
    void setFocusHandler(std::function<void(bool)> handler) { focusHandler_ = std::move(handler); }
    bool focused() const { return focused_; }
    void toggleFullscreen();

    /// Size of the drawable in pixels.
    int width() const { return width_; }
    int height() const { return height_; }
    /// Reads the frame just drawn (before it is shown) as RGBA rows, top row first.
    bool readPixels(std::vector<unsigned char>& rgba, int& width, int& height) const;
    /// Draws the engine's current state into the back buffer without showing it.
    void drawFrame(Engine& engine);

    GlRenderer& renderer() { return *renderer_; }
    DesktopInput& input() { return input_; }

private:
    bool openWindow(Engine& engine, std::string& error);
    void handleWindowEvent(Engine& engine, const SDL_Event& event);
    void updateSize(Engine& engine);

    DesktopSettings settings_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<GlRenderer> renderer_;
    std::unique_ptr<UiPainter> ui_;
    std::unique_ptr<OpenAlDevice> audio_;
    DesktopInput input_;
    Engine* engine_ = nullptr;
    std::function<void(bool)> focusHandler_;
    bool focused_ = true;
    std::string windowError_;
    const Share* clipboardShare_ = nullptr;  ///< the share facility whose clipboard is SDL's
    bool sdlStarted_ = false;
    bool offscreen_ = false;  ///< drawing with SDL's offscreen driver
    int width_ = 0;
    int height_ = 0;
};

}  // namespace rideout
