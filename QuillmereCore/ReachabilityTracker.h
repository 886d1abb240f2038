#pragma once

#include "LatencySample.h"

#include <QDateTime>
#include <QList>

#include <optional>

// One server's probe history and its reachable/unreachable verdict.
struct ReachabilityTracker
{
    int failuresToMarkDown = 2; // below 1 acts as 1
    qint64 consecutiveFailures = 0;
    std::optional<bool> reachable;
    QList<LatencySample> samples; // oldest first, at most historyLimit
    int historyLimit = 40;

    ReachabilityTracker() = default;
    ReachabilityTracker(int failuresToMarkDown, int historyLimit);

    // Records one probe answer; returns the new verdict only when it changed.
    std::optional<bool> record(std::optional<double> ms, const QDateTime &at);

    std::optional<double> lastLatency() const;
    std::optional<double> averageLatency() const;
    QList<std::optional<double>> history() const;

    bool operator==(const ReachabilityTracker &) const = default;
};
