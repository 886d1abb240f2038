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

    // UTC.
    virtual QDateTime now() const = 0;

    // Calls `fire` once on `context`'s thread `seconds` from now, unless the returned
    // timer is cancelled first or `context` is destroyed.
    virtual std::shared_ptr<ClockTimer> after(double seconds, QObject *context, std::function<void()> fire) = 0;
};
