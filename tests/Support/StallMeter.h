#pragma once

// How long the event loop of this thread went without answering, as the program's own
// doing. A timer beats on the loop; a gap between two beats is a time the thread did not
// answer. On a busy machine much of such a gap is time the thread was ready but waited for
// a processor, or ran slowly beside other programs' use of the memory and the disk, which
// says nothing about the program. So a gap is measured three ways:
// - the processor time the thread used in it: work on the main thread (a large file read,
//   a tree of files removed, a long text laid out) fills it however busy the machine is;
// - the time it held the thread, running or blocked, which leaves out only the waits for a
//   processor (the kernel counts them per thread, /proc/thread-self/schedstat): a call
//   that blocks the thread, such as a stat of a hung mount, shows here;
// - the wall clock, for the log: what a user on this machine met.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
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
        m_longest = {};
        m_at = now();
        m_timer.start();
    }
    void stop()
    {
        beat();
        m_timer.stop();
    }

    // The most processor time, in milliseconds, the thread used between two beats; the gap
    // still open counts too.
    qint64 longestStallMs() const { return std::max(m_longest.ran, gap().ran) / 1000000; }
    // The longest the thread was held between two beats, running or blocked, in milliseconds.
    qint64 longestHeldMs() const { return std::max(m_longest.held, gap().held) / 1000000; }
    qint64 longestWallMs() const { return std::max(m_longest.wall, gap().wall) / 1000000; }
    // All three, for a test's log and its failure message.
    QString describe() const
    {
        return QStringLiteral("longest stall: %1 ms of processor time, %2 ms held%3, %4 ms on the wall clock")
            .arg(longestStallMs())
            .arg(longestHeldMs())
            .arg(m_schedstat >= 0 ? QString() : QStringLiteral(" (waits not told apart)"))
            .arg(longestWallMs());
    }

private:
    struct Reading
    {
        qint64 wall = 0;
        qint64 ran = 0;
        qint64 waited = 0;
    };
    struct Gap
    {
        qint64 wall = 0;
        qint64 held = 0;
        qint64 ran = 0;
    };

    Reading now() const
    {
        Reading reading;
        timespec time{};
        clock_gettime(CLOCK_MONOTONIC, &time);
        reading.wall = qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        reading.ran = qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
        char text[96] = {};
        unsigned long long ran = 0, waited = 0;
        if (m_schedstat >= 0 && ::pread(m_schedstat, text, sizeof text - 1, 0) > 0
            && std::sscanf(text, "%llu %llu", &ran, &waited) == 2)
            reading.waited = qint64(waited);
        return reading;
    }

    Gap gap() const
    {
        if (m_at.wall == 0)
            return {};
        const Reading at = now();
        const qint64 wall = at.wall - m_at.wall;
        return {wall, std::max<qint64>(0, wall - (at.waited - m_at.waited)), at.ran - m_at.ran};
    }

    void beat()
    {
        const Gap last = gap();
        m_longest = {std::max(m_longest.wall, last.wall), std::max(m_longest.held, last.held),
                     std::max(m_longest.ran, last.ran)};
        m_at = now();
    }

    QTimer m_timer;
    int m_schedstat = -1;
    Reading m_at;
    Gap m_longest;
};
