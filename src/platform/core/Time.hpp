#pragma once
// Frame and step timing. The scaled delta is read as the unscaled delta times the time scale at the
// moment of reading, so a change of the time scale takes effect at once, even within a frame.
#include <cstdint>

namespace rideout {

class Time {
public:
    static constexpr float kPhysicsStep = 0.02f;       ///< seconds of game time per physics step
    static constexpr float kMaxFrameDelta = 1.0f / 3;  ///< longer real frames are clamped to this

    /// Scaled delta of the current phase: the frame's in update (unscaled delta × time scale), the
    /// step's in fixedUpdate (a step is 0.02 s of game time; 0 once the time scale is 0).
    float delta() const {
        if (inStep_) return timeScale_ > 0.0f ? kPhysicsStep : 0.0f;
        return unscaledDelta_ * timeScale_;
    }
    float unscaledDelta() const { return unscaledDelta_; }
    float fixedDelta() const { return kPhysicsStep; }
    float timeScale() const { return timeScale_; }
    /// Negative or not-a-number scales count as 0.
    void setTimeScale(float scale) { timeScale_ = scale > 0.0f ? scale : 0.0f; }

    double sinceLoad() const { return sinceLoad_; }    ///< scaled seconds since the scene loaded
    double sinceStart() const { return sinceStart_; }  ///< unscaled seconds since the program began
    double scaledClock() const { return scaledClock_; }  ///< scaled seconds since start (waits use it)
    std::uint64_t frameCount() const { return frameCount_; }
    bool inPhysicsStep() const { return inStep_; }
    /// Whether the frame under way runs at least one physics step; known from the start of the
    /// frame (a time scale changed before the steps decides anew).
    bool stepDue() const {
        return timeScale_ > 0.0f && accumulator_ + static_cast<double>(unscaledDelta_) * timeScale_ + 1e-7 >= kPhysicsStep;
    }

private:
    friend class Engine;
    float unscaledDelta_ = 0.0f;
    float timeScale_ = 1.0f;
    double sinceLoad_ = 0.0;
    double sinceStart_ = 0.0;
    double scaledClock_ = 0.0;
    double accumulator_ = 0.0;
    std::uint64_t frameCount_ = 0;
    bool inStep_ = false;
};

}  // namespace rideout
