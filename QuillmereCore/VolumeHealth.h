#pragma once

#include <QtGlobal>

// A stale check's answer.
struct VolumeHealth
{
    enum class Kind { healthy, stale };
    Kind kind = Kind::stale;
    qint64 total = 0;     // bytes
    qint64 available = 0; // bytes free to an unprivileged user

    static VolumeHealth healthy(qint64 total, qint64 available) { return {Kind::healthy, total, available}; }
    static VolumeHealth stale() { return {Kind::stale, 0, 0}; }

    bool isHealthy() const { return kind == Kind::healthy; }
    bool isStale() const { return kind == Kind::stale; }

    bool operator==(const VolumeHealth &) const = default;
};
