#pragma once
// `rideout --bench-render FRAMES`: draws a busy made-up scene (a street of a few hundred lit boxes,
// lamps with glows, smoke and sparks, a skid mark, a HUD of widgets and GUI labels) offscreen at
// 1280 x 720 and reports the frame times. A benchmark to compare machines and versions, not a test.
#include <string>

#include "platform/backend/Backend.hpp"

namespace rideout {

class Engine;

class RenderBench {
public:
    struct Result {
        long long frames = 0;
        double medianMs = 0.0;
        double p90Ms = 0.0;
        double meanMs = 0.0;
        double gameMs = 0.0;  ///< median of the engine's own frame (components, particles), before drawing
        double cpuMs = 0.0;  ///< processor time a frame, every thread of the process together
        int width = 0, height = 0;
        int quality = 0;
        RenderStats stats;  ///< of the last frame
    };

    /// Builds the scene into an engine that has its presentation systems.
    static void buildScene(Engine& engine);
    /// Opens an offscreen window, draws `frames` frames at the quality level, and measures them.
    /// Writes a picture of the last frame when `screenshot` names a file.
    static bool run(long long frames, int quality, Result& result, std::string& error,
                    const std::string& screenshot = {});
    /// The command: runs and prints; the exit code.
    static int main(long long frames);
};

}  // namespace rideout
