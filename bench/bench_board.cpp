// The Lines board's costs: one full repaint of 50 lines, the idle load of 20 connected lines
// with the window open, what runs while the window is hidden, and the memory it takes.
#include <BoardLine.h>
#include <KeyedList.h>
#include <LinesPage.h>
#include <ManagerWindow.h>
#include <ShareStore.h>
#include <SignalLine.h>
#include <StoreEnvironment.h>

#include <QAbstractAnimation>
#include <QApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QEventLoop>
#include <QEventLoop>
#include <QTimer>

#include <ctime>

namespace {

// A demo store with `count` lines, each with a server of its own and 40 probes of history;
// the first `connected` of them mounted.
std::unique_ptr<ShareStore> boardStore(const QTemporaryDir &dir, int count, int connected)
{
    StoreEnvironment environment = StoreEnvironment::standard();
    environment.dataFolder = dir.filePath(QStringLiteral("data"));
    environment.settingsFile = dir.filePath(QStringLiteral("settings.conf"));
    auto store = std::make_unique<ShareStore>(environment);
    store->loadDemo();
    store->clearDemo();
    for (int i = 0; i < count; ++i) {
        const ShareSpec spec = ShareSpec::make(QUuid::createUuid(), QStringLiteral("Line %1").arg(i), ShareProtocol::smb,
                                               QStringLiteral("server-%1.local").arg(i), std::nullopt,
                                               QStringLiteral("share%1").arg(i), QStringLiteral("ann"), false, true);
        store->upsert(spec, std::nullopt);
        for (int sample = 0; sample < 40; ++sample)
            store->demoProbe(spec, 3.0 + (i % 7) + 2.0 * ((sample * 7 + i) % 5));
        if (i < connected) {
            store->demoMounted(spec, 8, 3);
            store->apply(LinkMachine::Event::mountAppeared(), spec.id);
        }
    }
    store->setToast(std::nullopt);
    // A returning user: the welcome guide, and its marching line, stay closed.
    store->settings().setDidShowWelcome(true);
    return store;
}

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Notes when and what repaints.
class PaintLog : public QObject
{
public:
    QElapsedTimer clock;
    QStringList seen;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            seen.append(QStringLiteral("%1 ms %2 %3 %4")
                            .arg(clock.elapsed())
                            .arg(watched->metaObject()->className(), static_cast<QWidget *>(watched)->accessibleName())
                            .arg(QDebug::toString(static_cast<QPaintEvent *>(event)->rect())));
        return false;
    }
};

int running(QObject *root)
{
    int count = 0;
    for (const QAbstractAnimation *animation : root->findChildren<QAbstractAnimation *>())
        count += animation->state() == QAbstractAnimation::Running;
    for (const QTimer *timer : root->findChildren<QTimer *>())
        count += timer->isActive();
    return count;
}

} // namespace

class bench_board : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fullRepaintOf50Lines()
    {
        QTemporaryDir dir;
        auto store = boardStore(dir, 50, 40);
        LinesPage page(*store);
        page.resize(1080, 680);
        page.show();
        KeyedList *board = page.board();
        QImage image(board->size(), QImage::Format_ARGB32_Premultiplied);
        board->render(&image); // the first drawing of each line fills its cache
        QBENCHMARK {
            board->render(&image);
        }
    }

    void idleLoadOf20ConnectedLines()
    {
        QTemporaryDir dir;
        auto store = boardStore(dir, 20, 20);
        ManagerWindow window(*store, dir.filePath(QStringLiteral("settings.conf")));
        window.present(ManagerPage::shares, false, std::nullopt);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(500);
        QList<BoardLine *> lines = window.findChildren<BoardLine *>();
        QCOMPARE(lines.size(), 20);
        QList<int> paints;
        for (const BoardLine *line : lines)
            paints.append(line->paintCount());

        // The store's loop: a tick to every line every 2 seconds, as the engine sends it.
        QTimer loop;
        loop.setInterval(2000);
        connect(&loop, &QTimer::timeout, store.get(), [&store] {
            for (const ShareSpec &spec : store->shares())
                store->apply(LinkMachine::Event::tick(), spec.id);
        });
        loop.start();
        PaintLog log;
        log.clock.start();
        for (BoardLine *line : lines)
            line->installEventFilter(&log);
        const double cpuBefore = processSeconds();
        QElapsedTimer wall;
        wall.start();
        // A plain event loop: QTest::qWait wakes every few milliseconds on its own, and
        // that would be counted as the board's.
        QEventLoop idle;
        QTimer::singleShot(20000, &idle, &QEventLoop::quit);
        idle.exec();
        const double cpu = processSeconds() - cpuBefore;
        const double percent = 100.0 * cpu / (wall.elapsed() / 1000.0);
        int repainted = 0;
        for (qsizetype i = 0; i < lines.size(); ++i)
            repainted += lines.at(i)->paintCount() != paints.at(i);
        qInfo("20 connected lines, window open: %.2f %% of one core over %.0f s; rows repainted: %d",
              percent, wall.elapsed() / 1000.0, repainted);
        if (repainted)
            qInfo().noquote() << log.seen.join(QLatin1Char('\n'));
        QVERIFY(percent < 1.0);
        QCOMPARE(repainted, 0);
    }

    void nothingRunsWhileHidden()
    {
        QTemporaryDir dir;
        auto store = boardStore(dir, 20, 10);
        ManagerWindow window(*store, dir.filePath(QStringLiteral("settings.conf")));
        window.present(ManagerPage::shares, false, std::nullopt);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Lines waiting to connect draw marching dashes while they are shown.
        for (const ShareSpec &spec : store->shares().mid(10, 3))
            store->mount(spec);
        QTRY_VERIFY(!window.findChildren<SignalLine *>().isEmpty());
        int marching = 0;
        for (const SignalLine *line : window.findChildren<SignalLine *>())
            marching += line->isMarching();
        QVERIFY(marching > 0);

        window.close();
        QTest::qWait(1000);
        const int count = running(&window);
        marching = 0;
        for (const SignalLine *line : window.findChildren<SignalLine *>())
            marching += line->isMarching();
        qInfo("window hidden: %d timers or animations running in it, %d lines marching", count, marching);
        QCOMPARE(count, 0);
        QCOMPARE(marching, 0);
    }

    void memoryWithTheWindowOpen()
    {
        QTemporaryDir dir;
        auto store = boardStore(dir, 50, 40);
        ManagerWindow window(*store, dir.filePath(QStringLiteral("settings.conf")));
        window.present(ManagerPage::shares, false, std::nullopt);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(500);
        const qint64 kib = residentKiB();
        qInfo("window open with 50 lines: RSS %.1f MB", kib / 1024.0);
        QVERIFY(kib > 0 && kib < 60 * 1024);
    }
};

QTEST_MAIN(bench_board)
#include "bench_board.moc"
