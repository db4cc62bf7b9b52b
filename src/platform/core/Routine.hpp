#pragma once
// Routines: C++20 coroutines owned by a component. Inside one, `co_await WaitSeconds{1.0f}` waits on
// scaled time, `co_await NextFrame{}` until the next frame, `co_await WaitUntil{pred}` until pred()
// holds (a fetch finishing, say). They resume in the update phase and end with their component.
#include <coroutine>
#include <functional>

namespace rideout {

class Engine;

class Routine {
public:
    struct promise_type {
        Engine* engine = nullptr;
        std::function<bool()> resumeWhen;  ///< empty: resume at the next resume pass

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { throw; }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            destroy();
            handle_ = other.handle_;
            other.handle_ = nullptr;
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { destroy(); }

    bool valid() const { return static_cast<bool>(handle_); }
    bool done() const { return !handle_ || handle_.done(); }
    /// Resumes if its wait is over; returns true while the routine still runs.
    bool step();
    void bind(Engine& engine) {
        if (handle_) handle_.promise().engine = &engine;
    }

private:
    void destroy() {
        if (handle_) handle_.destroy();
        handle_ = nullptr;
    }
    Handle handle_;
};

/// Waits this many seconds of scaled game time (stands still while the time scale is 0).
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

/// Waits this many seconds of unscaled time.
struct WaitRealSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

/// Waits until the next frame's resume pass.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition && condition(); }
    void await_suspend(Routine::Handle h) const { h.promise().resumeWhen = condition; }
    void await_resume() const noexcept {}
};

}  // namespace rideout
