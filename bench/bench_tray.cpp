// The tray's costs with 50 lines: launch to the tray icon shown (files loaded, mount
// table read, the icon drawn and handed over), popover open to its first paint, and which
// timers run while the popover is closed and no window shows.

#include "../tests/Store/FakeServices.h"

#include "CoreServices.h"
#include "PopoverView.h"
#include "PopoverWindow.h"
#include "QuillmereApp.h"
#include "TrayIcon.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

namespace {

constexpr int Lines = 50;

// Notes the first paint of a widget.
class PaintWatch : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// Counts the timer events delivered in the process, by the receiver's class.
class TimerCount : public QObject
{
public:
    QMap<QByteArray, int> byReceiver;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer)
            ++byReceiver[QByteArray(watched->metaObject()->className()) + " in "
                         + (watched->parent() ? watched->parent()->metaObject()->className() : "nothing")];
        return false;
    }
};

} // namespace

class bench_tray : public QObject
{
    Q_OBJECT

    StoreFixture m_fixture;

    static StoreEnvironment environment(const StoreFixture &fixture)
    {
        StoreEnvironment environment = fixture.environment();
        environment.services.clock = std::make_shared<SystemClock>(); // real timers, as on a desktop
        return environment;
    }
    StoreEnvironment environment() const { return environment(m_fixture); }

    // Fifty saved lines in the fixture's files, mounted as the mount table says.
    static void seed(StoreFixture &fixture, bool mounted)
    {
        QList<ShareSpec> shares;
        for (int i = 0; i < Lines; ++i) {
            const ShareSpec spec = makeShare(QStringLiteral("Line %1").arg(i), QStringLiteral("server-%1.local").arg(i % 10),
                                             QStringLiteral("share-%1").arg(i));
            shares.append(spec);
            if (mounted)
                fixture.mountTable->volumes.append(volumeFor(spec, QStringLiteral("/media/share-%1").arg(i)));
        }
        ShareStore seeded(fixture.environment());
        seeded.start();
        for (const ShareSpec &spec : shares)
            seeded.upsert(spec, std::nullopt); // written to shares.json
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        seed(m_fixture, true);
    }

    void launchToTrayIcon()
    {
        QElapsedTimer clock;
        QList<qint64> runs;
        QList<qint64> started;
        for (int run = 0; run < 5; ++run) {
            QFile::remove(m_fixture.dataFile(QStringLiteral("activity.json"))); // every run starts alike
            clock.start();
            ShareStore store(environment());
            QuillmereApp app(store);
            TrayIcon tray(store);
            tray.show();
            runs.append(clock.nsecsElapsed());
            store.start();
            QCoreApplication::processEvents();
            started.append(clock.nsecsElapsed());
            QCOMPARE(store.shares().size(), Lines);
        }
        std::sort(runs.begin(), runs.end());
        std::sort(started.begin(), started.end());
        // The icon is shown before the engine starts; the engine's start (files, mount table,
        // re-armed lines) follows at once.
        qInfo("launch to tray icon, %d lines: median %.2f ms; with the engine started %.2f ms (limit 300 ms)",
              Lines, runs[2] / 1e6, started[2] / 1e6);
        QVERIFY(started[2] / 1e6 < 300);
    }

    void popoverOpenToFirstPaint()
    {
        ShareStore store(environment());
        store.start();
        QElapsedTimer clock;
        QList<qint64> first;
        QList<qint64> again;
        for (int run = 0; run < 5; ++run) {
            clock.start();
            PopoverWindow popover(store, {});
            PaintWatch watch;
            popover.view()->installEventFilter(&watch);
            popover.open(QRect(600, 0, 24, 24));
            while (!watch.painted)
                QCoreApplication::processEvents();
            first.append(clock.nsecsElapsed());
            popover.close();

            watch.painted = false;
            clock.start();
            popover.open(QRect(600, 0, 24, 24));
            while (!watch.painted)
                QCoreApplication::processEvents();
            again.append(clock.nsecsElapsed());
            popover.close();
        }
        std::sort(first.begin(), first.end());
        std::sort(again.begin(), again.end());
        qInfo("popover open to first paint, %d lines: first open (built) median %.2f ms, later opens %.2f ms "
              "(limit 50 ms)",
              Lines, first[2] / 1e6, again[2] / 1e6);
        QVERIFY(first[2] / 1e6 < 50);
    }

    // Every timer event the process handles over a few seconds, by receiver.
    void timersWhileIdle()
    {
        // Fifty idle lines whose servers answer at once.
        StoreFixture fixture;
        seed(fixture, false);
        fixture.probe->answers = QHash<QString, double>{};
        ShareStore store(environment(fixture));
        QuillmereApp app(store);
        TrayIcon tray(store);
        tray.show();
        store.start();
        app.popover()->open(QRect(600, 0, 24, 24));
        QTest::qWait(300);
        app.popover()->close();
        QTest::qWait(1000); // animations of the close run out

        TimerCount count;
        qApp->installEventFilter(&count);
        QTest::qWait(6500);
        qApp->removeEventFilter(&count);
        for (auto it = count.byReceiver.cbegin(); it != count.byReceiver.cend(); ++it)
            qInfo("%d timer events for %s", it.value(), it.key().constData());
        // Only the engine's timers (its beat, probes and retries, all owned by the store) run.
        for (auto it = count.byReceiver.cbegin(); it != count.byReceiver.cend(); ++it)
            QVERIFY2(it.key().endsWith(" in ShareStore"), it.key().constData());
    }
};

QTEST_MAIN(bench_tray)
#include "bench_tray.moc"
