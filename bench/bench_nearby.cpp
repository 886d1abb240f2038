// The nearby servers list under a crowded network: N services announced one at a time,
// each resolved, then withdrawn one at a time. Reports the slowest single change (what the
// main thread would stall on for one announcement) and the whole run, for 100, 1000 and
// 5000 services. Each change also hands the list over as the browser publishes it, and the
// copy a view holds is detached as the next change writes.

#include "ServerList.h"

#include <QElapsedTimer>
#include <QTest>

class bench_nearby : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void arrivingAndLeaving_data()
    {
        QTest::addColumn<int>("services");
        QTest::addRow("100") << 100;
        QTest::addRow("1000") << 1000;
        QTest::addRow("5000") << 5000;
    }

    void arrivingAndLeaving()
    {
        QFETCH(int, services);
        QStringList names;
        for (int i = 0; i < services; ++i)
            names << QStringLiteral("Caf\u00E9 Server %1").arg((i * 7919) % services);

        qint64 worst = 0;
        QElapsedTimer run;
        QBENCHMARK_ONCE {
            run.start();
            ServerList list;
            QList<DiscoveredServer> shown;
            QElapsedTimer change;
            const auto publish = [&] {
                shown = list.servers();
                worst = std::max(worst, change.nsecsElapsed());
            };
            for (const QString &name : std::as_const(names)) {
                change.start();
                list.add(ShareProtocol::smb, name);
                publish();
            }
            for (const QString &name : std::as_const(names)) {
                change.start();
                list.resolve(ShareProtocol::smb, name, QStringLiteral("host.local."), 445);
                publish();
            }
            for (const QString &name : std::as_const(names)) {
                change.start();
                list.remove(ShareProtocol::smb, name);
                publish();
            }
        }
        qInfo("%d services: slowest change %.3f ms, whole run %.1f ms", services, worst / 1e6, run.nsecsElapsed() / 1e6);
        // A frame's worth of stall at most for any one announcement.
        QVERIFY2(worst < 50'000'000, qPrintable(QStringLiteral("%1 ms").arg(worst / 1e6)));
    }
};

QTEST_GUILESS_MAIN(bench_nearby)
#include "bench_nearby.moc"
