/*
 * Checks Fmt's text forms against fixed expected strings: latency in milliseconds, how long ago a
 * date was, a countdown to a date, clock times with and without seconds, byte counts and short
 * spans. Each `_data` function feeds rows to the test of the same name. Relative cases and
 * countdowns are measured from one fixed UTC instant, so results do not depend on when the test
 * runs. Tests that depend on the locale set the default locale first, and cleanup puts the C
 * locale back after each test so no locale carries over into the next one.
 */
#include <Fmt.h>

#include <QLocale>
#include <QTest>


class tst_Fmt : public QObject
{
    Q_OBJECT

private:
    // A fixed instant, so every relative case is measured from the same now.
    const QDateTime now = QDateTime(QDate(2024, 6, 15), QTime(12, 0), Qt::UTC);

private Q_SLOTS:
    // Runs after each test function, so a default locale set by one test (German, Finnish, French
    // Canadian) cannot change the text another test expects.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void ms_data()
    {
        QTest::addColumn<std::optional<double>>("value");
        QTest::addColumn<QString>("expected");
        // An empty optional means no measurement, and it is shown as a dash rather than as a
        // number.
        QTest::addRow("no answer") << std::optional<double>() << QStringLiteral("—");
        QTest::addRow("zero") << std::optional<double>(0.0) << QStringLiteral("0.0 ms");
        // Below ten milliseconds one decimal is kept, so 9.94 becomes 9.9 ms.
        QTest::addRow("below ten, rounds down") << std::optional<double>(9.94) << QStringLiteral("9.9 ms");
        // The choice is made on the unrounded value.
        QTest::addRow("below ten, rounds up to ten") << std::optional<double>(9.96) << QStringLiteral("10.0 ms");
        // From ten upward no decimal is shown: 10.0 gives "10 ms", not "10.0 ms".
        QTest::addRow("exactly ten") << std::optional<double>(10.0) << QStringLiteral("10 ms");
        // printf rounds an exact half to even.
        QTest::addRow("half, to even above") << std::optional<double>(123.5) << QStringLiteral("124 ms");
        QTest::addRow("half, to even below") << std::optional<double>(122.5) << QStringLiteral("122 ms");
        // Large values get no grouping separator: 2841.2 rounds to "2841 ms".
        QTest::addRow("large") << std::optional<double>(2841.2) << QStringLiteral("2841 ms");
    }

    void ms()
    {
        QFETCH(std::optional<double>, value);
        QFETCH(QString, expected);
        QCOMPARE(Fmt::ms(value), expected);
    }

    void msKeepsAFullStopInEveryLocale()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // German writes a decimal comma, but the text must still use a full stop. 4.25 is exact in
        // binary, so rounding half to even gives 4.2.
        QCOMPARE(Fmt::ms(4.25), QStringLiteral("4.2 ms"));
    }

    void relative_data()
    {
        QTest::addColumn<double>("secondsAgo");
        QTest::addColumn<QString>("expected");
        // Any age under a minute reads "just now", and so does a negative age (a date after now).
        QTest::addRow("59.9 s ago") << 59.9 << QStringLiteral("just now");
        QTest::addRow("in the future") << -3600.0 << QStringLiteral("just now");
        QTest::addRow("exactly a minute") << 60.0 << QStringLiteral("1 min. ago");
        QTest::addRow("59 minutes") << 3599.0 << QStringLiteral("59 min. ago");
        QTest::addRow("an hour") << 3600.0 << QStringLiteral("1 hr. ago");
        // Units are cut down, not rounded: 23.5 hours reads 23 hr. and 6.5 days reads 6 days.
        QTest::addRow("23 hours") << 23.5 * 3600 << QStringLiteral("23 hr. ago");
        QTest::addRow("a day") << 86400.0 << QStringLiteral("1 day ago");
        QTest::addRow("six days") << 6.5 * 86400 << QStringLiteral("6 days ago");
        // Eight days already counts as one week, 45 days as one month and 400 days as one year.
        QTest::addRow("eight days") << 8.0 * 86400 << QStringLiteral("1 wk. ago");
        QTest::addRow("45 days") << 45.0 * 86400 << QStringLiteral("1 mo. ago");
        QTest::addRow("400 days") << 400.0 * 86400 << QStringLiteral("1 yr. ago");
    }

    void relative()
    {
        QFETCH(double, secondsAgo);
        QFETCH(QString, expected);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Seconds become milliseconds and are subtracted, so a positive secondsAgo puts the date
        // before now and -3600 puts it an hour after. The qint64 cast drops any fraction of a
        // millisecond.
        const QDateTime date = now.addMSecs(qint64(-secondsAgo * 1000));
        QCOMPARE(Fmt::relative(date, now), expected);
    }

    void countdown_data()
    {
        QTest::addColumn<std::optional<double>>("secondsAhead");
        QTest::addColumn<QString>("expected");
        // With no date at all the countdown reads "soon".
        QTest::addRow("no date") << std::optional<double>() << QStringLiteral("soon");
        QTest::addRow("59.9 s") << std::optional<double>(59.9) << QStringLiteral("in 59s");
        QTest::addRow("60 s") << std::optional<double>(60.0) << QStringLiteral("in 1m");
        // Whole minutes are cut down as well: 119.9 s is still "in 1m", and 59.9 s under a minute
        // is "in 59s".
        QTest::addRow("119.9 s") << std::optional<double>(119.9) << QStringLiteral("in 1m");
        QTest::addRow("120 s") << std::optional<double>(120.0) << QStringLiteral("in 2m");
        // Minutes never roll over into hours: 72000 s reads "in 1200m", with no grouping
        // separator.
        QTest::addRow("an hour, no grouping") << std::optional<double>(3600.0 * 20) << QStringLiteral("in 1200m");
        QTest::addRow("due now") << std::optional<double>(0.0) << QStringLiteral("in 0s");
        // A date already past reads "in 0s", the same as one due exactly now.
        QTest::addRow("already past") << std::optional<double>(-42.0) << QStringLiteral("in 0s");
    }

    void countdown()
    {
        QFETCH(std::optional<double>, secondsAhead);
        QFETCH(QString, expected);
        // Grouping separators must not show up even where the locale has them.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The date stays empty for the "no date" row, so Fmt::countdown gets std::nullopt.
        std::optional<QDateTime> date;
        if (secondsAhead) {
            date = now.addMSecs(qint64(*secondsAhead * 1000));
        }
        QCOMPARE(Fmt::countdown(date, now), expected);
    }

    void clock_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QString>("clockSeconds");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale germany(QLocale::German, QLocale::Germany);
        const QLocale finland(QLocale::Finnish, QLocale::Finland);
        const QLocale canada(QLocale::French, QLocale::Canada);
        // The US locale's 12-hour clock: 21:05 becomes 09:05 with a leading zero and no AM/PM
        // marker.
        QTest::addRow("12-hour evening, no marker") << us << QTime(21, 5, 7) << QStringLiteral("09:05") << QStringLiteral("09:05:07");
        // The midnight hour shows as 12 on a 12-hour clock, not as 00.
        QTest::addRow("12-hour half past midnight") << us << QTime(0, 30, 0) << QStringLiteral("12:30") << QStringLiteral("12:30:00");
        QTest::addRow("24-hour") << germany << QTime(21, 5, 7) << QStringLiteral("21:05") << QStringLiteral("21:05:07");
        QTest::addRow("24-hour early, two digits") << germany << QTime(7, 5, 7) << QStringLiteral("07:05") << QStringLiteral("07:05:07");
        // Finnish separates the fields with full stops, and that separator is kept for the seconds
        // too.
        QTest::addRow("full-stop separator") << finland << QTime(7, 5, 7) << QStringLiteral("07.05") << QStringLiteral("07.05.07");
        // The C locale's short pattern carries seconds: they go with their separator.
        QTest::addRow("seconds in the short pattern") << QLocale::c() << QTime(21, 5, 7) << QStringLiteral("21:05")
                                                      << QStringLiteral("21:05:07");
        // French Canadian puts words between the fields, and the seconds form adds "min" and "s".
        QTest::addRow("words between the fields") << canada << QTime(21, 5, 7) << QStringLiteral("21 h 05")
                                                  << QStringLiteral("21 h 05 min 07 s");
    }

    void clock()
    {
        QFETCH(QLocale, locale);
        QFETCH(QTime, time);
        QFETCH(QString, clock);
        QFETCH(QString, clockSeconds);
        QLocale::setDefault(locale);
        // Dates travel as UTC and are shown in local time.
        const QDateTime date = QDateTime(QDate(2024, 6, 15), time, Qt::LocalTime).toUTC();
        QCOMPARE(Fmt::clock(date), clock);
        QCOMPARE(Fmt::clockSeconds(date), clockSeconds);
    }

    void bytes_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("expected");
        // Zero is written out as "Zero KB", not as bytes.
        QTest::addRow("zero") << qint64(0) << QStringLiteral("Zero KB");
        QTest::addRow("one byte") << qint64(1) << QStringLiteral("1 byte");
        QTest::addRow("bytes") << qint64(999) << QStringLiteral("999 bytes");
        // Units step by 1000: 12,345 bytes is 12 KB with no decimal, and 1,550,000 is 1.55 MB
        // shown as 1.6.
        QTest::addRow("kilobytes, whole") << qint64(12'345) << QStringLiteral("12 KB");
        QTest::addRow("megabytes, one decimal") << qint64(1'550'000) << QStringLiteral("1.6 MB");
        QTest::addRow("gigabytes, two decimals") << qint64(12'345'678'900) << QStringLiteral("12.35 GB");
        QTest::addRow("trailing zeros dropped") << qint64(900'000'000'000) << QStringLiteral("900 GB");
        QTest::addRow("terabytes") << qint64(3'100'000'000'000) << QStringLiteral("3.1 TB");
        // 999,999,000 bytes is 999.999 MB. At one decimal that would read 1000.0 MB, and the
        // expected text moves up to 1 GB instead.
        QTest::addRow("rounding up a unit") << qint64(999'999'000) << QStringLiteral("1 GB");
    }

    void bytes()
    {
        QFETCH(qint64, count);
        QFETCH(QString, expected);
        QLocale::setDefault(QLocale::c());
        QCOMPARE(Fmt::bytes(count), expected);
    }

    void span_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::addRow("zero") << 0.0 << QStringLiteral("0 s");
        // Under two minutes whole seconds are shown with the fraction cut off. From 120 s on,
        // minutes are rounded: 150 s is 2.5 min and reads 3, while 149.9 s is about 2.498 min and
        // reads 2.
        QTest::addRow("fraction dropped") << 119.9 << QStringLiteral("119 s");
        QTest::addRow("two minutes") << 120.0 << QStringLiteral("2 min");
        QTest::addRow("half rounds away from zero") << 150.0 << QStringLiteral("3 min");
        QTest::addRow("just below a half") << 149.9 << QStringLiteral("2 min");
        QTest::addRow("ten minutes") << 600.0 << QStringLiteral("10 min");
    }

    void span()
    {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE(Fmt::span(seconds), expected);
    }
};

QTEST_GUILESS_MAIN(tst_Fmt)
#include "tst_Fmt.moc"
