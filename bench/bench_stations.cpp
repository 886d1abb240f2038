// The share editor's "On this network" column under a crowded network: a browser publishes
// N services arriving one at a time, each resolved, then withdrawn one at a time, and the
// column follows every publish. Reports the slowest turn of the main thread (the publish,
// the column's update and the events it leaves for that turn: layout, repaint, animation
// steps) for 100, 1000 and 5000 services, in the main thread's own CPU time so that other
// work on the machine does not inflate it.

#include "FakeServerBrowser.h"
#include "ServerList.h"
#include "StationList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTest>

#include <ctime>

namespace {

qint64 threadNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

class bench_stations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void arrivingResolvingLeaving_data()
    {
        QTest::addColumn<int>("services");
        QTest::addColumn<bool>("bounded"); // whether a turn must stay under 50 ms
        QTest::addRow("100") << 100 << true;
        QTest::addRow("1000") << 1000 << true;
        QTest::addRow("5000") << 5000 << false;
    }

    void arrivingResolvingLeaving()
    {
        QFETCH(int, services);
        QFETCH(bool, bounded);
        QStringList names;
        for (int i = 0; i < services; ++i)
            names << QStringLiteral("Caf\u00E9 Server %1").arg((i * 7919) % services);

        FakeServerBrowser browser;
        StationList stations;
        stations.resize(236, 640);
        QObject::connect(&browser, &ServerBrowser::serversChanged, &stations,
                         [&] { stations.setServers(browser.servers()); });
        stations.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stations));
        browser.start();

        ServerList list;
        qint64 turnStart = 0;
        QElapsedTimer run;
        qint64 worst[3] = {0, 0, 0};
        const auto publish = [&](int phase) {
            browser.found(list.servers());
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            worst[phase] = std::max(worst[phase], threadNanoseconds() - turnStart);
        };
        run.start();
        for (const QString &name : std::as_const(names)) {
            turnStart = threadNanoseconds();
            list.add(ShareProtocol::smb, name);
            publish(0);
        }
        for (const QString &name : std::as_const(names)) {
            turnStart = threadNanoseconds();
            list.resolve(ShareProtocol::smb, name, QStringLiteral("host.local."), 445);
            publish(1);
        }
        QCOMPARE(stations.rows().size(), services);
        for (const QString &name : std::as_const(names)) {
            turnStart = threadNanoseconds();
            list.remove(ShareProtocol::smb, name);
            publish(2);
        }
        QVERIFY(stations.rows().isEmpty());
        const qint64 slowest = std::max({worst[0], worst[1], worst[2]});
        qInfo("%d services: slowest turn %.2f ms (arriving %.2f, resolving %.2f, leaving %.2f), whole run %.0f ms wall",
              services, slowest / 1e6, worst[0] / 1e6, worst[1] / 1e6, worst[2] / 1e6, run.nsecsElapsed() / 1e6);
        // Nothing a user would see as a freeze.
        if (bounded)
            QVERIFY2(slowest < 50'000'000, qPrintable(QStringLiteral("%1 ms").arg(slowest / 1e6)));
    }
};

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    bench_stations bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "bench_stations.moc"
