/*
 * Tests ReachabilityTracker's up and down verdicts, its bounded history and its latency figures,
 * along with Trace's runs, dropStart and normalized. Series are written as short strings where a
 * number is a latency in milliseconds and a dash is a failed probe. series parses these strings;
 * samples adds one timestamp per minute from origin; describe turns a series back into text for
 * failure messages; verdict shows a change as up, down or a dot.
 */
#include "ReachabilityTracker.h"
#include "Trace.h"

#include <QTest>

using Series = QList<std::optional<double>>;

// These declarations let the types be used in addColumn and QFETCH.
Q_DECLARE_METATYPE(Series)
Q_DECLARE_METATYPE(QList<LatencySample>)
Q_DECLARE_METATYPE(std::optional<QDateTime>)
Q_DECLARE_METATYPE(QList<Trace::Run>)

namespace {

// A fixed UTC origin makes every derived timestamp the same on every run.
const QDateTime origin(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC);

// "12.5 - 3": a present value per number, an absent one per dash.
Series series(const QString &text)
{
    Series result;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word == QLatin1String("-"))
            result << std::nullopt;
        else
            result << word.toDouble();
    }
    return result;
}

QString describe(const Series &values)
{
    QStringList words;
    for (const auto &value : values)
        words << (value ? QString::number(*value) : QStringLiteral("-"));
    return words.join(QLatin1Char(' '));
}

// One sample a minute, from origin.
QList<LatencySample> samples(const QString &text)
{
    QList<LatencySample> result;
    const Series values = series(text);
    for (qsizetype i = 0; i < values.size(); ++i)
        result << LatencySample{origin.addSecs(60 * i), values.at(i)};
    return result;
}

QString verdict(std::optional<bool> change)
{
    // nullopt means the record changed nothing, shown as a dot.
    if (!change)
        return QStringLiteral(".");
    return *change ? QStringLiteral("up") : QStringLiteral("down");
}

} // namespace

class tst_Reachability : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void verdicts_data();
    void verdicts();
    void historyKeepsItsLimit_data();
    void historyKeepsItsLimit();
    void latencyFigures_data();
    void latencyFigures();
    void runs_data();
    void runs();
    void dropStart_data();
    void dropStart();
    void normalized_data();
    void normalized();
};

void tst_Reachability::verdicts_data()
{
    QTest::addColumn<int>("failuresToMarkDown");
    QTest::addColumn<QString>("probes");
    QTest::addColumn<QString>("changes");
    QTest::addColumn<int>("failuresAfter");

    // record returns a value only on a change. With a threshold of 2, "- - - 12.5 13" gives: one
    // failure, nothing; two, down; three, nothing; 12.5, up, with the count reset; 13, nothing.
    QTest::addRow("down after two failures, up after one success") << 2 << "- - - 12.5 13" << ". down . up ." << 0;
    QTest::addRow("failures keep counting while down") << 2 << "- - -" << ". down ." << 3;
    QTest::addRow("first success gives a verdict") << 2 << "10" << "up" << 0;
    // With a threshold of 3, 5 gives up, two failures stay below the threshold, 7 resets the count
    // without a change, and the third of the next three failures gives down.
    QTest::addRow("a success in between starts the count again") << 3 << "5 - - 7 - - -" << "up . . . . . down" << 3;
    QTest::addRow("0 ms is an answer") << 2 << "- - 0" << ". down up" << 0;
    // A threshold of zero or below acts as 1, so every single failure while up gives down.
    QTest::addRow("threshold 0 acts as 1") << 0 << "- 5 -" << "down up down" << 1;
    QTest::addRow("negative threshold acts as 1") << -4 << "-" << "down" << 1;
}

void tst_Reachability::verdicts()
{
    QFETCH(int, failuresToMarkDown);
    QFETCH(QString, probes);
    QFETCH(QString, changes);
    QFETCH(int, failuresAfter);

    // The second argument is the history limit.
    ReachabilityTracker tracker(failuresToMarkDown, 40);
    QStringList seen;
    for (const auto &ms : series(probes))
        seen << verdict(tracker.record(ms, origin));
    QCOMPARE(seen.join(QLatin1Char(' ')), changes);
    QCOMPARE(tracker.consecutiveFailures, qint64(failuresAfter));
}

void tst_Reachability::historyKeepsItsLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("kept");

    // Once the limit is reached, the oldest entries are dropped. With 41 records holding values 0
    // to 40 and a limit of 40, the history runs from 1 to 40. A limit of zero or below keeps
    // nothing, yet the verdict is still tracked.
    QTest::addRow("41st record drops the oldest") << 40 << 41 << 40;
    QTest::addRow("under the limit keeps all") << 40 << 3 << 3;
    QTest::addRow("limit 0 keeps nothing") << 0 << 5 << 0;
    QTest::addRow("negative limit keeps nothing") << -1 << 5 << 0;
}

void tst_Reachability::historyKeepsItsLimit()
{
    QFETCH(int, limit);
    QFETCH(int, records);
    QFETCH(int, kept);

    ReachabilityTracker tracker(2, limit);
    for (int i = 0; i < records; ++i)
        tracker.record(double(i), origin.addSecs(i));

    const Series history = tracker.history();
    QCOMPARE(history.size(), kept);
    QCOMPARE(tracker.samples.size(), kept);
    if (kept > 0) {
        QCOMPARE(history.first(), double(records - kept));
        QCOMPARE(history.last(), double(records - 1));
        QCOMPARE(tracker.samples.last().date, origin.addSecs(records - 1));
    }
    // Every record was a success, 0.0 included, so the tracker ends up reachable.
    QCOMPARE(tracker.reachable, std::optional(true));
}

void tst_Reachability::latencyFigures_data()
{
    QTest::addColumn<QString>("probes");
    QTest::addColumn<Series>("last");
    QTest::addColumn<Series>("average");

    // The mean leaves out failures, so (10 + 20) / 2 = 15. The last latency is that of the newest
    // record, so a failure there gives nullopt. With no successes both figures are nullopt.
    QTest::addRow("failures are left out of the mean") << "10 - 20" << series("20") << series("15");
    QTest::addRow("newest failed") << "10 -" << series("-") << series("10");
    QTest::addRow("only failures") << "-" << series("-") << series("-");
    QTest::addRow("no samples") << "" << series("-") << series("-");
}

void tst_Reachability::latencyFigures()
{
    QFETCH(QString, probes);
    QFETCH(Series, last);
    QFETCH(Series, average);

    ReachabilityTracker tracker(2, 40);
    for (const auto &ms : series(probes))
        tracker.record(ms, origin);
    // The expected figures are single-element series, which lets one column carry an optional
    // value.
    QCOMPARE(tracker.lastLatency(), last.first());
    QCOMPARE(tracker.averageLatency(), average.first());
}

void tst_Reachability::runs_data()
{
    QTest::addColumn<Series>("values");
    QTest::addColumn<QList<Trace::Run>>("expected");

    QTest::addRow("empty") << series("") << QList<Trace::Run>{};
    // A run is a half-open index range with a presence flag: "1 2 - - 3" gives [0,2) present,
    // [2,4) absent and [4,5) present.
    QTest::addRow("alternating stretches")
        << series("1 2 - - 3") << QList<Trace::Run>{{0, 2, true}, {2, 4, false}, {4, 5, true}};
    QTest::addRow("all absent") << series("- - -") << QList<Trace::Run>{{0, 3, false}};
    QTest::addRow("single value") << series("7") << QList<Trace::Run>{{0, 1, true}};
}

void tst_Reachability::runs()
{
    QFETCH(Series, values);
    QFETCH(QList<Trace::Run>, expected);
    QVERIFY(Trace::runs(values) == expected);
}

void tst_Reachability::dropStart_data()
{
    QTest::addColumn<QList<LatencySample>>("history");
    QTest::addColumn<std::optional<QDateTime>>("expected");

    // dropStart is the time of the first sample in the trailing failure streak. For "5 - -" that
    // is the second sample, at origin + 60 s; for "- - 4 -" only index 3 counts, at +180 s. When
    // the newest sample answered, or there are none, the result is nullopt.
    QTest::addRow("start of the trailing failures") << samples("5 - -") << std::optional(origin.addSecs(60));
    QTest::addRow("every sample failed") << samples("- -") << std::optional(origin);
    QTest::addRow("earlier outage that ended") << samples("- - 4 -") << std::optional(origin.addSecs(180));
    QTest::addRow("newest answered") << samples("- 4") << std::optional<QDateTime>();
    QTest::addRow("no samples") << samples("") << std::optional<QDateTime>();
}

void tst_Reachability::dropStart()
{
    QFETCH(QList<LatencySample>, history);
    QFETCH(std::optional<QDateTime>, expected);
    QCOMPARE(Trace::dropStart(history), expected);
}

void tst_Reachability::normalized_data()
{
    QTest::addColumn<Series>("values");
    QTest::addColumn<double>("floor");
    QTest::addColumn<Series>("expected");

    QTest::addRow("empty") << series("") << 0.5 << series("");
    QTest::addRow("only failures") << series("- -") << 0.5 << series("- -");
    // Values are shifted so the smallest is 0, and absent entries stay absent. For example, "10
    // 30" spans 20 and gives 0 and 1.
    QTest::addRow("full range, gaps kept") << series("10 30 -") << 0.5 << series("0 1 -");
    QTest::addRow("single value") << series("10") << 0.5 << series("0");
    // A spread of 0.4 on values near 20 must come out as 0.4 / 5.1, not as full height.
    QTest::addRow("jitter is not blown up to full height") << series("20 20.4") << 0.5 << Series{0.0, 0.4 / 5.1};
    // The range of 0.1 is below the floor of 0.5, so 0.2 maps to (0.2 − 0.1) / 0.5 = 0.2.
    QTest::addRow("floor wins over a tiny range") << series("0.1 0.2") << 0.5 << Series{0.0, 0.2};
    // With zero span and zero floor the values still come out as 0.
    QTest::addRow("zero span gives 0") << series("0 0 -") << 0.0 << series("0 0 -");
}

void tst_Reachability::normalized()
{
    QFETCH(Series, values);
    QFETCH(double, floor);
    QFETCH(Series, expected);

    const Series result = Trace::normalized(values, floor);
    QCOMPARE(result.size(), expected.size());
    for (qsizetype i = 0; i < result.size(); ++i) {
        // Presence must agree, and present values must be within 1e-12, because the division gives
        // inexact doubles.
        const bool same = result.at(i).has_value() == expected.at(i).has_value()
            && (!result.at(i) || qAbs(*result.at(i) - *expected.at(i)) < 1e-12);
        if (!same)
            QFAIL(qPrintable(QStringLiteral("got %1, expected %2").arg(describe(result), describe(expected))));
    }
}

QTEST_GUILESS_MAIN(tst_Reachability)
#include "tst_Reachability.moc"
