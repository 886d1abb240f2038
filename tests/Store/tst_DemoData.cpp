/*
 * Checks the store's demo mode: loadDemo fills a fixed picture of lines, routes, log entries,
 * server histories and one volume mounted elsewhere, and the demo calls (demoProbe, demoMounted,
 * demoEjected, demoDropped, clearDemo) move that picture on without reaching the mounter or the
 * disk. Each test builds its own StoreFixture and uses make(), not started(), so the store is
 * never started. The test then reads back statuses, runtime entries, events and server trackers.
 * The last tests show that the demo calls do nothing outside demo mode, and that clearDemo empties
 * the demo lists while the store stays in demo mode.
 */
#include "FakeServices.h"

#include <QDir>
#include <QTest>

class tst_DemoData : public QObject
{
    Q_OBJECT

private:
    // value_or keeps a misspelt or missing name from throwing: the test gets a default-built
    // ShareSpec, and the comparisons on it fail instead.
    static ShareSpec named(const ShareStore &store, const QString &name)
    {
        const std::optional<ShareSpec> spec = store.share(name);
        return spec.value_or(ShareSpec{});
    }

private Q_SLOTS:
    // Test mode sends QStandardPaths to test locations, so the store's files never land in the
    // user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void loadsAConsistentPicture()
    {
        StoreFixture fixture;
        // make(), not started(): nothing but loadDemo sets the state read below.
        auto store = fixture.make();
        store->loadDemo();
        using Kind = ShareStatus::Kind;
        // The demo lines in the order the store lists them, each with the status kind it must
        // show.
        const QList<QPair<QString, Kind>> expected{
            {QStringLiteral("Projects"), Kind::connected}, {QStringLiteral("Media Library"), Kind::connected},
            {QStringLiteral("Finance"), Kind::serverDown}, {QStringLiteral("Backups"), Kind::connected},
            {QStringLiteral("Cold Archive"), Kind::stale},  {QStringLiteral("Client Drop"), Kind::idle},
        };
        QCOMPARE(store->shares().size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const ShareSpec spec = store->shares().at(i);
            QCOMPARE(spec.name, expected.at(i).first);
            QCOMPARE(store->status(spec).kind, expected.at(i).second);
            // A stale line is still mounted, only not answering, so it counts as mounted and has a
            // health reading; serverDown and idle lines have neither a volume nor health.
            const bool mounted = expected.at(i).second == Kind::connected || expected.at(i).second == Kind::stale;
            QCOMPARE(store->isMounted(spec), mounted);
            QCOMPARE(store->runtime().value(spec.id).health.has_value(), mounted);
        }
        QCOMPARE(store->runtime().value(named(*store, QStringLiteral("Projects")).id).volume->mountPoint,
                 QStringLiteral("/media/Projects"));
        QCOMPARE(store->runtime().value(named(*store, QStringLiteral("Projects")).id).health,
                 VolumeHealth::healthy(8'000'000'000'000, 3'100'000'000'000));

        // The log is newest first: its head is dated 60 s before the fake clock's now, and index 5
        // is the wake-from-sleep entry.
        QCOMPARE(store->events().size(), 15);
        QCOMPARE(store->events().first().date, fixture.clock->current.addSecs(-60));
        QCOMPARE(store->events().at(5).message, QStringLiteral("Computer woke from sleep"));
        QCOMPARE(store->profiles().size(), 3);
        // The first of the three routes is the active one.
        QCOMPARE(store->activeProfileID(), store->profiles().first().id);
        // One volume is not claimed by any line; it is a guest login to a share called Public.
        QCOMPARE(store->otherVolumes().size(), 1);
        QCOMPARE(store->otherVolumes().first().share, QStringLiteral("Public"));
        QCOMPARE(store->otherVolumes().first().user, QStringLiteral("GUEST"));

        // One tracker per demo station (four, as demoStations below). Each has 40 samples, and the
        // newest is 15 s old.
        QCOMPARE(store->servers().size(), 4);
        for (const ReachabilityTracker &tracker : store->servers()) {
            QCOMPARE(tracker.samples.size(), 40);
            QCOMPARE(tracker.samples.last().date, fixture.clock->current.addSecs(-15));
        }
        // Every Projects sample is a latency within 1.65 of 2.4, so between 0.75 and 4.05;
        // sample.ms being set also means no probe in the history failed.
        const ReachabilityTracker studio = store->servers().value(named(*store, QStringLiteral("Projects")).serverKey());
        for (const LatencySample &sample : studio.samples)
            QVERIFY(sample.ms && std::abs(*sample.ms - 2.4) <= 1.65);
        const ReachabilityTracker finance = store->servers().value(named(*store, QStringLiteral("Finance")).serverKey());
        // Finance's server is down after 9 failures in a row, which is why Finance shows
        // serverDown.
        QCOMPARE(finance.reachable, false);
        QCOMPARE(finance.consecutiveFailures, 9);
        const ReachabilityTracker archive = store->servers().value(named(*store, QStringLiteral("Cold Archive")).serverKey());
        QCOMPARE(archive.reachable, true);
        // Cold Archive's server is reachable, but its history has a gap: samples 17 and 18 carry
        // no latency and 19 does.
        QVERIFY(!archive.samples.at(17).ms && !archive.samples.at(18).ms && archive.samples.at(19).ms);

        // A second load builds the picture again with fresh ids: no key from the first load
        // survives, there are again 6 runtime entries, and no data folder was ever written.
        const QList<QUuid> firstIDs = store->runtime().keys();
        store->loadDemo();
        for (const QUuid &id : firstIDs)
            QVERIFY(!store->runtime().contains(id));
        QCOMPARE(store->runtime().size(), 6);
        QVERIFY(!QDir(fixture.dataFolder()).exists());
    }

    void aServerThatStopsAnsweringDropsItsLines()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        store->loadDemo();
        const ShareSpec projects = named(*store, QStringLiteral("Projects"));
        // One missed probe is not enough to drop the server: the log still holds its 15 entries.
        store->demoProbe(projects, std::nullopt);
        QCOMPARE(store->events().size(), 15);
        // The second miss drops the server. The log is newest first, so the server's message was
        // logged first, then the three lines on it in list order (Projects, Media Library,
        // Backups).
        store->demoProbe(projects, std::nullopt);
        QCOMPARE(messages(*store).mid(0, 4),
                 (QStringList{QStringLiteral("Lost connection to ") + named(*store, QStringLiteral("Backups")).displayURL(),
                              QStringLiteral("Lost connection to ") + named(*store, QStringLiteral("Media Library")).displayURL(),
                              QStringLiteral("Lost connection to ") + projects.displayURL(),
                              QStringLiteral("studio-nas.local stopped answering")}));
        QCOMPARE(store->status(projects).kind, ShareStatus::Kind::serverDown);

        // One answering probe brings the server back. Its message lands at index 3, under three
        // "Back online" entries for its lines, the same order as when they were dropped.
        store->demoProbe(projects, 2.0);
        QCOMPARE(store->events().at(3).message, QStringLiteral("studio-nas.local is reachable again"));
        QCOMPARE(store->status(projects).kind, ShareStatus::Kind::connected);
        QCOMPARE(messages(*store).mid(0, 3).filter(QStringLiteral("Back online")).size(), 3);
    }

    void mountingAndEjectingInTheDemo()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        store->loadDemo();
        const ShareSpec drop = named(*store, QStringLiteral("Client Drop"));
        // In demo mode the mount only moves the line to connecting; it waits there until
        // demoMounted supplies the volume.
        store->mount(drop);
        QCOMPARE(store->status(drop).kind, ShareStatus::Kind::connecting);
        // demoMounted's two numbers become the health readings in units of 10^12, so 2 and 1 give
        // 2'000'000'000'000 and 1'000'000'000'000; the mount point and fsType come from the demo's
        // data for this line.
        store->demoMounted(drop, 2, 1);
        const ShareRuntime runtime = store->runtime().value(drop.id);
        QCOMPARE(runtime.volume->mountPoint, QStringLiteral("/media/drop"));
        QCOMPARE(runtime.volume->fsType, QStringLiteral("webdav"));
        QCOMPARE(runtime.health, VolumeHealth::healthy(2'000'000'000'000, 1'000'000'000'000));
        QCOMPARE(store->events().first().message, QStringLiteral("Mounted at /media/drop"));
        QCOMPARE(store->status(drop).kind, ShareStatus::Kind::connected);

        // The eject removes the volume and is logged as "Ejected".
        store->demoEjected(drop);
        QVERIFY(!store->isMounted(drop));
        QCOMPARE(store->status(drop).kind, ShareStatus::Kind::connected);
        QCOMPARE(store->events().first().message, QStringLiteral("Ejected"));

        // The mount and the eject never reached the fake mounter, and nothing was saved to
        // settings.
        QVERIFY(fixture.mounter->mounts.isEmpty());
        QVERIFY(fixture.mounter->plainCalls.isEmpty());
        QVERIFY(!QFile::exists(fixture.settingsFile()));
    }

    void demoOperationsNeedDemoMode()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        const ShareSpec spec = makeShare(QStringLiteral("A"));
        // A real line outside demo mode; every demo call below must leave it, the log and the
        // server trackers untouched.
        store->setShares({spec});
        store->demoProbe(spec, std::nullopt);
        store->demoMounted(spec, 1, 1);
        store->demoDropped(spec);
        store->demoEjected(spec);
        store->clearDemo();
        QCOMPARE(store->shares().size(), 1);
        QVERIFY(store->events().isEmpty());
        QVERIFY(store->servers().isEmpty());

        // After a real load, clearDemo empties lines, routes, log and other volumes. It keeps the
        // four server trackers, and the store stays in demo mode.
        store->loadDemo();
        store->clearDemo();
        QVERIFY(store->shares().isEmpty() && store->profiles().isEmpty() && store->events().isEmpty());
        QVERIFY(store->otherVolumes().isEmpty());
        QCOMPARE(store->servers().size(), 4);
        QVERIFY(store->demoMode());
    }

    void demoStations()
    {
        // Static: readable without a store. Station 2 speaks AFP and station 3 uses port 5005.
        QCOMPARE(ShareStore::demoStations().size(), 4);
        QCOMPARE(ShareStore::demoStations().at(2).proto, ShareProtocol(ShareProtocol::afp));
        QCOMPARE(ShareStore::demoStations().at(3).port, 5005);
    }
};

QTEST_GUILESS_MAIN(tst_DemoData)
#include "tst_DemoData.moc"
