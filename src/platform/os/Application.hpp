#pragma once
// The application's own state that game code may touch: for now, asking to quit. The main loop
// reads quitRequested() after each frame and ends the run.
#include <atomic>

namespace rideout {

class Application {
public:
    /// Safe from any thread and from a signal handler.
    void requestQuit();
    bool quitRequested() const;
    /// Tests: forget an earlier request.
    void reset();

private:
    std::atomic<bool> quit_{false};
    static_assert(std::atomic<bool>::is_always_lock_free, "requestQuit must be signal-safe");
};

}  // namespace rideout
