/*
 * Keeps a bounded sample list and a verdict that turns reachable on any success but unreachable
 * only after enough failures in a row.
 */
#include "ReachabilityTracker.h"

#include <algorithm>

ReachabilityTracker::ReachabilityTracker(int failuresToMarkDown, int historyLimit)
    : failuresToMarkDown(failuresToMarkDown)
    , historyLimit(historyLimit)
{
}

std::optional<bool> ReachabilityTracker::record(std::optional<double> ms, const QDateTime &at)
{
    samples.append(LatencySample{at, ms});
    // A negative limit acts as zero and empties the history; the oldest samples go first.
    const qsizetype limit = std::max(historyLimit, 0);
    if (samples.size() > limit)
        samples.remove(0, samples.size() - limit);

    const std::optional<bool> previous = reachable;
    if (ms) {
        consecutiveFailures = 0;
        reachable = true;
    } else {
        consecutiveFailures += 1;
        // With the default of 2, one failure leaves the verdict as it was and the second turns it
        // false; before any answer the verdict is none.
        if (consecutiveFailures >= std::max(failuresToMarkDown, 1))
            reachable = false;
    }
    if (reachable == previous)
        return std::nullopt;
    return reachable;
}

std::optional<double> ReachabilityTracker::lastLatency() const
{
    if (samples.isEmpty())
        return std::nullopt;
    return samples.last().ms;
}

std::optional<double> ReachabilityTracker::averageLatency() const
{
    double sum = 0.0;
    int count = 0;
    // Failed probes count toward neither the sum nor the count.
    for (const LatencySample &sample : samples) {
        if (sample.ms) {
            sum += *sample.ms;
            ++count;
        }
    }
    if (count == 0)
        return std::nullopt;
    return sum / count;
}

QList<std::optional<double>> ReachabilityTracker::history() const
{
    QList<std::optional<double>> values;
    values.reserve(samples.size());
    for (const LatencySample &sample : samples)
        values.append(sample.ms);
    return values;
}
