#pragma once

#include "VolumeHealth.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Asks a volume for its statistics on a thread of its own and stops waiting after a
// timeout, so the caller never blocks on a hung server. A path whose call is still
// blocked is never asked again until that call returns.
class StaleDetector
{
public:
    // The blocking statistics call; none when it fails (e.g. no such path).
    using StatCall = std::function<std::optional<VolumeHealth>(const QString &path)>;
    // Milliseconds on a monotonic clock.
    using MonotonicClock = std::function<qint64()>;
    using Done = std::function<void(std::optional<VolumeHealth>)>;

    StaleDetector();
    explicit StaleDetector(StatCall statCall, MonotonicClock clock = {});
    ~StaleDetector();

    StaleDetector(const StaleDetector &) = delete;
    StaleDetector &operator=(const StaleDetector &) = delete;

    // Answers through `done`, exactly once, on `context`'s thread:
    // healthy(total, available) when the call returned in time; stale when it did not,
    // or when the path's previous call has been blocked for at least `timeout`; none when
    // the call failed, or when the path's previous call is still running but started
    // less than `timeout` ago (no verdict yet). A path in flight starts nothing new.
    // A call that was answered stale because its time ran out still counts when it returns:
    // `late` hears what it returned, once, on `context`'s thread (nothing when it failed).
    // A volume that answers slowly is alive, and one that wakes answers at once.
    void check(const QString &path, double timeout, QObject *context, Done done, Done late = {});

    bool isInFlight(const QString &path) const;

    // statvfs on the path.
    static std::optional<VolumeHealth> statvfsCall(const QString &path);
    // Byte counts from block counts, in 64 bits; saturates rather than wrapping.
    static VolumeHealth fromBlockCounts(quint64 blocks, quint64 availableBlocks, quint64 blockSize);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
