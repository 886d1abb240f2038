#pragma once

#include <QtGlobal>

// A stale check's answer.
struct VolumeHealth
{
    enum class Kind { healthy, stale, failed };
    Kind kind = Kind::stale;
    qint64 total = 0;     // healthy: bytes
    qint64 available = 0; // healthy: bytes free to an unprivileged user
    int code = 0;         // failed: the error, numbered as a failed mount's code is

    static VolumeHealth healthy(qint64 total, qint64 available) { return {Kind::healthy, total, available, 0}; }
    static VolumeHealth stale() { return {Kind::stale, 0, 0, 0}; }
    // The volume answered, with an error.
    static VolumeHealth failed(int code) { return {Kind::failed, 0, 0, code}; }

    bool isHealthy() const { return kind == Kind::healthy; }
    bool isStale() const { return kind == Kind::stale; }
    bool isFailed() const { return kind == Kind::failed; }

    bool operator==(const VolumeHealth &) const = default;
};
