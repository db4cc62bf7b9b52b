#include <epoxy/gl.h>

#include "platform/backend/desktop/DesktopBackend.hpp"

#include <SDL.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <cstring>

#if RIDEOUT_SANITIZE
#include <dlfcn.h>
#include <link.h>
#endif

#include "platform/audio/AudioSystem.hpp"
#include "platform/backend/desktop/GlRenderer.hpp"
#include "platform/backend/desktop/OpenAlDevice.hpp"
#include "platform/backend/desktop/UiPainter.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/debug/DebugDrawSystem.hpp"
#include "platform/os/OutsideWorld.hpp"
#include "platform/os/Share.hpp"

namespace rideout {

namespace {

#if RIDEOUT_SANITIZE
// Under the leak checker the GL libraries SDL loaded stay mapped until the process ends. The driver
// keeps some memory for the life of the process, held from its own data; once SDL unloads it with
// the video subsystem, that memory looks leaked and its stack names no library. Kept loaded, it is
// still held at exit, and a real leak through GL still names the library it came from.
void keepGlLibrariesLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* slash = std::strrchr(info->dlpi_name, '/');
            const char* file = slash ? slash + 1 : info->dlpi_name;
            const bool gl = std::strstr(file, "_dri.so") || std::strncmp(file, "libGL", 5) == 0 ||
                            std::strncmp(file, "libEGL", 6) == 0 || std::strncmp(file, "libglapi", 8) == 0;
            if (gl) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#endif

}  // namespace

DesktopBackend::DesktopBackend(DesktopSettings settings) : settings_(std::move(settings)) {}

DesktopBackend::~DesktopBackend() {
    if (engine_) close(*engine_);
}

bool DesktopBackend::open(Engine& engine, std::string& error) {
    if (openWindow(engine, error)) return true;
    if (!settings_.headlessFallback) return false;
    windowError_ = error;
    Log::warning("no window (" + error + "); running headless. SDL_VIDEODRIVER=offscreen draws without a display");
    error.clear();
    return true;
}

bool DesktopBackend::openWindow(Engine& engine, std::string& error) {
    windowError_.clear();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        error = std::string("could not start SDL video: ") + SDL_GetError();
        return false;
    }
    sdlStarted_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool offscreen = driver && std::strcmp(driver, "offscreen") == 0;
    offscreen_ = offscreen;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (offscreen && !(asked && std::strcmp(asked, "offscreen") == 0))
        Log::warning("no display found: drawing offscreen, so nothing is shown (screenshots still work)");

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(settings_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               settings_.width, settings_.height, flags);
    if (!window_) {
        error = std::string("could not open a window: ") + SDL_GetError();
        close(engine);
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = std::string("could not make an OpenGL 3.3 context: ") + SDL_GetError();
        close(engine);
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
#if RIDEOUT_SANITIZE
    keepGlLibrariesLoaded();
#endif
    SDL_GL_SetSwapInterval(settings_.vsync && !offscreen ? 1 : 0);

    renderer_ = std::make_unique<GlRenderer>();
    if (!renderer_->init(error)) {
        close(engine);
        return false;
    }
    ui_ = std::make_unique<UiPainter>();
    if (!ui_->init(window_, context_, renderer_->textures(), error)) {
        close(engine);
        return false;
    }
    if (settings_.sound) {
        audio_ = std::make_unique<OpenAlDevice>();
        audio_->open();  // warns once and stays silent when there is no device
    }
    input_.openControllers();
    engine.input().addSource(&input_);
    engine_ = &engine;
    updateSize(engine);
    engine.screen().drawn = true;
    Log::info(std::string("window open: ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", " +
              std::to_string(width_) + "x" + std::to_string(height_) + (offscreen ? " (offscreen)" : ""));
    return true;
}

void DesktopBackend::close(Engine& engine) {
    engine.screen().drawn = false;
    if (engine_) engine.input().removeSource(&input_);
    engine_ = nullptr;
    audio_.reset();
    if (ui_) ui_->shutdown();
    ui_.reset();
    renderer_.reset();
    input_.closeControllers();
    if (context_) SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
    sdlStarted_ = false;
}

void DesktopBackend::updateSize(Engine& engine) {
    SDL_GL_GetDrawableSize(window_, &width_, &height_);
    engine.screen().width = width_;
    engine.screen().height = height_;
}

bool DesktopBackend::pumpEvents(Engine& engine) {
    if (!window_) return true;
    bool open = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            open = false;
            continue;
        }
        if (event.type == SDL_WINDOWEVENT) {
            handleWindowEvent(engine, event);
            continue;
        }
        if (event.type == SDL_KEYDOWN && !event.key.repeat) {
            if (event.key.keysym.sym == SDLK_F11) toggleFullscreen();
            if (event.key.keysym.sym == SDLK_F3)
                if (DebugDrawSystem* debug = engine.system<DebugDrawSystem>()) debug->enabled = !debug->enabled;
        }
        ui_->handleEvent(engine, event);
        input_.handleEvent(event);
    }
    return open;
}

void DesktopBackend::handleWindowEvent(Engine& engine, const SDL_Event& event) {
    switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED: updateSize(engine); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focused_ = false;
            // Keys released while the window was away would otherwise stay held; the game hears
            // of it through the input (the ride pauses).
            input_.loseFocus();
            if (focusHandler_) focusHandler_(false);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            focused_ = true;
            if (focusHandler_) focusHandler_(true);
            break;
        default: break;
    }
}

void DesktopBackend::toggleFullscreen() {
    if (!window_) return;
    const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (engine_) updateSize(*engine_);
}

bool DesktopBackend::resize(Engine& engine, int width, int height, std::string& error) {
    if (!window_) {
        error = "no window to resize";
        return false;
    }
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) SDL_SetWindowFullscreen(window_, 0);
    if (!offscreen_) {
        SDL_SetWindowSize(window_, width, height);
        updateSize(engine);
        return true;
    }
    // The offscreen driver's drawing surface keeps the size the window was made with, so a new
    // window of the new size takes over the GL context (and with it every texture and mesh).
    SDL_Window* fresh = SDL_CreateWindow(settings_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                         height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!fresh || SDL_GL_MakeCurrent(fresh, context_) != 0) {
        error = std::string("could not make a ") + std::to_string(width) + "x" + std::to_string(height) +
                " window: " + SDL_GetError();
        if (fresh) SDL_DestroyWindow(fresh);
        SDL_GL_MakeCurrent(window_, context_);
        return false;
    }
    ui_->shutdown();
    SDL_DestroyWindow(window_);
    window_ = fresh;
    if (!ui_->init(window_, context_, renderer_->textures(), error)) {
        // Without its widget painter the window cannot draw a frame: the run goes on windowless.
        error += "; the window is closed";
        close(engine);
        windowError_ = error;
        return false;
    }
    updateSize(engine);
    return true;
}

void DesktopBackend::drawFrame(Engine& engine) {
    if (!window_) return;
    const DebugDrawSystem* debug = engine.system<DebugDrawSystem>();
    renderer_->setDebugShapes(debug && debug->enabled ? &debug->frameShapes() : nullptr);
    renderer_->draw(engine, width_, height_);
    ui_->draw(engine, width_, height_);
}

void DesktopBackend::present(Engine& engine) {
    if (!window_) return;
    // Sharing puts the text on the system clipboard, once the program has a share facility.
    if (OutsideWorld* world = OutsideWorld::of(engine); world && world->share && world->share != clipboardShare_) {
        world->share->setClipboardSetter([](const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; });
        clipboardShare_ = world->share;
    }
    drawFrame(engine);
    SDL_GL_SwapWindow(window_);
    // The offscreen driver's swap hands nothing on: without a flush the software rasteriser keeps
    // every frame's commands queued, and memory grows without end (2 GB in 40 s of the demo).
    glFlush();
    if (audio_) {
        if (const AudioSystem* sound = AudioSystem::of(engine)) audio_->update(sound->mixer());
    }
}

bool DesktopBackend::readPixels(std::vector<unsigned char>& rgba, int& width, int& height) const {
    if (!window_) return false;
    width = width_;
    height = height_;
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<unsigned char> raw(row * static_cast<std::size_t>(height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // GL's rows start at the bottom; PNG's at the top.
    rgba.resize(raw.size());
    for (int y = 0; y < height; ++y)
        std::memcpy(&rgba[static_cast<std::size_t>(y) * row], &raw[static_cast<std::size_t>(height - 1 - y) * row], row);
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

bool DesktopBackend::screenshot(Engine& engine, const std::string& path, std::string& error) {
    if (!window_) {
        error = windowError_.empty() ? "no window is open" : "no window: " + windowError_;
        return false;
    }
    // The shown buffer cannot be read back once swapped: draw the same state again and read it.
    drawFrame(engine);
    std::vector<unsigned char> rgba;
    int w = 0, h = 0;
    readPixels(rgba, w, h);
    if (!stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4)) {
        error = "could not write " + path;
        return false;
    }
    Log::info("screenshot written to " + path);
    return true;
}

RenderStats DesktopBackend::renderStats() const { return renderer_ ? renderer_->stats() : RenderStats{}; }

void DesktopBackend::finishDrawing() {
    // Mesa draws on threads of its own: this waits until the frame is really drawn.
    if (window_) glFinish();
}

}  // namespace rideout
