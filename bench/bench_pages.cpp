// The pages at their sizes that matter: the Signal Log page with a full log of 500 entries
// (opening it, then scrolling it through, frame by frame), and a route card whose diagram
// holds 200 lines (building it, and laying it out again after a republish). Times are the
// main thread's own CPU time, so that other work on the machine does not inflate them.
#include "FakeServices.h"

#include <PageScrollArea.h>
#include <RouteDiagram.h>
#include <RoutePanel.h>
#include <SignalLogPage.h>
#include <Theme.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <time.h>

namespace {

constexpr int logEntries = 500;
constexpr int routeLines = 200;
// Every timing verified below must stay under this many milliseconds of the main thread's CPU
// time.
constexpr double frameBudgetMs = 16.0;

// Time spent by this thread: other work on a busy machine does not count against a frame.
class FrameTimer
{
public:
    void start() { m_start = now(); }
    void restart() { start(); }

private:
    friend double elapsedMs(const FrameTimer &timer);
    // CLOCK_THREAD_CPUTIME_ID counts only CPU time used by the calling thread, in milliseconds
    // here, so waiting and other processes add nothing; start and elapsedMs must run on the same
    // thread.
    static double now()
    {
        timespec spec{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spec);
        return spec.tv_sec * 1e3 + spec.tv_nsec / 1e6;
    }
    double m_start = 0;
};

double elapsedMs(const FrameTimer &timer)
{
    return FrameTimer::now() - timer.m_start;
}

// logEntries events cycling through every kind; every third has no name, every seventh a longer
// message, and each is 1500 s older than the one before, so entry 499 is 748500 s before now.
QList<ActivityEvent> fullLog(const QDateTime &now)
{
    using Kind = ActivityEvent::Kind;
    const QList<Kind> kinds = ActivityEvent::allKinds();
    QList<ActivityEvent> events;
    for (int i = 0; i < logEntries; ++i) {
        const Kind kind = kinds.at(i % kinds.size());
        std::optional<QString> name;
        if (i % 3 != 0)
            name = QStringLiteral("Line %1").arg(i % 17);
        QString message = QStringLiteral("Lost connection to smb://maya@studio-nas.local/Projects");
        if (i % 7 == 0)
            message += QStringLiteral(" after the server stopped answering three checks in a row.");
        events.append({QUuid::createUuid(), now.addSecs(-qint64(i) * 1500), kind, name, message});
    }
    return events;
}

} // namespace

class bench_pages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::setAppearanceOverride(Appearance::light); }

    // The log is written as activity.json before started() loads it; the comparison checks that
    // all 500 entries came through.
    void signalLogOpensAndScrolls()
    {
        StoreFixture fixture;
        QDir().mkpath(fixture.dataFolder());
        QJsonArray saved;
        for (const ActivityEvent &event : fullLog(fixture.clock->current))
            saved.append(event.toJson());
        QFile file(fixture.dataFile(QStringLiteral("activity.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(saved).toJson(QJsonDocument::Compact));
        file.close();
        fixture.make()->settings().setLogRetentionDays(0);
        auto store = fixture.started();
        QCOMPARE(store->events().size(), logEntries);

        // As in the running application, the window's fonts and styles are in use already.
        {
            // A page on a separate empty store is shown and rendered once, and destroyed at the
            // end of this block, so the timed page does not pay for first use of fonts and styles.
            StoreFixture other;
            auto empty = other.make();
            SignalLogPage warm(*empty);
            warm.resize(884, 640);
            warm.show();
            warm.grab();
        }

        FrameTimer timer;
        timer.start();
        SignalLogPage page(*store);
        page.resize(884, 640);
        page.show();
        // build covers construction and show; open adds the first grab, one rendered frame.
        const double build = elapsedMs(timer);
        page.grab();
        const double open = elapsedMs(timer);

        // The remaining rows come a batch per turn of the loop: each turn is one frame.
        double worstBatch = 0;
        double worstBatchWork = 0;
        int batches = 0;
        // Runs until every entry is shown; each turn handles pending events, which add a batch,
        // then renders, and worstBatchWork is the part before rendering.
        while (page.shownEntries() < logEntries) {
            timer.restart();
            QCoreApplication::processEvents();
            worstBatchWork = std::max(worstBatchWork, elapsedMs(timer));
            page.grab();
            worstBatch = std::max(worstBatch, elapsedMs(timer));
            ++batches;
        }

        QScrollBar *bar = page.list()->verticalScrollBar();
        double worst = 0;
        double total = 0;
        int frames = 0;
        // Scrolls in 48-pixel steps from the top to the maximum inclusive; value 0 always runs, so
        // frames is at least 1 for the mean.
        for (int value = 0; value <= bar->maximum(); value += 48) {
            timer.restart();
            bar->setValue(value);
            page.grab();
            const double frame = elapsedMs(timer);
            worst = std::max(worst, frame);
            total += frame;
            ++frames;
        }
        // Cost of logging one more entry while the page is open, including the frame that shows
        // it.
        timer.restart();
        store->log(ActivityEvent::Kind::dropped, QStringLiteral("Projects"), QStringLiteral("Lost connection"));
        page.grab();
        const double newEntry = elapsedMs(timer);

        qInfo("Signal Log, %d entries: open %.1f ms (build %.1f, first frame %.1f); %d more batches, worst %.2f ms "
              "(%.2f ms before its frame); "
              "scroll %d frames, worst %.2f ms, mean %.2f ms; a new entry %.2f ms",
              logEntries, open, build, open - build, batches, worstBatch, worstBatchWork, frames, worst, total / frames, newEntry);
        QVERIFY2(open < frameBudgetMs, "opening took longer than 16 ms");
        QVERIFY2(worstBatch < frameBudgetMs, "a batch of rows took longer than 16 ms");
        QVERIFY2(worst < frameBudgetMs, "a scrolling frame took longer than 16 ms");
    }

    void routeCardWithTwoHundredLines()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        QList<ShareSpec> shares;
        for (int i = 0; i < routeLines; ++i)
            shares.append(makeShare(QStringLiteral("Line %1").arg(i), QStringLiteral("server-%1.example.com").arg(i % 40),
                                    QStringLiteral("share%1").arg(i)));
        store->setShares(shares);
        // The route holds every second share, 100 of the 200.
        Profile route{QUuid::createUuid(), QStringLiteral("Office"), QStringLiteral("building.2"), {}, false};
        for (int i = 0; i < routeLines; i += 2)
            route.shareIDs.append(shares.at(i).id);
        store->setProfiles({route});

        FrameTimer timer;
        timer.start();
        // Building includes sendPostedEvents, so work the card defers during construction is
        // counted.
        RoutePanel card(store.get(), route.id);
        card.resize(852, card.sizeHint().height());
        card.show();
        QCoreApplication::sendPostedEvents();
        const double build = elapsedMs(timer);

        double worst = 0;
        // Ten rounds, each renaming one more share and republishing all of them; the time covers
        // the republish, the layout and the resize to the new size hint.
        for (int round = 0; round < 10; ++round) {
            shares[round].name = QStringLiteral("Renamed %1").arg(round);
            timer.restart();
            store->setShares(shares);
            QCoreApplication::sendPostedEvents();
            card.layout()->activate();
            card.resize(852, card.sizeHint().height());
            worst = std::max(worst, elapsedMs(timer));
        }
        timer.restart();
        card.grab();
        const double paint = elapsedMs(timer);
        qInfo("Route card, %d lines on 40 servers: build %.1f ms; layout after a republish, worst of 10 %.2f ms; "
              "one full paint %.2f ms",
              routeLines, build, worst, paint);
        QVERIFY2(worst < frameBudgetMs, "laying the card out took longer than 16 ms");
    }
};

int main(int argc, char *argv[])
{
    // Offscreen unless a platform is chosen, and test-mode standard paths so the fixtures do not
    // touch the user's own folders.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    bench_pages bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "bench_pages.moc"
