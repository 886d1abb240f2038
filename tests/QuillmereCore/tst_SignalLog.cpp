/*
 * Tests the pure SignalLog functions on event lists: pruning by retention (age cut-off, then entry
 * cap, newest first and stable for equal dates), inserting into a log under the same retention,
 * mapping kinds to markers and filters with their raw-value round trips, counting, and grouping
 * events into local calendar days across zones and daylight-saving changes. Each event carries a
 * small number in its uuid's first field, so results are compared as number lists. All ages are
 * measured back from the fixed instant now, so no test depends on the real clock.
 */
#include "SignalLog.h"

#include <QTest>

#include <algorithm>

using Kind = ActivityEvent::Kind;
using SignalLog::Filter;
using SignalLog::Marker;

namespace {

// Parses ISO text with milliseconds; the trailing Z in every call makes the result a UTC instant.
QDateTime utc(const char *text)
{
    return QDateTime::fromString(QLatin1String(text), Qt::ISODateWithMs);
}

ActivityEvent entry(uint n, const QDateTime &date, Kind kind = Kind::info)
{
    // The number goes into the uuid's first field so numbers() can read it back from id.data1. The
    // share name is left unset and the message is derived from n.
    return ActivityEvent{QUuid(n, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), date, kind, std::nullopt,
                         QStringLiteral("entry %1").arg(n)};
}

QList<uint> numbers(const QList<ActivityEvent> &log)
{
    QList<uint> result;
    for (const ActivityEvent &event : log)
        result.append(event.id.data1);
    return result;
}

// Fixed reference instant passed to prune and insert as their notion of now.
const QDateTime now = utc("2024-06-15T12:00:00Z");

} // namespace

class TestSignalLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void retentionRaisesEntriesToOne_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("stored");
        // make raises any cap below one to one, so zero and negative both store 1, while the age
        // passes through unchanged. Leaving the age out means no age limit.
        QTest::addRow("zero") << 0 << 1;
        QTest::addRow("negative") << -5 << 1;
        QTest::addRow("two") << 2 << 2;
    }
    void retentionRaisesEntriesToOne()
    {
        QFETCH(int, given);
        QFETCH(int, stored);
        const LogRetention retention = LogRetention::make(given, 3.5);
        QCOMPARE(retention.maxEntries, stored);
        QCOMPARE(retention.maxAge, std::optional<double>(3.5));
        QCOMPARE(LogRetention::make(given).maxAge, std::nullopt);
    }

    void dayPresets_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<std::optional<double>>("maxAge");
        // days(n) keeps the 500-entry cap and sets n × 86400 seconds, e.g. 7 × 86400 = 604800.
        // Zero or negative days give no age limit.
        QTest::addRow("7") << 7 << std::optional<double>(604800);
        QTest::addRow("30") << 30 << std::optional<double>(2592000);
        QTest::addRow("90") << 90 << std::optional<double>(7776000);
        QTest::addRow("0 means no limit") << 0 << std::optional<double>();
        QTest::addRow("-1 means no limit") << -1 << std::optional<double>();
        // 100000 × 86400 = 8,640,000,000 seconds, which is past the int maximum of 2,147,483,647,
        // so the product must not be computed in int.
        QTest::addRow("no int overflow") << 100000 << std::optional<double>(8640000000.0);
    }
    void dayPresets()
    {
        QFETCH(int, days);
        QFETCH(std::optional<double>, maxAge);
        QCOMPARE(LogRetention::days(days), (LogRetention{500, maxAge}));
        // The presets end with 0, the no-limit choice.
        QCOMPARE(LogRetention::dayChoices(), (QList<int>{7, 30, 90, 0}));
    }

    void pruneAgeBoundary_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("kept");
        // The cut-off is inclusive: an entry exactly one day old stays, one millisecond older
        // goes, and entries dated after now are kept.
        QTest::addRow("exactly one day") << qint64(86400000) << true;
        QTest::addRow("one millisecond more") << qint64(86400001) << false;
        QTest::addRow("in the future") << qint64(-3600000) << true;
        QTest::addRow("fresh") << qint64(0) << true;
    }
    void pruneAgeBoundary()
    {
        QFETCH(qint64, ageMs);
        QFETCH(bool, kept);
        const QList<ActivityEvent> log = {entry(1, now.addMSecs(-ageMs))};
        const QList<ActivityEvent> pruned = SignalLog::prune(log, LogRetention::days(1), now);
        QCOMPARE(pruned.size(), kept ? 1 : 0);
    }

    void pruneWithoutAgeSortsAndCaps()
    {
        // 501 entries one minute apart, in a shuffled order: only the oldest (n = 0) goes.
        QList<ActivityEvent> log;
        // Each entry is dated one minute after the one before, so n = 500 is the newest and n = 0
        // the oldest.
        for (uint n = 0; n <= 500; ++n)
            log.append(entry(n, now.addSecs(60 * n - 100000)));
        // Reversing the tail and then rotating gives a fixed but unsorted order, so prune must
        // sort rather than rely on input order.
        std::reverse(log.begin() + 100, log.end());
        std::rotate(log.begin(), log.begin() + 250, log.end());

        // With no age limit only the 500-entry cap applies, which drops exactly one entry, the
        // oldest. The rest come back newest first.
        const QList<ActivityEvent> pruned = SignalLog::prune(log, LogRetention::days(0), now);
        QCOMPARE(pruned.size(), 500);
        QCOMPARE(pruned.first().id.data1, 500u);
        QCOMPARE(pruned.last().id.data1, 1u);
        QVERIFY(std::is_sorted(pruned.begin(), pruned.end(),
                               [](const ActivityEvent &a, const ActivityEvent &b) { return a.date > b.date; }));
    }

    void pruneAppliesAgeBeforeCap()
    {
        const QList<ActivityEvent> log = {
            entry(1, now.addSecs(-10)),
            entry(2, now.addSecs(-200)),
            entry(3, now.addSecs(-20)),
            entry(4, now.addSecs(-30)),
        };
        // Ages are 10, 200, 20 and 30 seconds. The 100-second limit removes entry 2, leaving 1, 3,
        // 4 newest first; a cap of 2 keeps 1 and 3, a cap of 10 keeps all three.
        QCOMPARE(numbers(SignalLog::prune(log, LogRetention::make(2, 100), now)), (QList<uint>{1, 3}));
        QCOMPARE(numbers(SignalLog::prune(log, LogRetention::make(10, 100), now)), (QList<uint>{1, 3, 4}));
    }

    void pruneKeepsAtLeastOneEntryForARawRetention()
    {
        const QList<ActivityEvent> log = {entry(1, now), entry(2, now.addSecs(-1))};
        // Building the retention directly skips make's clamp, yet prune still keeps one entry, the
        // newest.
        QCOMPARE(numbers(SignalLog::prune(log, LogRetention{0, std::nullopt}, now)), (QList<uint>{1}));
    }

    void equalDatesKeepTheirInputOrder()
    {
        const QDateTime same = now.addSecs(-60);
        const QList<ActivityEvent> log = {
            entry(1, same), entry(2, now.addSecs(-120)), entry(3, same), entry(4, now), entry(5, same),
        };
        // Entry 4 is at now, entries 1, 3 and 5 share a date 60 s back and keep their input order,
        // and entry 2 at 120 s back comes last.
        const QList<uint> expected = {4, 1, 3, 5, 2};
        QCOMPARE(numbers(SignalLog::prune(log, LogRetention::days(0), now)), expected);

        // All five instants fall on the same UTC day as noon on 15 June, and byDay orders that
        // day's events the same way prune does.
        const QList<SignalLog::Day> days = SignalLog::byDay(log, QTimeZone::utc());
        QCOMPARE(days.size(), 1);
        QCOMPARE(numbers(days.first().events), expected);
    }

    void insert_data()
    {
        QTest::addColumn<qint64>("newAgeSecs");
        QTest::addColumn<QList<uint>>("expected");
        // The log holds 1, 2, 3 at 10, 20 and 30 seconds old, with a cap of three and an hour's age.
        QTest::addRow("newest pushes out the oldest") << qint64(0) << QList<uint>{9, 1, 2};
        // A new entry whose date equals an existing one goes after it, so 9 lands behind 1 and
        // ahead of 2.
        QTest::addRow("equal date stays ahead") << qint64(20) << QList<uint>{1, 9, 2};
        QTest::addRow("earlier date moves into place") << qint64(25) << QList<uint>{1, 2, 9};
        // An entry older than all three sorts last and is cut by the cap. One past 3600 s is cut
        // by age, even with room left.
        QTest::addRow("older than everything is dropped at the cap") << qint64(40) << QList<uint>{1, 2, 3};
        QTest::addRow("beyond the age cut-off is dropped") << qint64(3601) << QList<uint>{1, 2, 3};
    }
    void insert()
    {
        QFETCH(qint64, newAgeSecs);
        QFETCH(QList<uint>, expected);
        const QList<ActivityEvent> log = {entry(1, now.addSecs(-10)), entry(2, now.addSecs(-20)),
                                          entry(3, now.addSecs(-30))};
        const QList<ActivityEvent> result =
            SignalLog::insert(entry(9, now.addSecs(-newAgeSecs)), log, LogRetention::make(3, 3600), now);
        QCOMPARE(numbers(result), expected);
    }

    void insertBelowCapKeepsEverything()
    {
        const QList<ActivityEvent> log = {entry(1, now.addSecs(-10))};
        // days(30) caps at 500, so both entries stay. Inserting into an empty log yields just the
        // new entry.
        QCOMPARE(numbers(SignalLog::insert(entry(2, now), log, LogRetention::days(30), now)),
                 (QList<uint>{2, 1}));
        QCOMPARE(numbers(SignalLog::insert(entry(2, now), {}, LogRetention::days(30), now)), (QList<uint>{2}));
    }

    void markersAndFilters_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Marker>("marker");
        QTest::addColumn<bool>("drops");
        QTest::addColumn<bool>("recoveries");
        QTest::addColumn<bool>("changes");
        // Mounted counts as both a recovery and a change. Unmounted, profile and info are changes
        // only. The all filter is checked to include every kind.
        QTest::addRow("mounted") << Kind::mounted << Marker::recover << false << true << true;
        QTest::addRow("unmounted") << Kind::unmounted << Marker::info << false << false << true;
        QTest::addRow("dropped") << Kind::dropped << Marker::drop << true << false << false;
        QTest::addRow("recovered") << Kind::recovered << Marker::recover << false << true << false;
        QTest::addRow("failed") << Kind::failed << Marker::drop << true << false << false;
        QTest::addRow("serverDown") << Kind::serverDown << Marker::drop << true << false << false;
        QTest::addRow("serverUp") << Kind::serverUp << Marker::recover << false << true << false;
        QTest::addRow("profile") << Kind::profile << Marker::info << false << false << true;
        QTest::addRow("info") << Kind::info << Marker::info << false << false << true;
    }
    void markersAndFilters()
    {
        QFETCH(Kind, kind);
        QFETCH(Marker, marker);
        QFETCH(bool, drops);
        QFETCH(bool, recoveries);
        QFETCH(bool, changes);
        QCOMPARE(SignalLog::marker(kind), marker);
        QVERIFY(SignalLog::includes(Filter::all, kind));
        QCOMPARE(SignalLog::includes(Filter::drops, kind), drops);
        QCOMPARE(SignalLog::includes(Filter::recoveries, kind), recoveries);
        QCOMPARE(SignalLog::includes(Filter::changes, kind), changes);
    }

    void markerAndFilterTexts()
    {
        // Each marker maps to a single character given by its code point.
        QCOMPARE(SignalLog::glyph(Marker::drop), QString(QChar(0x25BC)));
        QCOMPARE(SignalLog::glyph(Marker::recover), QString(QChar(0x25B2)));
        QCOMPARE(SignalLog::glyph(Marker::info), QString(QChar(0x00B7)));
        for (const Marker marker : {Marker::drop, Marker::recover, Marker::info})
            QCOMPARE(SignalLog::markerFromRawValue(SignalLog::rawValue(marker)), std::optional<Marker>(marker));
        QCOMPARE(SignalLog::rawValue(Marker::recover), QStringLiteral("recover"));
        QVERIFY(!SignalLog::markerFromRawValue(QStringLiteral("dropped")));

        QStringList titles;
        // allFilters order fixes the titles' order. Parsing is case-sensitive, since "all" is
        // rejected while "All" round-trips.
        for (const Filter filter : SignalLog::allFilters()) {
            titles.append(SignalLog::rawValue(filter));
            QCOMPARE(SignalLog::filterFromRawValue(titles.last()), std::optional<Filter>(filter));
        }
        QCOMPARE(titles, (QStringList{QStringLiteral("All"), QStringLiteral("Drops"), QStringLiteral("Recoveries"),
                                      QStringLiteral("Changes")}));
        QVERIFY(!SignalLog::filterFromRawValue(QStringLiteral("all")));
    }

    void counts()
    {
        QList<ActivityEvent> log;
        uint n = 0;
        // One event of each kind. The expected pair matches the three drop-marker and three
        // recover-marker kinds in the table above. An empty log counts zero and zero.
        for (const Kind kind : ActivityEvent::allKinds())
            log.append(entry(++n, now, kind));
        QCOMPARE(SignalLog::counts(log), (SignalLog::Counts{3, 3}));
        QCOMPARE(SignalLog::counts({}), (SignalLog::Counts{0, 0}));
    }

    void byDaySplitsAtLocalMidnight()
    {
        // Berlin is UTC+1 in early March, so 22:59Z is 23:59 on the 4th and 23:01Z is 00:01 on the
        // 5th.
        const QTimeZone berlin("Europe/Berlin");
        // 23:59 on 4 March and 00:01 on 5 March in Berlin (UTC+1); an older entry first in the input.
        const QList<ActivityEvent> log = {
            entry(1, utc("2024-03-04T22:59:00Z")),
            entry(2, utc("2024-03-04T23:01:00Z")),
            entry(3, utc("2024-03-04T08:00:00Z")),
        };
        const QList<SignalLog::Day> days = SignalLog::byDay(log, berlin);
        QCOMPARE(days.size(), 2);
        // A day's start is local midnight: 5 March 00:00 in Berlin is 4 March 23:00Z.
        QCOMPARE(days[0].start, utc("2024-03-04T23:00:00Z"));
        // The start's date reads as 5 March, so the start carries the Berlin zone rather than UTC,
        // where its date would be the 4th.
        QCOMPARE(days[0].start.date(), QDate(2024, 3, 5));
        // Days come newest first, and within a day events are newest first, so entry 1 at 22:59Z
        // precedes entry 3 at 08:00Z.
        QCOMPARE(numbers(days[0].events), (QList<uint>{2}));
        QCOMPARE(days[1].start, utc("2024-03-03T23:00:00Z"));
        QCOMPARE(numbers(days[1].events), (QList<uint>{1, 3}));

        // The same instants fall on one day in New York.
        const QList<SignalLog::Day> inNewYork = SignalLog::byDay(log, QTimeZone("America/New_York"));
        // New York is UTC-5 on these dates, so 08:00Z to 23:01Z is 03:00 to 18:01 on 4 March: one
        // day starting at 05:00Z.
        QCOMPARE(inNewYork.size(), 1);
        QCOMPARE(numbers(inNewYork[0].events), (QList<uint>{2, 1, 3}));
        QCOMPARE(inNewYork[0].start, utc("2024-03-04T05:00:00Z"));
    }

    void byDayAcrossDaylightSaving_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QList<QDateTime>>("dates");
        // starts lists expected day starts newest first, and sizes lists each day's event count in
        // the same order.
        QTest::addColumn<QList<QDateTime>>("starts");
        QTest::addColumn<QList<int>>("sizes");

        // Berlin springs forward at 02:00 on 31 March 2024: the day is 23 hours long.
        QTest::addRow("23-hour day")
            << QByteArray("Europe/Berlin")
            << QList<QDateTime>{utc("2024-03-30T22:59:00Z"), utc("2024-03-31T00:30:00Z"),
                                utc("2024-03-31T21:59:00Z"), utc("2024-03-31T22:00:00Z")}
            << QList<QDateTime>{utc("2024-03-31T22:00:00Z"), utc("2024-03-30T23:00:00Z"),
                                utc("2024-03-29T23:00:00Z")}
            << QList<int>{1, 2, 1};
        // Berlin falls back at 03:00 on 27 October 2024: the day is 25 hours long.
        QTest::addRow("25-hour day")
            << QByteArray("Europe/Berlin")
            << QList<QDateTime>{utc("2024-10-26T22:00:00Z"), utc("2024-10-27T22:59:00Z"),
                                utc("2024-10-27T23:00:00Z")}
            << QList<QDateTime>{utc("2024-10-27T23:00:00Z"), utc("2024-10-26T22:00:00Z")}
            << QList<int>{1, 2};
        // São Paulo skipped midnight on 4 November 2018: that day began at 01:00 local (03:00Z).
        QTest::addRow("day without a midnight")
            << QByteArray("America/Sao_Paulo")
            << QList<QDateTime>{utc("2018-11-04T02:30:00Z"), utc("2018-11-04T03:10:00Z"),
                                utc("2018-11-05T01:00:00Z")}
            << QList<QDateTime>{utc("2018-11-04T03:00:00Z"), utc("2018-11-03T03:00:00Z")}
            << QList<int>{2, 1};
    }
    void byDayAcrossDaylightSaving()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QList<QDateTime>, dates);
        QFETCH(QList<QDateTime>, starts);
        QFETCH(QList<int>, sizes);
        const QTimeZone timeZone(zone);
        // Fails early if the zone database lacks the zone, rather than comparing days built in an
        // invalid zone.
        QVERIFY(timeZone.isValid());

        QList<ActivityEvent> log;
        uint n = 0;
        for (const QDateTime &date : dates)
            log.append(entry(++n, date));
        const QList<SignalLog::Day> days = SignalLog::byDay(log, timeZone);
        QList<QDateTime> actualStarts;
        QList<int> actualSizes;
        for (const SignalLog::Day &day : days) {
            actualStarts.append(day.start);
            actualSizes.append(int(day.events.size()));
        }
        QCOMPARE(actualStarts, starts);
        QCOMPARE(actualSizes, sizes);
    }

    void byDayOfNothing()
    {
        // An empty log yields no days at all.
        QVERIFY(SignalLog::byDay({}, QTimeZone::utc()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSignalLog)
#include "tst_SignalLog.moc"
