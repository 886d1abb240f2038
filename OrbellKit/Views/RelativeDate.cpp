#include "RelativeDate.h"

namespace RelativeDate {

namespace {

QString ago(qint64 count, const char *unit)
{
    return QStringLiteral("%1 %2%3 ago").arg(count).arg(QLatin1String(unit)).arg(count == 1 ? "" : "s");
}

} // namespace

QString describe(const QDateTime &moment, const QDateTime &now)
{
    const qint64 seconds = std::max<qint64>(0, moment.secsTo(now));
    if (seconds == 0)
        return QStringLiteral("now");
    if (seconds < 60)
        return ago(seconds, "second");
    if (seconds < 3600)
        return ago(seconds / 60, "minute");
    if (seconds < 86400)
        return ago(seconds / 3600, "hour");
    const qint64 days = moment.date().daysTo(now.date());
    if (days == 1)
        return QStringLiteral("yesterday");
    if (days < 7)
        return ago(days, "day");
    if (days < 30)
        return days < 14 ? QStringLiteral("last week") : ago(days / 7, "week");
    if (days < 365)
        return days < 60 ? QStringLiteral("last month") : ago(days / 30, "month");
    return days < 730 ? QStringLiteral("last year") : ago(days / 365, "year");
}

} // namespace RelativeDate
