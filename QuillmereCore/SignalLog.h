#pragma once

#include "ActivityEvent.h"
#include "LogRetention.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

// The rules of the signal log, which is kept newest first everywhere (stable for equal dates).
namespace SignalLog {

enum class Marker { drop, recover, info };
QString rawValue(Marker marker);
std::optional<Marker> markerFromRawValue(const QString &raw);
QString glyph(Marker marker); // ▼ ▲ ·
Marker marker(ActivityEvent::Kind kind);

enum class Filter { all, drops, recoveries, changes };
QList<Filter> allFilters();
QString rawValue(Filter filter); // "All", "Drops", "Recoveries", "Changes": also the tab titles
std::optional<Filter> filterFromRawValue(const QString &raw);
bool includes(Filter filter, ActivityEvent::Kind kind);

struct Day
{
    // First instant of the day in the grouping time zone, expressed in that zone so that
    // start.date() is the day's calendar date; also its identity.
    QDateTime start;
    QList<ActivityEvent> events;
    QDateTime id() const { return start; }
    bool operator==(const Day &) const = default;
};

struct Counts
{
    int drops = 0;
    int recoveries = 0;
    bool operator==(const Counts &) const = default;
};

QList<ActivityEvent> insert(const ActivityEvent &event, const QList<ActivityEvent> &log,
                            const LogRetention &retention, const QDateTime &now);
QList<ActivityEvent> prune(const QList<ActivityEvent> &log, const LogRetention &retention, const QDateTime &now);
QList<Day> byDay(const QList<ActivityEvent> &log, const QTimeZone &zone);
Counts counts(const QList<ActivityEvent> &log);

} // namespace SignalLog
