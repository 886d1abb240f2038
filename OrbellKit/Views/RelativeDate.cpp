/*
 * Reduces the time from a moment to now to one count of the largest unit that fits it. When built
 * with ICU, that count is worded by ICU's relative date formatter for the locale. The fixed
 * English phrases are used when ICU is absent or its formatting fails.
 */
#include "RelativeDate.h"

#if QUILLMERE_HAVE_ICU
#include <unicode/ureldatefmt.h>
#endif

namespace RelativeDate {

namespace {

enum class Unit { second, minute, hour, day, week, month, year };

struct Distance
{
    qint64 count = 0;
    Unit unit = Unit::second;
};

Distance distance(const QDateTime &moment, const QDateTime &now)
{
    // A moment after `now` clamps to zero seconds, which the English wording gives as "now".
    const qint64 seconds = std::max<qint64>(0, moment.secsTo(now));
    if (seconds < 60)
        return {seconds, Unit::second};
    if (seconds < 3600)
        return {seconds / 60, Unit::minute};
    if (seconds < 86400)
        return {seconds / 3600, Unit::hour};
    // From one day on, calendar days are counted rather than elapsed seconds, never fewer than 1.
    // For example, 30 hours from 23:00 to 05:00 two days later crosses two midnights and gives 2
    // days.
    const qint64 days = std::max<qint64>(1, moment.date().daysTo(now.date()));
    if (days < 7)
        return {days, Unit::day};
    if (days < 30)
        return {days / 7, Unit::week};
    if (days < 365)
        return {days < 60 ? 1 : days / 30, Unit::month};
    return {days / 365, Unit::year};
}

#if QUILLMERE_HAVE_ICU
std::optional<QString> localWords(const Distance &d, const QLocale &locale)
{
    // The C locale has no words of its own; English stands in for it.
    const QByteArray name = locale.language() == QLocale::C ? QByteArray("en") : locale.bcp47Name().toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    URelativeDateTimeFormatter *formatter
        = ureldatefmt_open(name.constData(), nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    static constexpr URelativeDateTimeUnit units[] = {UDAT_REL_UNIT_SECOND, UDAT_REL_UNIT_MINUTE,
                                                      UDAT_REL_UNIT_HOUR,   UDAT_REL_UNIT_DAY,
                                                      UDAT_REL_UNIT_WEEK,   UDAT_REL_UNIT_MONTH,
                                                      UDAT_REL_UNIT_YEAR};
    UChar buffer[128];
    // The count is negated because ICU words a negative offset as the past, as in "5 minutes ago".
    // A result longer than the 128-unit buffer sets a failing status and falls back to English.
    const int32_t length = ureldatefmt_format(formatter, -double(d.count), units[int(d.unit)], buffer,
                                              int32_t(std::size(buffer)), &status);
    // The formatter is closed before the status is checked, so it is released whether formatting
    // succeeded or not.
    ureldatefmt_close(formatter);
    if (U_FAILURE(status) || length <= 0)
        return std::nullopt;
    return QString(reinterpret_cast<const QChar *>(buffer), length);
}
#endif

QString englishWords(const Distance &d)
{
    static const char *const names[] = {"second", "minute", "hour", "day", "week", "month", "year"};
    if (d.count == 0)
        return QStringLiteral("now");
    // A count of 1 in days or larger units reads "yesterday", "last week", "last month" or "last
    // year". Seconds, minutes and hours keep the form "1 minute ago".
    if (d.count == 1 && d.unit >= Unit::day)
        return d.unit == Unit::day ? QStringLiteral("yesterday")
                                   : QStringLiteral("last ") + QLatin1String(names[int(d.unit)]);
    return QStringLiteral("%1 %2%3 ago")
        .arg(d.count)
        .arg(QLatin1String(names[int(d.unit)]))
        .arg(d.count == 1 ? "" : "s");
}

} // namespace

QString describe(const QDateTime &moment, const QDateTime &now, const QLocale &locale)
{
    const Distance d = distance(moment, now);
#if QUILLMERE_HAVE_ICU
    if (const auto words = localWords(d, locale))
        return *words;
#else
    Q_UNUSED(locale)
#endif
    return englishWords(d);
}

} // namespace RelativeDate
