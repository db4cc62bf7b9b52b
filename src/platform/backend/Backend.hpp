#pragma once
// What a program runs the engine on: a window with sound and devices, or nothing at all (headless).
// Only src/app chooses one; game code never knows which it runs on.
#include <string>

namespace rideout {

class Engine;

/// What the last frame drew (zero where nothing draws).
struct RenderStats {
    int batches = 0;      ///< instanced draws of opaque meshes
    int meshes = 0;       ///< mesh renderers drawn
    int culled = 0;       ///< outside the view or the draw distance
    int particles = 0;    ///< particles drawn
    int glows = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    /// Hooks the backend's input sources and systems into the engine; false with `error` if it cannot.
    virtual bool open(Engine& engine, std::string& error) = 0;
    virtual void close(Engine&) {}
    /// Reads window and device events; false once the player closed the window.
    virtual bool pumpEvents(Engine& engine) = 0;
    /// Draws the frame and plays its sound.
    virtual void present(Engine& engine) = 0;
    /// Writes the last drawn frame as a PNG; false with `error` where nothing is drawn.
    virtual bool screenshot(Engine& engine, const std::string& path, std::string& error) = 0;
    /// Makes the screen `width` × `height` pixels (the window's drawable, or headless the size
    /// the widgets lay out on); false with `error` if it cannot.
    virtual bool resize(Engine& engine, int width, int height, std::string& error) = 0;
    virtual bool hasWindow() const = 0;
    virtual RenderStats renderStats() const { return {}; }
    /// Waits until the drawing handed over so far is done (timing a frame, not its submission).
    virtual void finishDrawing() {}
};

}  // namespace rideout
