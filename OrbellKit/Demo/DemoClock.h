#pragma once

#include <coroutine>
#include <functional>
#include <memory>

class QObject;

// The demo's monotonic time and its pauses. The real clock reads the steady clock and
// wakes through precise single-shot timers on the main thread; tests pass a manual one.
class DemoClock
{
public:
    virtual ~DemoClock() = default;

    // Seconds on a monotonic clock; only differences mean anything.
    virtual double now() const = 0;
    // Calls `wake` on the main thread after `seconds` (0 or less: at the next turn of the
    // event loop, never from inside this call). Nothing is called once `context` is gone.
    virtual void after(double seconds, QObject *context, std::function<void()> wake) = 0;

    // Suspends the awaiting coroutine for `seconds`.
    struct Pause
    {
        DemoClock *clock;
        double seconds;
        QObject *context;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) const
        {
            clock->after(seconds, context, [waiting] { waiting.resume(); });
        }
        void await_resume() const noexcept {}
    };
    Pause pause(double seconds, QObject *context) { return Pause{this, seconds, context}; }

    static std::shared_ptr<DemoClock> steady();
};
