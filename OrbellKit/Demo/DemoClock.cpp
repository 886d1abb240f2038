/*
 * Provides the shared real clock: seconds read from a QElapsedTimer started when the instance is
 * first made, and pauses as precise single-shot timers.
 */
#include "DemoClock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cmath>

namespace {

class SteadyClock final : public DemoClock
{
public:
    SteadyClock() { m_started.start(); }

    double now() const override { return double(m_started.nsecsElapsed()) / 1e9; }

    void after(double seconds, QObject *context, std::function<void()> wake) override
    {
        // Rounds to whole milliseconds, so 0.0125 s becomes 13 ms; zero or negative waits become a
        // 0 ms timer that fires on a later turn of the loop.
        const int ms = seconds > 0 ? int(std::lround(seconds * 1000)) : 0;
        QTimer::singleShot(ms, Qt::PreciseTimer, context, std::move(wake));
    }

private:
    QElapsedTimer m_started;
};

} // namespace

std::shared_ptr<DemoClock> DemoClock::steady()
{
    static const std::shared_ptr<DemoClock> clock = std::make_shared<SteadyClock>();
    return clock;
}
