#pragma once

#include "DemoCapture.h"
#include "DemoClock.h"
#include "DemoTask.h"

#include <QColor>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <functional>

// Time that moves only when someone pauses: each pause advances it at once and wakes the
// sleeper at the next turn of the event loop. `ticked` runs after every advance, as a
// frame clock would between two wake-ups.
class ManualClock final : public DemoClock
{
public:
    double now() const override { return m_now; }
    void after(double seconds, QObject *context, std::function<void()> wake) override
    {
        if (seconds > 0)
            m_now += seconds;
        if (ticked)
            ticked();
        QTimer::singleShot(0, context, std::move(wake));
    }
    void advance(double seconds) { m_now += seconds; }

    std::function<void()> ticked;

private:
    double m_now = 1000.0;
};

// A capture that paints its region in one flat colour, or fails on chosen draws.
class FakeCapture final : public DemoCapture
{
public:
    bool hasWindowsIn(const QRect &) const override { return windows; }
    bool draw(QPainter &painter, const QRect &region) override
    {
        ++draws;
        if (failing.contains(draws))
            return false;
        painter.fillRect(region.adjusted(region.width() / 4, region.height() / 4, -region.width() / 4,
                                         -region.height() / 4),
                         colour);
        return true;
    }

    bool windows = true;
    QSet<int> failing; // 1-based numbers of the draws that fail
    int draws = 0;
    QColor colour = QColor(250, 250, 250);
};

// Runs `task` to its end on the event loop; `done` is set when it has.
template<typename T>
DemoTask<> settle(DemoTask<T> task, std::optional<T> *result, bool *done)
{
    *result = co_await task;
    *done = true;
}

inline DemoTask<> settle(DemoTask<> task, bool *done)
{
    co_await task;
    *done = true;
}
