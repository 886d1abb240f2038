#include "StaleDetector.h"

#include "Once.h"

#include <QFile>
#include <QHash>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <QtNumeric>

#include <sys/statvfs.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

// A hung volume costs one blocked thread; keep it small.
constexpr uint checkStackSize = 65536;

qint64 monotonicMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int timeoutMilliseconds(double seconds)
{
    if (std::isnan(seconds))
        return 0;
    return int(std::clamp(std::ceil(seconds * 1000.0), 0.0, double(INT_MAX)));
}

qint64 bytes(quint64 count, quint64 size)
{
    quint64 product = 0;
    constexpr auto largest = quint64(std::numeric_limits<qint64>::max());
    if (qMulOverflow(count, size, &product) || product > largest)
        return std::numeric_limits<qint64>::max();
    return qint64(product);
}

void answer(QObject *context, const StaleDetector::Done &done, std::optional<VolumeHealth> health)
{
    QMetaObject::invokeMethod(context, [done, health] { done(health); }, Qt::QueuedConnection);
}

} // namespace

struct StaleDetector::Shared
{
    StatCall statCall;
    MonotonicClock clock;
    mutable std::mutex lock;
    QHash<QString, qint64> inFlight; // path → when its call started
};

StaleDetector::StaleDetector()
    : StaleDetector(&StaleDetector::statvfsCall)
{
}

StaleDetector::StaleDetector(StatCall statCall, MonotonicClock clock)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->statCall = statCall ? std::move(statCall) : StatCall(&StaleDetector::statvfsCall);
    m_shared->clock = clock ? std::move(clock) : MonotonicClock(&monotonicMilliseconds);
}

StaleDetector::~StaleDetector() = default;

void StaleDetector::check(const QString &path, double timeout, QObject *context, Done done, Done late)
{
    if (!context)
        return;
    const int timeoutMs = timeoutMilliseconds(timeout);
    const qint64 now = m_shared->clock();
    std::optional<qint64> runningSince;
    {
        std::lock_guard guard(m_shared->lock);
        const auto running = m_shared->inFlight.constFind(path);
        if (running != m_shared->inFlight.cend())
            runningSince = *running;
        else
            m_shared->inFlight.insert(path, now);
    }
    if (runningSince) {
        // Overlapping checks must not call a volume stale just because another check
        // of it started a moment ago.
        const bool blocked = now - *runningSince >= timeoutMs;
        answer(context, done, blocked ? std::optional(VolumeHealth::stale()) : std::nullopt);
        return;
    }

    auto once = std::make_shared<Once>();
    auto result = std::make_shared<std::optional<VolumeHealth>>();
    QThread *worker = QThread::create(
        [weak = std::weak_ptr(m_shared), statCall = m_shared->statCall, path, result] {
            *result = statCall(path);
            if (const auto shared = weak.lock()) {
                std::lock_guard guard(shared->lock);
                shared->inFlight.remove(path);
            }
        });
    worker->setObjectName(QStringLiteral("stale check"));
    worker->setStackSize(checkStackSize);
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(
        worker, &QThread::finished, context,
        [once, result, done, late] {
            bool inTime = false;
            once->run([&] {
                inTime = true;
                done(*result);
            });
            if (!inTime && late && *result)
                late(*result);
        },
        Qt::QueuedConnection);
    QTimer::singleShot(timeoutMs, Qt::PreciseTimer, context,
                       [once, done] { once->run([&] { done(VolumeHealth::stale()); }); });
    worker->start();
}

bool StaleDetector::isInFlight(const QString &path) const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->inFlight.contains(path);
}

std::optional<VolumeHealth> StaleDetector::statvfsCall(const QString &path)
{
    struct statvfs record = {};
    if (::statvfs(QFile::encodeName(path).constData(), &record) != 0)
        return std::nullopt;
    return fromBlockCounts(record.f_blocks, record.f_bavail, record.f_frsize);
}

VolumeHealth StaleDetector::fromBlockCounts(quint64 blocks, quint64 availableBlocks, quint64 blockSize)
{
    return VolumeHealth::healthy(bytes(blocks, blockSize), bytes(availableBlocks, blockSize));
}
