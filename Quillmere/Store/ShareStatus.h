#pragma once

#include "LineContinuity.h"

#include <QDateTime>
#include <QString>

#include <optional>

// What the interface shows for a share.
struct ShareStatus
{
    enum class Kind { waiting, failed, connected, connecting, serverDown, stale, idle };

    Kind kind = Kind::idle;
    std::optional<QDateTime> nextAttempt; // waiting
    std::optional<QString> message;       // failed

    static ShareStatus waiting(const std::optional<QDateTime> &nextAttempt) { return {Kind::waiting, nextAttempt, {}}; }
    static ShareStatus failed(const std::optional<QString> &message) { return {Kind::failed, {}, message}; }
    static ShareStatus of(Kind kind) { return {kind, {}, {}}; }

    QString label() const;
    // The short upper-case word shown beside a line ("LIVE", "RETRY IN 42S"); a waiting
    // share counts down to its next attempt from `now`.
    QString caption(const QDateTime &now) const;
    QString caption() const;
    LineContinuity continuity() const;
    bool needsAttention() const;
    // The case name, with the payload in parentheses for waiting and failed.
    QString text() const;

    bool operator==(const ShareStatus &) const = default;
};
