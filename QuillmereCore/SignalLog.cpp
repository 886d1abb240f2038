/*
 * Keeps the activity log. It sorts each event kind into drop, recovery or information, filters and
 * counts events by that class, and groups them into calendar days. insert() puts a new event in
 * front, then prune() sorts the list newest first, removes events older than the retention age and
 * cuts the list to the retention size. Every function takes and returns lists by value, so the
 * caller must store the result.
 */
#include "SignalLog.h"

#include <algorithm>

namespace SignalLog {

namespace {

QList<ActivityEvent> newestFirst(QList<ActivityEvent> log)
{
    // The stable sort keeps the given order among events with equal dates, so an event inserted in
    // front stays ahead of stored events with the same time.
    std::stable_sort(log.begin(), log.end(),
                     [](const ActivityEvent &a, const ActivityEvent &b) { return a.date > b.date; });
    return log;
}

// Compared in seconds rather than through a cut-off date, so that any stored age
// (fractional, huge or not a number) is handled without converting it to milliseconds.
bool olderThan(const ActivityEvent &event, double maxAge, const QDateTime &now)
{
    // For a future date msecsTo is negative, so such an event never counts as old. A maxAge that
    // is not a number makes the comparison false, which keeps the event.
    const double age = static_cast<double>(event.date.msecsTo(now)) / 1000.0;
    return age > maxAge;
}

} // namespace

QString rawValue(Marker marker)
{
    switch (marker) {
    case Marker::drop: return QStringLiteral("drop");
    case Marker::recover: return QStringLiteral("recover");
    case Marker::info: return QStringLiteral("info");
    }
    return {};
}

std::optional<Marker> markerFromRawValue(const QString &raw)
{
    // Only the exact stored names match; any other text gives none.
    for (const Marker marker : {Marker::drop, Marker::recover, Marker::info}) {
        if (raw == rawValue(marker))
            return marker;
    }
    return std::nullopt;
}

QString glyph(Marker marker)
{
    switch (marker) {
    case Marker::drop: return QStringLiteral("\u25BC");
    case Marker::recover: return QStringLiteral("\u25B2");
    case Marker::info: return QStringLiteral("\u00B7");
    }
    return {};
}

Marker marker(ActivityEvent::Kind kind)
{
    using Kind = ActivityEvent::Kind;
    switch (kind) {
    case Kind::dropped:
    case Kind::failed:
    case Kind::serverDown:
        return Marker::drop;
    case Kind::mounted:
    case Kind::recovered:
    case Kind::serverUp:
        return Marker::recover;
    case Kind::unmounted:
    case Kind::profile:
    case Kind::info:
        return Marker::info;
    }
    return Marker::info;
}

QList<Filter> allFilters()
{
    return {Filter::all, Filter::drops, Filter::recoveries, Filter::changes};
}

QString rawValue(Filter filter)
{
    switch (filter) {
    // These words are also the stored names that filterFromRawValue() reads back.
    case Filter::all: return QStringLiteral("All");
    case Filter::drops: return QStringLiteral("Drops");
    case Filter::recoveries: return QStringLiteral("Recoveries");
    case Filter::changes: return QStringLiteral("Changes");
    }
    return {};
}

std::optional<Filter> filterFromRawValue(const QString &raw)
{
    for (const Filter filter : allFilters()) {
        if (raw == rawValue(filter))
            return filter;
    }
    return std::nullopt;
}

bool includes(Filter filter, ActivityEvent::Kind kind)
{
    using Kind = ActivityEvent::Kind;
    switch (filter) {
    case Filter::all:
        return true;
    case Filter::drops:
        return marker(kind) == Marker::drop;
    case Filter::recoveries:
        return marker(kind) == Marker::recover;
    case Filter::changes:
        // Changes is chosen by kind rather than by marker. It holds the info kinds plus mounted,
        // so a mount shows under both Recoveries and Changes.
        return kind == Kind::mounted || kind == Kind::unmounted || kind == Kind::profile || kind == Kind::info;
    }
    return false;
}

QList<ActivityEvent> insert(const ActivityEvent &event, const QList<ActivityEvent> &log,
                            const LogRetention &retention, const QDateTime &now)
{
    QList<ActivityEvent> combined;
    combined.reserve(log.size() + 1);
    // The new event goes first so that, after the stable sort, it stays ahead of stored events
    // with the same date.
    combined.append(event);
    combined.append(log);
    return prune(combined, retention, now);
}

QList<ActivityEvent> prune(const QList<ActivityEvent> &log, const LogRetention &retention, const QDateTime &now)
{
    QList<ActivityEvent> kept = newestFirst(log);
    if (retention.maxAge) {
        const double maxAge = *retention.maxAge;
        kept.removeIf([&](const ActivityEvent &event) { return olderThan(event, maxAge, now); });
    }
    // The cap is never below one: a maxEntries of 0 or less keeps only the newest event, unless
    // the age rule has already emptied the list.
    const qsizetype cap = qMax(1, retention.maxEntries);
    if (kept.size() > cap)
        kept.resize(cap);
    return kept;
}

QList<Day> byDay(const QList<ActivityEvent> &log, const QTimeZone &zone)
{
    QList<Day> days;
    for (const ActivityEvent &event : newestFirst(log)) {
        // Each event is placed at the start of its local day in `zone`. Because the list is newest
        // first, events of one day are adjacent, so only the last day needs checking.
        const QDateTime start = event.date.toTimeZone(zone).date().startOfDay(zone);
        if (!days.isEmpty() && days.last().start == start)
            days.last().events.append(event);
        else
            days.append(Day{start, {event}});
    }
    return days;
}

Counts counts(const QList<ActivityEvent> &log)
{
    Counts result;
    for (const ActivityEvent &event : log) {
        switch (marker(event.kind)) {
        case Marker::drop: ++result.drops; break;
        case Marker::recover: ++result.recoveries; break;
        // Information events are left out of both counts.
        case Marker::info: break;
        }
    }
    return result;
}

} // namespace SignalLog
