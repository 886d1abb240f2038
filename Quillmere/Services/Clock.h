#pragma once

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>

// A call scheduled by Clock::after. Cancelling it before it fires suppresses it.
class ClockTimer
{
public:
    virtual ~ClockTimer() = default;
    virtual void cancel() = 0;
};

// The store's sense of time: the current date and delayed calls. Tests hand the store
// a clock they advance by hand, so retries, probes and toasts run without waiting.
class Clock
{
public:
    virtual ~Clock() = default;

    // UTC; the date shown to the user and written to files. It may step (a manual
    // change, an NTP correction).
    virtual QDateTime now() const = 0;

    // Milliseconds on a clock that never steps, from an arbitrary start: what schedules
    // are measured on. The default follows now() for clocks that have nothing better.
    virtual qint64 steadyMs() const { return now().toMSecsSinceEpoch(); }

    // Calls `fire` once on `context`'s thread `seconds` from now on the steady clock,
    // unless the returned timer is cancelled first or `context` is destroyed.
    virtual std::shared_ptr<ClockTimer> after(double seconds, QObject *context, std::function<void()> fire) = 0;
};
