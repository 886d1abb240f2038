/*
 * Tests the store's start-up, its two-second loop and how it reacts to wake and network-path
 * events, all against a StoreFixture whose fake clock, probe, mounter, mount table, notifier and
 * event source are driven by hand. saveLines seeds the fixture's files through a first store, so
 * the store under test starts from what an earlier run left behind. Time moves only through
 * clock->advance or the event handlers a test calls, and each check reads the counters the fakes
 * keep: mounts, probe starts, pending timers, authorization requests and logged events.
 */
#include "FakeServices.h"

#include "JsonFields.h"

#include <QTest>

// Start-up, the event sources and the two-second loop.
class tst_ShareStoreStart : public QObject
{
    Q_OBJECT

private:
    // Saves the lines through one started store, as an earlier run would have.
    static void saveLines(const StoreFixture &fixture, const QList<ShareSpec> &lines, const QList<ShareSpec> &connected)
    {
        // The earlier store is dropped when the helper returns, so only the store a test starts
        // next is alive.
        auto earlier = fixture.started();
        for (const ShareSpec &spec : lines)
            earlier->upsert(spec, std::nullopt);
        QStringList ids;
        // Connected lines are stored by their UUID text, the form connectedShares() returns.
        for (const ShareSpec &spec : connected)
            ids.append(JsonFields::uuidText(spec.id));
        // Written after the upserts and straight to the settings file, so the connected list is
        // exactly the given one, whatever the earlier store recorded.
        StoreSettings(fixture.settingsFile()).setConnectedShares(ids);
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void startsOnce()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        // A second start must not start the event source again or arm a second loop timer: one
        // start and one pending timer.
        store->start();
        QCOMPARE(fixture.events->starts, 1);
        QCOMPARE(fixture.clock->pending(), 1);

        // A store loaded with the demo ignores start and stays unstarted.
        auto demo = fixture.make();
        demo->loadDemo();
        demo->start();
        QVERIFY(!demo->isStarted());
    }

    void notificationPermissionAfterTheWelcome()
    {
        StoreFixture fixture;
        fixture.started();
        // The welcome has not been shown yet, so no permission request; after didShowWelcome is
        // set, the next started store asks exactly once.
        QCOMPARE(fixture.notifier->authorizationRequests, 0);
        StoreSettings(fixture.settingsFile()).setDidShowWelcome(true);
        fixture.started();
        QCOMPARE(fixture.notifier->authorizationRequests, 1);
    }

    // Only kept lines the user had connected, and that are not mounted already, mount
    // again at launch; they start on the loop's first pass.
    void rearmsTheConnectedLines()
    {
        StoreFixture fixture;
        const ShareSpec connected = makeShare(QStringLiteral("Connected"));
        // The last argument makes this line one that is not kept, so its connected mark alone does
        // not bring it back.
        const ShareSpec notKept = makeShare(QStringLiteral("Not kept"), QStringLiteral("b.local"), QStringLiteral("b"), false);
        const ShareSpec mounted = makeShare(QStringLiteral("Mounted"), QStringLiteral("c.local"));
        const ShareSpec forgotten = makeShare(QStringLiteral("Forgotten"), QStringLiteral("d.local"));
        // Four lines saved and three marked connected; the forgotten one is saved but not
        // connected.
        saveLines(fixture, {connected, notKept, mounted, forgotten}, {connected, notKept, mounted});
        fixture.mountTable->volumes = {volumeFor(mounted, QStringLiteral("/media/c"))};

        auto store = fixture.started();
        // The re-armed line waits until the current instant, due on the loop's first pass, and
        // nothing has been mounted yet.
        QCOMPARE(store->status(connected), ShareStatus::waiting(fixture.clock->current));
        QCOMPARE(store->status(notKept).kind, ShareStatus::Kind::idle);
        // The mount table already lists this line's volume, so it counts as connected and no mount
        // is started for it.
        QCOMPARE(store->status(mounted).kind, ShareStatus::Kind::connected);
        QCOMPARE(store->status(forgotten).kind, ShareStatus::Kind::idle);
        QVERIFY(fixture.mounter->mounts.isEmpty());

        // advance(0) runs the pass that is due now: one mount, for the connected line only, and
        // four probe calls, one for each saved line.
        fixture.clock->advance(0);
        QCOMPARE(fixture.mounter->mounts.size(), 1);
        QCOMPARE(fixture.mounter->mounts.first().spec.id, connected.id);
        QCOMPARE(fixture.probe->calls.size(), 4);
    }

    // The loop ticks every two seconds and probes once the interval has passed since the
    // last probe began, whoever started it.
    void theLoopPacesProbes()
    {
        StoreFixture fixture;
        saveLines(fixture, {makeShare(QStringLiteral("A"))}, {});
        fixture.probe->answers = QHash<QString, double>{{QStringLiteral("nas.local"), 2.0}};
        auto store = fixture.started();

        // Worked pacing with the 15-second default: the pass at 0 probes, the ticks up to 14 do
        // not, and the tick at 16 does, the first one 15 s or more after the last probe began.
        fixture.clock->advance(0);
        QCOMPARE(fixture.probe->started, 1);
        fixture.clock->advance(14);
        QCOMPARE(fixture.probe->started, 1);
        fixture.clock->advance(2);
        QCOMPARE(fixture.probe->started, 2);

        fixture.events->handlers.woke(); // probes now, so the loop waits 15 s from here
        QCOMPARE(fixture.probe->started, 3);
        // The wake probed at 16, so the ticks up to 30 do not probe and the tick at 32 does.
        fixture.clock->advance(14);
        QCOMPARE(fixture.probe->started, 3);
        fixture.clock->advance(2);
        QCOMPARE(fixture.probe->started, 4);

        // The new interval is read from the settings on later ticks, so a probe starts within the
        // next six seconds without a restart.
        StoreSettings(fixture.settingsFile()).setProbeInterval(1);
        fixture.clock->advance(6);
        QCOMPARE(fixture.probe->started, 5);
    }

    // A pass that changes nothing tells the views once, however many lines there are, and
    // not at all when there are none: the board then refreshes its rows once a beat.
    void aQuietPassPublishesOnce_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("publishes");
        QTest::addRow("no lines") << 0 << 0;
        QTest::addRow("one line") << 1 << 1;
        QTest::addRow("twenty lines") << 20 << 1;
    }

    void aQuietPassPublishesOnce()
    {
        QFETCH(int, lines);
        QFETCH(int, publishes);
        StoreFixture fixture;
        QList<ShareSpec> specs;
        for (int i = 0; i < lines; ++i)
            specs.append(makeShare(QStringLiteral("Line %1").arg(i), QStringLiteral("nas%1.local").arg(i)));
        saveLines(fixture, specs, {});
        // An empty answer table for the probe.
        fixture.probe->answers = QHash<QString, double>{};
        int published = 0;
        auto store = fixture.started();
        // The first pass runs before the counter is connected, so only the quiet pass at two
        // seconds is counted.
        fixture.clock->advance(0);
        connect(store.get(), &ShareStore::changed, this, [&] { ++published; });
        fixture.clock->advance(2);
        QCOMPARE(published, publishes);
    }

    void aWakeIsAlwaysLogged_data()
    {
        QTest::addColumn<bool>("reconnect");
        QTest::addRow("reconnect after wake") << true;
        QTest::addRow("no reconnect after wake") << false;
    }

    void aWakeIsAlwaysLogged()
    {
        QFETCH(bool, reconnect);
        StoreFixture fixture;
        StoreSettings(fixture.settingsFile()).setReconnectAfterWake(reconnect);
        auto store = fixture.started();
        const ShareSpec spec = makeShare(QStringLiteral("A"));
        store->upsert(spec, std::nullopt);
        store->mount(spec);
        // Error 80 leaves the line failed; the mount-table read count is taken as the baseline for
        // the wake.
        fixture.mounter->completeMount(MountOutcome::failed(80));
        const int reads = fixture.mountTable->reads;

        fixture.events->handlers.woke();
        QCOMPARE(store->events().first().message, QStringLiteral("Computer woke from sleep"));
        QCOMPARE(store->events().first().kind, ActivityEvent::Kind::info);
        QCOMPARE(fixture.mountTable->reads, reads + 1);
        QCOMPARE(fixture.probe->calls.size(), 1);
        // The wake is logged as info whatever the setting, rereads the mount table once and probes
        // once; only with reconnectAfterWake does the failed line go back to waiting.
        QCOMPARE(store->status(spec).kind, reconnect ? ShareStatus::Kind::waiting : ShareStatus::Kind::failed);
    }

    void networkChanges()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec spec = makeShare(QStringLiteral("A"));
        store->upsert(spec, std::nullopt);
        store->mount(spec);
        fixture.mounter->completeMount(MountOutcome::failed(80));
        const auto report = [&](bool satisfied, const QStringList &interfaces) {
            // The signature is built from the satisfied flag and the interface names, the same
            // value the handler receives.
            fixture.events->handlers.networkPathChanged(SystemEvents::pathSignature(satisfied, interfaces), satisfied);
        };
        const qsizetype logged = store->events().size();

        report(true, {QStringLiteral("eth0")});
        report(true, {QStringLiteral("eth0")});
        // A satisfied path with the same signature twice logs nothing, not even the first time.
        QCOMPARE(store->events().size(), logged);

        report(false, {QStringLiteral("eth0")});
        QCOMPARE(store->events().first().message, QStringLiteral("Network connection lost"));
        // Losing the path logs the loss but neither probes nor retries: the failed line stays
        // failed.
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::failed);
        QVERIFY(fixture.probe->calls.isEmpty());

        report(true, {QStringLiteral("wlan0")});
        QCOMPARE(store->events().first().message, QStringLiteral("Network changed"));
        // A new satisfied signature logs a change, gives the failed line a retry two seconds from
        // now and probes once.
        QCOMPARE(store->status(spec), ShareStatus::waiting(fixture.clock->current.addSecs(2)));
        QCOMPARE(fixture.probe->calls.size(), 1);
        // The flag's word comes first and a bar follows; with no interfaces nothing comes after
        // the bar.
        QCOMPARE(SystemEvents::pathSignature(false, {}), QStringLiteral("unsatisfied|"));
    }
};

QTEST_GUILESS_MAIN(tst_ShareStoreStart)
#include "tst_ShareStoreStart.moc"
