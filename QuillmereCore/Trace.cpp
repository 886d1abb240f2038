#include "Trace.h"

#include <algorithm>
#include <cmath>

namespace Trace {

QList<Run> runs(const QList<std::optional<double>> &series)
{
    QList<Run> result;
    for (qsizetype i = 0; i < series.size(); ++i) {
        const bool live = series.at(i).has_value();
        if (!result.isEmpty() && result.last().live == live && result.last().end == i)
            result.last().end = i + 1;
        else
            result.append(Run{i, i + 1, live});
    }
    return result;
}

std::optional<QDateTime> dropStart(const QList<LatencySample> &samples)
{
    if (samples.isEmpty() || samples.last().ms)
        return std::nullopt;
    qsizetype first = samples.size() - 1;
    while (first > 0 && !samples.at(first - 1).ms)
        --first;
    return samples.at(first).date;
}

QList<std::optional<double>> normalized(const QList<std::optional<double>> &series, double floor)
{
    QList<std::optional<double>> result(series.size());
    std::optional<double> lo;
    std::optional<double> hi;
    for (const auto &value : series) {
        if (!value)
            continue;
        lo = lo ? std::min(*lo, *value) : *value;
        hi = hi ? std::max(*hi, *value) : *value;
    }
    if (!lo)
        return result;

    const double span = std::max({*hi - *lo, floor, 0.25 * *hi});
    for (qsizetype i = 0; i < series.size(); ++i) {
        if (!series.at(i))
            continue;
        const double scaled = (*series.at(i) - *lo) / span;
        result[i] = std::isnan(scaled) ? 0.0 : std::min(std::max(scaled, 0.0), 1.0);
    }
    return result;
}

} // namespace Trace
