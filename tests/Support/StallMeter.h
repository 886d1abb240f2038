#pragma once

// How long the event loop of this thread went without answering, as the program's own
// doing. A timer beats on the loop; the longest gap between two beats is the longest the
// thread did not answer. On a busy machine much of such a gap is time the thread was ready
// but waited for a processor, which says nothing about the program: the kernel counts that
// wait for each thread (/proc/thread-self/schedstat, its second figure), and the meter
// leaves it out. What stays is the time the thread ran or was blocked, so work on the main
// thread and a blocking read still show in full however busy the machine is.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

class StallMeter : public QObject
{
public:
    explicit StallMeter(int intervalMs, QObject *parent = nullptr)
        : QObject(parent)
        , m_schedstat(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC))
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(intervalMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { beat(); });
    }
    ~StallMeter() override
    {
        if (m_schedstat >= 0)
            ::close(m_schedstat);
    }

    void start()
    {
        m_longest = m_longestWall = 0;
        m_waited = waitedNs();
        m_since.start();
        m_timer.start();
    }
    void stop()
    {
        beat();
        m_timer.stop();
    }

    // The longest gap, in milliseconds, less the time the thread waited for a processor;
    // the gap still open counts too.
    qint64 longestStallMs() const { return std::max(m_longest, gap().own / 1000000); }
    // The same on the wall clock, waiting included: what a user on this machine met.
    qint64 longestWallStallMs() const { return std::max(m_longestWall, gap().wall / 1000000); }
    // Both, for a test's log and its failure message.
    QString describe() const
    {
        return QStringLiteral("longest stall %1 ms of its own, %2 ms on the wall clock%3")
            .arg(longestStallMs())
            .arg(longestWallStallMs())
            .arg(m_schedstat >= 0 ? QString() : QStringLiteral(" (this kernel does not tell waits apart)"));
    }

private:
    struct Gap
    {
        qint64 wall = 0;
        qint64 own = 0;
    };

    // Nanoseconds this thread has waited, ready to run, for a processor.
    qint64 waitedNs() const
    {
        char text[96] = {};
        if (m_schedstat < 0 || ::pread(m_schedstat, text, sizeof text - 1, 0) <= 0)
            return 0;
        unsigned long long ran = 0, waited = 0;
        return std::sscanf(text, "%llu %llu", &ran, &waited) == 2 ? qint64(waited) : 0;
    }

    Gap gap() const
    {
        if (!m_since.isValid())
            return {};
        const qint64 wall = m_since.nsecsElapsed();
        return {wall, std::max<qint64>(0, wall - (waitedNs() - m_waited))};
    }

    void beat()
    {
        const Gap last = gap();
        m_longest = std::max(m_longest, last.own / 1000000);
        m_longestWall = std::max(m_longestWall, last.wall / 1000000);
        m_waited = waitedNs();
        m_since.start();
    }

    QTimer m_timer;
    QElapsedTimer m_since;
    int m_schedstat = -1;
    qint64 m_waited = 0;
    qint64 m_longest = 0;
    qint64 m_longestWall = 0;
};
