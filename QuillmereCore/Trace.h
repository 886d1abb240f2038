#pragma once

#include "LatencySample.h"

#include <QDateTime>
#include <QList>

#include <optional>

// Functions over a latency series, for the line drawing and the drop stamp.
namespace Trace {

// A maximal stretch of present (live) or absent values: indices [start, end).
struct Run
{
    qsizetype start = 0;
    qsizetype end = 0;
    bool live = false;
    bool operator==(const Run &) const = default;
};

QList<Run> runs(const QList<std::optional<double>> &series);
// The date of the first sample of the trailing run of failures; none when the newest answered.
std::optional<QDateTime> dropStart(const QList<LatencySample> &samples);
// Present values scaled to 0...1 over max(hi - lo, floor, hi / 4); absent stays absent.
QList<std::optional<double>> normalized(const QList<std::optional<double>> &series, double floor);

} // namespace Trace
