/*
 * Suspends routines by storing a condition in their promise, which step() polls before resuming
 * them. The waits read the clock through the promise's engine, so bind() must come before the
 * first step.
 */
#include "platform/core/Routine.hpp"

#include "platform/core/Engine.hpp"

namespace rideout {

bool Routine::step() {
    if (!handle_ || handle_.done()) return false;
    auto& p = handle_.promise();
    if (p.resumeWhen && !p.resumeWhen()) return true;
    // Cleared before resume(), because the body's next co_await stores its own condition during
    // that call.
    p.resumeWhen = nullptr;
    handle_.resume();
    return !handle_.done();
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
    Engine* e = h.promise().engine;
    const double due = e->time().scaledClock() + seconds;
    // The slack keeps a clock rounded just below due from costing another pass.
    h.promise().resumeWhen = [e, due] { return e->time().scaledClock() + 1e-9 >= due; };
}

void WaitRealSeconds::await_suspend(Routine::Handle h) const {
    Engine* e = h.promise().engine;
    const double due = e->time().sinceStart() + seconds;
    h.promise().resumeWhen = [e, due] { return e->time().sinceStart() + 1e-9 >= due; };
}

}  // namespace rideout

namespace rideout {
void NextFrame::await_suspend(Routine::Handle h) const {
    Engine* e = h.promise().engine;
    const auto frame = e->time().frameCount();
    h.promise().resumeWhen = [e, frame] { return e->time().frameCount() > frame; };
}
}  // namespace rideout
