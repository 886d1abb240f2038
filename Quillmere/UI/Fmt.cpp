/*
 * Formatting helpers for latencies, relative ages, countdowns, clock times, spans and byte sizes,
 * returning QString and keeping no state beyond cached regular expressions. Fixed-point numbers go
 * through std::to_chars, so the decimal point stays a full stop whatever the process locale is,
 * while bytes() and the counts in relative ages use QLocale. Clock text is built by rewriting the
 * locale's own time pattern. Relative ages step up from minutes to years, and from a week on they
 * count calendar months.
 */
#include "Fmt.h"

#include <QLocale>
#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace {

// printf-style fixed notation that never picks up the process locale's decimal comma.
QString fixed(double value, int decimals)
{
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // The buffer is too small only for a huge value with many decimals; QString::number is then
    // used instead.
    if (result.ec != std::errc()) {
        return QString::number(value, 'f', decimals);
    }
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// The whole part of a span; a span no caller passes (not finite, beyond 64 bits) is held
// to the nearest value that has one rather than left undefined.
qint64 truncated(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    // Just below 2^63 (about 9.22e18), so the cast cannot overflow; infinities are held to ±limit
    // as well.
    constexpr double limit = 9.2e18;
    return static_cast<qint64>(std::trunc(qBound(-limit, value, limit)));
}

QString twoDigits(int value)
{
    // Pads to two places with '0': 5 gives "05", 12 stays "12".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The locale's own time pattern rewritten: two-digit hour (on the locale's 12- or 24-hour
// clock), minute and, when asked for, second; no day-period marker, no time zone. The
// pattern's separators and words ("21.05", "21 h 05") stay as the locale has them.
QString clockText(const QDateTime &date, bool withSeconds)
{
    const QLocale locale;
    const QString pattern = locale.timeFormat(withSeconds ? QLocale::LongFormat : QLocale::ShortFormat);
    // Quoted literals are dropped before looking for the day-period letter, so an 'a' inside a
    // quoted word does not switch to the 12-hour clock.
    static const QRegularExpression quoted(QStringLiteral("'[^']*'"));
    const bool twelveHour = QString(pattern).remove(quoted).contains(QLatin1Char('a'), Qt::CaseInsensitive);
    const QTime time = date.toLocalTime().time();
    int hour = time.hour();
    if (twelveHour) {
        // On the 12-hour clock 0 becomes 12 and 13 becomes 1; 12 stays 12.
        hour %= 12;
        if (hour == 0) {
            hour = 12;
        }
    }

    const QChar quote = QLatin1Char('\'');
    QString text;
    // Walks the pattern in runs of one repeated letter; a run is replaced as a whole, so "h", "hh"
    // and "HH" all give two digits.
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        if (c == quote) {
            // A quoted literal; two quotes in a row stand for one.
            qsizetype end = i + 1;
            while (end < pattern.size()) {
                if (pattern.at(end) == quote) {
                    if (end + 1 < pattern.size() && pattern.at(end + 1) == quote) {
                        text += quote;
                        end += 2;
                        continue;
                    }
                    break;
                }
                text += pattern.at(end);
                ++end;
            }
            // Steps past the closing quote; an unclosed quote ends with end at the pattern's size,
            // which also ends the loop.
            i = end + 1;
            continue;
        }
        qsizetype end = i + 1;
        while (end < pattern.size() && pattern.at(end) == c) {
            ++end;
        }
        switch (c.unicode()) {
        case 'h':
        case 'H':
            text += twoDigits(hour);
            break;
        case 'm':
            text += twoDigits(time.minute());
            break;
        case 's':
            if (withSeconds) {
                text += twoDigits(time.second());
            } else {
                // A pattern with seconds ("HH:mm:ss" in the C locale) loses their separator too.
                while (!text.isEmpty() && !text.back().isLetterOrNumber()) {
                    text.chop(1);
                }
            }
            break;
        case 'a':
        case 'A':
        case 'p':
        case 'P':
        case 't':
        // Day-period and time-zone letters are dropped; the spaces left around them are collapsed
        // and trimmed at the end, so "h:mm a" gives "09:05".
        case 'z':
            break;
        default:
            // Any other run, such as a separator, is copied unchanged.
            text += pattern.mid(i, end - i);
            break;
        }
        i = end;
    }
    static const QRegularExpression spaces(QStringLiteral("\\s{2,}"));
    return text.replace(spaces, QStringLiteral(" ")).trimmed();
}

// Whole calendar months from `date` to `now`, counted in local time.
int wholeMonths(const QDateTime &date, const QDateTime &now)
{
    const QDateTime from = date.toLocalTime();
    const QDateTime to = now.toLocalTime();
    int months = (to.date().year() - from.date().year()) * 12 + (to.date().month() - from.date().month());
    // Backs off while adding the months overshoots: from 31 January to 1 March the first count is
    // 2, but 31 March is past 1 March; 1 month gives 28 or 29 February, which is not, so the
    // answer is 1.
    while (months > 0 && from.addMonths(months) > to) {
        --months;
    }
    // A date after `now` gives 0 rather than a negative count.
    return qMax(months, 0);
}

QString ago(qint64 count, const QString &singular, const QString &plural)
{
    // Several units pass the same abbreviation for both forms.
    return QStringLiteral("%1 %2 ago").arg(QLocale().toString(count), count == 1 ? singular : plural);
}

} // namespace

namespace Fmt {

QString ms(std::optional<double> milliseconds)
{
    if (!milliseconds) {
        return QStringLiteral("—");
    }
    const double value = *milliseconds;
    // The number of decimals is picked before rounding, so 9.96 gives "10.0 ms".
    return fixed(value, value < 10 ? 1 : 0) + QStringLiteral(" ms");
}

QString relative(const QDateTime &date)
{
    return relative(date, QDateTime::currentDateTimeUtc());
}

QString relative(const QDateTime &date, const QDateTime &now)
{
    const double elapsed = date.msecsTo(now) / 1000.0;
    // A date in the future also lands here, as its elapsed time is negative.
    if (elapsed < 60) {
        return QStringLiteral("just now");
    }
    const qint64 seconds = truncated(elapsed);
    if (seconds < 3600) {
        // Truncating: 3599 seconds give "59 min. ago".
        return ago(seconds / 60, QStringLiteral("min."), QStringLiteral("min."));
    }
    if (seconds < 86400) {
        return ago(seconds / 3600, QStringLiteral("hr."), QStringLiteral("hr."));
    }
    const qint64 days = seconds / 86400;
    if (days < 7) {
        return ago(days, QStringLiteral("day"), QStringLiteral("days"));
    }
    const int months = wholeMonths(date, now);
    // From seven days on, calendar months decide; under one whole month the age is shown in weeks,
    // so 20 days give "2 wk. ago".
    if (months < 1) {
        return ago(days / 7, QStringLiteral("wk."), QStringLiteral("wk."));
    }
    if (months < 12) {
        return ago(months, QStringLiteral("mo."), QStringLiteral("mo."));
    }
    // Whole years by truncation: 23 months give "1 yr. ago".
    return ago(months / 12, QStringLiteral("yr."), QStringLiteral("yr."));
}

QString countdown(const std::optional<QDateTime> &date)
{
    return countdown(date, QDateTime::currentDateTimeUtc());
}

QString countdown(const std::optional<QDateTime> &date, const QDateTime &now)
{
    if (!date) {
        return QStringLiteral("soon");
    }
    // A time already past is clamped to 0, giving "in 0s"; from 60 seconds on it counts whole
    // minutes, so 119 seconds give "in 1m".
    const qint64 seconds = truncated(qMax(now.msecsTo(*date) / 1000.0, 0.0));
    if (seconds > 59) {
        return QStringLiteral("in %1m").arg(seconds / 60);
    }
    return QStringLiteral("in %1s").arg(seconds);
}

QString clock(const QDateTime &date)
{
    return clockText(date, false);
}

QString clockSeconds(const QDateTime &date)
{
    return clockText(date, true);
}

QString span(double seconds)
{
    if (seconds < 120) {
        return QStringLiteral("%1 s").arg(truncated(seconds));
    }
    // Half-minutes round away from zero: 150 seconds give 3 min.
    return QStringLiteral("%1 min").arg(truncated(std::round(seconds / 60)));
}

QString bytes(qint64 count)
{
    if (count == 0)
        return QStringLiteral("Zero KB");
    // Negative counts keep their sign and follow the same rules on their absolute size.
    if (std::llabs(count) < 1000)
        return std::llabs(count) == 1 ? QStringLiteral("%1 byte").arg(count) : QStringLiteral("%1 bytes").arg(count);
    static const char *const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    static const int decimals[] = {0, 1, 2, 2, 2, 2};
    double value = double(count) / 1000.0;
    int unit = 0;
    // The test rounds to the unit's decimals first, so 999,950 bytes, 999.95 KB, would show as
    // "1000 KB"; it moves on to MB, where 0.99995 rounds to "1.0", which loses its zero and point
    // to give "1 MB". EB is the last unit, and qint64 tops out near 9.2 EB.
    while (unit < 5) {
        const double scale = std::pow(10.0, decimals[unit]);
        if (std::abs(std::round(value * scale) / scale) < 1000.0)
            break;
        value /= 1000.0;
        ++unit;
    }
    const QLocale locale;
    QString text = locale.toString(value, 'f', decimals[unit]);
    // Only decimal places are stripped of zeros, so "10 KB" and "100 KB" keep theirs.
    if (decimals[unit] > 0) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(locale.decimalPoint()))
            text.chop(locale.decimalPoint().size());
    }
    return text + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString latencyNumber(double milliseconds)
{
    // Same rule as ms() without the unit: 9.96 gives "10.0", since the decimals are chosen before
    // rounding.
    return fixed(milliseconds, milliseconds < 10 ? 1 : 0);
}

} // namespace Fmt
