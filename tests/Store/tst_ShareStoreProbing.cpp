/*
 * Tests how ShareStore probes each server and then health-checks the mounted volumes, driving
 * fakes from a StoreFixture instead of a network and filesystem. The order of a pass matters.
 * probeAll records one probe call per server. Answering those calls starts health checks for the
 * mounted lines. Answering or timing out the checks ends the pass and runs its completion
 * callback. The fixture's clock, mount table, mounter and notifier are shared by the store and the
 * test, so each assertion reads state the fakes just pushed in, through status, servers, events,
 * runtime or posted notifications.
 */
#include "FakeServices.h"

#include "Fmt.h"

#include <QTest>

// Server probing and the health checks that follow it.
class tst_ShareStoreProbing : public QObject
{
    Q_OBJECT

private:
    // Runs the probe half of a pass: any health checks it starts are left pending for the caller.
    // A host missing from answers counts as not answering, so an empty map is a round in which
    // every server misses.
    static void pass(StoreFixture &fixture, ShareStore &store, const QHash<QString, double> &answers)
    {
        // The probe calls must exist before answerAll can answer them, so probeAll has to run
        // first.
        store.probeAll();
        fixture.probe->answerAll(answers);
    }

    // A saved line "A" on nas.local, mounted at /media/a.
    static ShareSpec mountedLine(StoreFixture &fixture, ShareStore &store)
    {
        const ShareSpec spec = makeShare(QStringLiteral("A"));
        store.upsert(spec, std::nullopt);
        // The volume list is filled in before changed() is raised, so the store sees the new mount
        // as soon as it is notified.
        fixture.mountTable->volumes = {volumeFor(spec, QStringLiteral("/media/a"))};
        fixture.mountTable->changed();
        return spec;
    }

    // Lets the health checks of the running pass end without an answer (timed out).
    static void timeOutHealthChecks(StoreFixture &fixture)
    {
        // Answers the oldest pending check with no result until none are left. Any check started
        // by an answer is also drained before the loop ends.
        while (!fixture.staleCheck->calls.isEmpty())
            fixture.staleCheck->answer(std::nullopt);
    }

private Q_SLOTS:
    // Test mode sends QStandardPaths lookups, and so the store's settings, to a separate test
    // location rather than the user's real one.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void oneProbePerServer()
    {
        // A on "NAS.local" and B on "nas.local" share port 445 and fold into one server; C's port
        // 4455 makes a second one. That gives two probe calls.
        StoreFixture fixture;
        auto store = fixture.started();
        store->upsert(makeShare(QStringLiteral("A"), QStringLiteral("NAS.local")), std::nullopt);
        store->upsert(makeShare(QStringLiteral("B"), QStringLiteral("nas.local")), std::nullopt);
        ShareSpec otherPort = makeShare(QStringLiteral("C"), QStringLiteral("nas.local"));
        otherPort.port = 4455;
        store->upsert(otherPort, std::nullopt);

        store->probeAll();
        QCOMPARE(fixture.probe->calls.size(), 2);
        QCOMPARE(fixture.probe->calls.at(0).host, QStringLiteral("nas.local")); // the last share of a server wins
        QCOMPARE(fixture.probe->calls.at(0).port, 445);
        // Each probe is given a 3 second timeout, and the pass stamps lastProbe with the clock
        // time at which it started.
        QCOMPARE(fixture.probe->calls.at(0).timeout, 3.0);
        QCOMPARE(fixture.probe->calls.at(1).port, 4455);
        QCOMPARE(store->lastProbe(), fixture.clock->current);
        fixture.probe->answerAll({{QStringLiteral("nas.local"), 2.0}});
        // nas.local:4455 got no answer, yet it still has a tracker of its own. So trackers are
        // keyed by host and port, not by whether the server answered.
        QCOMPARE(store->servers().size(), 2);
    }

    void reachabilityFlipsReachTheLog()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec a = makeShare(QStringLiteral("A"));
        const ShareSpec b = makeShare(QStringLiteral("B"), QStringLiteral("nas.local"), QStringLiteral("media"));
        store->upsert(a, std::nullopt);
        store->upsert(b, std::nullopt);
        fixture.mountTable->volumes = {volumeFor(a, QStringLiteral("/media/a")), volumeFor(b, QStringLiteral("/media/b"))};
        fixture.mountTable->changed();
        // Mount events logged so far; everything after this checks that no further events were
        // added.
        const qsizetype mounted = store->events().size();

        pass(fixture, *store, {{QStringLiteral("nas.local"), 2.0}}); // first answer: known, not logged
        // Each of the two mounts has one health check from the first pass. Their timing out adds
        // no log entry.
        for (int i = 0; i < 2; ++i)
            fixture.staleCheck->answer(std::nullopt);
        QCOMPARE(store->events().size(), mounted);

        pass(fixture, *store, {});
        timeOutHealthChecks(fixture);
        // With the default settings a single missed round leaves the lines connected; the second
        // consecutive miss marks both of them serverDown.
        QCOMPARE(store->status(a).kind, ShareStatus::Kind::connected); // one miss is noise
        pass(fixture, *store, {});
        timeOutHealthChecks(fixture);
        QCOMPARE(store->status(a).kind, ShareStatus::Kind::serverDown);
        QCOMPARE(store->status(b).kind, ShareStatus::Kind::serverDown);
        QVERIFY(messages(*store).contains(QStringLiteral("nas.local stopped answering")));
        // The gap stamp is the down arrow followed by the clock time of the pass that marked the
        // server down.
        QCOMPARE(store->gapStamp(a), QStringLiteral("▼ ") + Fmt::clock(fixture.clock->current));

        // The server answers again; its lines are back once their mounts answer.
        pass(fixture, *store, {{QStringLiteral("nas.local"), 2.0}});
        QVERIFY(messages(*store).contains(QStringLiteral("nas.local is reachable again")));
        // A server that answers again does not bring back its lines by itself. Each line waits for
        // its own mount's healthy answer, and each logs its own "Back online", two here.
        QCOMPARE(store->status(a).kind, ShareStatus::Kind::serverDown);
        QCOMPARE(messages(*store).filter(QStringLiteral("Back online")).size(), 0);
        for (int i = 0; i < 2; ++i)
            fixture.staleCheck->answer(VolumeHealth::healthy(1000, 400));
        QCOMPARE(store->status(a).kind, ShareStatus::Kind::connected);
        QCOMPARE(store->status(b).kind, ShareStatus::Kind::connected);
        QCOMPARE(messages(*store).filter(QStringLiteral("Back online")).size(), 2);
    }

    void aNewServerThatNeverAnsweredIsLoggedAtOnceWithOneFailure()
    {
        StoreFixture fixture;
        // Written to the settings file before started(), so the store uses it from the start. With
        // a threshold of 1, a server that never answered is logged after its first miss.
        StoreSettings(fixture.settingsFile()).setFailuresToMarkDown(1);
        auto store = fixture.started();
        const ShareSpec spec = makeShare(QStringLiteral("A"));
        store->upsert(spec, std::nullopt);
        pass(fixture, *store, {});
        QCOMPARE(messages(*store), QStringList{QStringLiteral("nas.local stopped answering")});
        // The threshold in force is kept on the server's tracker.
        QCOMPARE(store->servers().value(spec.serverKey()).failuresToMarkDown, 1);
    }

    void trackersOfUnusedServersAreForgotten()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec spec = makeShare(QStringLiteral("A"));
        store->upsert(spec, std::nullopt);
        pass(fixture, *store, {{QStringLiteral("nas.local"), 2.0}});
        QCOMPARE(store->servers().size(), 1);
        // Once the only share is gone there is no server to probe. The pass then finishes inside
        // probeAll, without any answer, and drops the tracker.
        store->deleteShare(spec);
        bool finished = false;
        store->probeAll([&] { finished = true; });
        QVERIFY(finished);
        QVERIFY(store->servers().isEmpty());
    }

    void healthChecks()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec spec = makeShare(QStringLiteral("A"));
        store->upsert(spec, std::nullopt);
        fixture.mountTable->volumes = {volumeFor(spec, QStringLiteral("/media/a"))};
        fixture.mountTable->changed();

        bool finished = false;
        store->probeAll([&] { finished = true; });
        fixture.probe->answerAll({{QStringLiteral("nas.local"), 2.0}});
        // The check targets the mount point and gets a 4 second timeout. The pass is not finished
        // until it answers.
        QCOMPARE(fixture.staleCheck->calls.first().path, QStringLiteral("/media/a"));
        QCOMPARE(fixture.staleCheck->calls.first().timeout, 4.0);
        QVERIFY(!finished);
        fixture.staleCheck->answer(VolumeHealth::healthy(1000, 400));
        QVERIFY(finished);
        QCOMPARE(store->runtime().value(spec.id).health, VolumeHealth::healthy(1000, 400));

        pass(fixture, *store, {{QStringLiteral("nas.local"), 2.0}});
        fixture.staleCheck->answer(VolumeHealth::stale());
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::stale);
        // A stale answer changes the status but keeps the last healthy reading in runtime. Events
        // are listed newest first, so first() is the drop just logged.
        QCOMPARE(store->runtime().value(spec.id).health, VolumeHealth::healthy(1000, 400));
        QCOMPARE(store->events().first().kind, ActivityEvent::Kind::dropped);

        pass(fixture, *store, {{QStringLiteral("nas.local"), 2.0}});
        // A healthy answer with different numbers still counts as recovery, and it logs "Back
        // online".
        fixture.staleCheck->answer(VolumeHealth::healthy(1000, 300));
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::connected);
        QCOMPARE(store->events().first().message, QStringLiteral("Back online"));
    }

    // A server that hangs holds its own lines' checks for their whole timeout; the lines
    // of a server that answers are checked beside them and settle at once.
    void aHungCheckHoldsUpNoOtherLine()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec hung = makeShare(QStringLiteral("A"), QStringLiteral("nas.local"));
        const ShareSpec answering = makeShare(QStringLiteral("B"), QStringLiteral("den.local"));
        store->upsert(hung, std::nullopt);
        store->upsert(answering, std::nullopt);
        fixture.mountTable->publish({volumeFor(hung, QStringLiteral("/media/a")),
                                     volumeFor(answering, QStringLiteral("/media/b"))});

        bool finished = false;
        store->probeAll([&] { finished = true; });
        fixture.probe->answerAll({{QStringLiteral("nas.local"), 2.0}, {QStringLiteral("den.local"), 2.0}});
        // waiting() lists the paths that still have a check out. Both are present before either is
        // answered, which shows the checks run side by side rather than one after another.
        const QStringList asked = fixture.staleCheck->waiting();
        QVERIFY2(asked.contains(QStringLiteral("/media/a")) && asked.contains(QStringLiteral("/media/b")),
                 qPrintable(QStringLiteral("checks asked before any answered: ") + asked.join(u' ')));

        // answer(path, …) returns whether a check for that path was pending, so each of these also
        // confirms the check was still out.
        QVERIFY(fixture.staleCheck->answer(QStringLiteral("/media/b"), VolumeHealth::healthy(1000, 400)));
        QCOMPARE(store->runtime().value(answering.id).health, VolumeHealth::healthy(1000, 400));
        QVERIFY2(!finished, "the pass ended with a check still out");

        QVERIFY(fixture.staleCheck->answer(QStringLiteral("/media/a"), VolumeHealth::stale()));
        QVERIFY(finished);
        QCOMPARE(store->status(hung).kind, ShareStatus::Kind::stale);
        QCOMPARE(store->status(answering).kind, ShareStatus::Kind::connected);
    }

    // Ctrl+R while a pass runs: a second pass at once would record a second miss for the
    // same round and mark a server down after one real failure.
    void aPassAskedForWhileOneRunsIsSkipped()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec spec = mountedLine(fixture, *store);

        bool firstDone = false;
        store->probeAll([&] { firstDone = true; });
        // isProbing stays true from probeAll until the last health check of the pass has ended.
        QVERIFY(store->isProbing());
        bool secondDone = false;
        store->probeAll([&] { secondDone = true; });
        QVERIFY(secondDone); // told at once that nothing more will happen
        // The second request called its callback at once and started no probe.
        QCOMPARE(fixture.probe->started, 1);

        fixture.probe->answerAll({});
        // A probe round with no answers does not end the pass, because the mounted line's health
        // check is still running.
        QVERIFY(store->isProbing()); // the pass goes on with its health check
        store->probeAll();
        QCOMPARE(fixture.probe->started, 1);
        timeOutHealthChecks(fixture);
        QVERIFY(firstDone);
        QVERIFY(!store->isProbing());
        // Only the first pass recorded a miss, so the count is 1 and, under the default threshold
        // seen above, the line stays connected.
        QCOMPARE(store->servers().value(spec.serverKey()).consecutiveFailures, 1);
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::connected);

        store->probeAll(); // once it has ended, the next pass runs
        QCOMPARE(fixture.probe->started, 2);
    }

    // Its server stops answering, and by the time it is back the line's share is gone. The line says why in a fresh connect's words, lets its dead mount
    // go and retries on the schedule until the share is back, when it is back online once.
    // The server's other line is back at once and is not held up by it.
    void aShareThatFailsOnceItsServerIsBackSaysWhyAndRetries_data()
    {
        // Each row pairs the mount path of the lost share with the error code its checks and
        // retries return and the message it is expected to log.
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("code"); // of the error the mount answers, and a new mount meets
        QTest::addColumn<int>("first"); // an earlier answer that says nothing of the share, or 0
        QTest::addColumn<QString>("why");

        const QString notFound = QStringLiteral("That share wasn’t found on the server.");
        QTest::addRow("missing share") << QStringLiteral("archive") << 2 << 0 << notFound;
        QTest::addRow("path gone") << QStringLiteral("archive/2026") << 2 << 0 << notFound;
        // The first answer after a restart is often a connection the server dropped.
        QTest::addRow("missing share, after a connection that broke off")
            << QStringLiteral("archive") << 2 << 5 << notFound;
    }

    void aShareThatFailsOnceItsServerIsBackSaysWhyAndRetries()
    {
        QFETCH(QString, path);
        QFETCH(int, code);
        QFETCH(int, first);
        QFETCH(QString, why);
        using Posts = QList<QPair<QString, QString>>;
        const QString nas = QStringLiteral("nas.local");
        StoreFixture fixture;
        auto store = fixture.started();
        store->settings().setProbeInterval(3600); // passes run when the test says
        const ShareSpec lost = makeShare(QStringLiteral("Archive"), nas, path);
        const ShareSpec kept = makeShare(QStringLiteral("Media"), nas, QStringLiteral("media"));
        const ShareSpec other = makeShare(QStringLiteral("Den"), QStringLiteral("den.local"), QStringLiteral("media"));
        for (const ShareSpec &spec : {lost, kept, other})
            store->upsert(spec, std::nullopt);
        const QList<MountedVolume> volumes{volumeFor(lost, QStringLiteral("/media/archive")),
                                           volumeFor(kept, QStringLiteral("/media/media")),
                                           volumeFor(other, QStringLiteral("/media/den"))};
        fixture.mountTable->publish(volumes);

        // While nas.local is down its mounts answer that the connection is refused.
        const auto pass = [&](bool nasAnswers, const VolumeHealth &lostAnswers) {
            store->probeAll();
            fixture.probe->answerEach([&](const FakeProbe::Call &call) {
                // Any host except nas.local answers, and nas.local answers only when nasAnswers is
                // set.
                return call.host == nas && !nasAnswers ? std::nullopt : std::optional<double>(2.0);
            });
            // Answers the oldest check each time round, so checks started while answering are also
            // covered before the pass returns.
            while (!fixture.staleCheck->calls.isEmpty()) {
                const QString checked = fixture.staleCheck->calls.first().path;
                fixture.staleCheck->answer(checked == QStringLiteral("/media/archive") ? lostAnswers
                                               : checked == QStringLiteral("/media/den") || nasAnswers
                                               ? VolumeHealth::healthy(1000, 400)
                                               : VolumeHealth::failed(61));
            }
        };
        // One healthy pass, then two passes with nas.local down, so both of its lines reach
        // serverDown under the default threshold of two misses.
        pass(true, VolumeHealth::healthy(1000, 400));
        pass(false, VolumeHealth::failed(61));
        pass(false, VolumeHealth::failed(61));
        QCOMPARE(store->status(lost).kind, ShareStatus::Kind::serverDown);
        // Both lines of the downed server are reported in one grouped notification, not one per
        // line.
        QCOMPARE(fixture.notifier->posted,
                 (Posts{{"2 lines disconnected", "Quillmere will reconnect them when nas.local is back."}}));
        fixture.notifier->posted.clear();

        // A failure that says nothing about the share keeps the line serverDown and does not yet
        // let go of its mount.
        if (first != 0) {
            pass(true, VolumeHealth::failed(first));
            QCOMPARE(store->status(lost).kind, ShareStatus::Kind::serverDown);
            QVERIFY(fixture.mounter->plainCalls.isEmpty());
        }
        pass(true, VolumeHealth::failed(code));
        // The share's own error turns the line stale with the row's message, and starts one
        // non-forced unmount of /media/archive.
        QCOMPARE(store->status(lost).kind, ShareStatus::Kind::stale);
        QCOMPARE(store->runtime().value(lost.id).lastError, std::optional<QString>(why));
        QCOMPARE(fixture.mounter->plainCalls, QStringList{QStringLiteral("/media/archive")});
        QCOMPARE(store->status(kept).kind, ShareStatus::Kind::connected);
        QCOMPARE(store->status(other).kind, ShareStatus::Kind::connected);
        // Only Media gets a "back" notification; Archive stays counted in attentionCount.
        QCOMPARE(fixture.notifier->posted, (Posts{{"Media is back", "Reconnected to nas.local."}}));
        QCOMPARE(store->attentionCount(), 1);

        // The dead mount goes, and the line retries; its going is no second drop.
        fixture.mounter->completeUnmount();
        QVERIFY(fixture.mounter->forcedCalls.isEmpty());
        // With the archive volume gone from the table, the line waits for its first retry 5
        // seconds from now. The earlier error stays in lastError.
        fixture.mountTable->publish({volumes.at(1), volumes.at(2)});
        QCOMPARE(store->status(lost).text(), ShareStatus::waiting(fixture.clock->current.addSecs(5)).text());
        QCOMPARE(store->runtime().value(lost.id).lastError, std::optional<QString>(why));

        // Each retry fails as a fresh connect does, and the next one waits twice as long.
        fixture.clock->advance(6);
        QCOMPARE(fixture.mounter->mounts.size(), 1);
        fixture.mounter->completeMount(MountOutcome::failed(code));
        QCOMPARE(store->status(lost).text(), ShareStatus::waiting(fixture.clock->current.addSecs(10)).text());
        QCOMPARE(store->runtime().value(lost.id).lastError, std::optional<QString>(why));

        // The share is back.
        fixture.clock->advance(10);
        QCOMPARE(fixture.mounter->mounts.size(), 1);
        // The table lists the archive volume again before the mount completes, so the store finds
        // the new mount at its path.
        fixture.mountTable->volumes = volumes;
        fixture.mounter->completeMount(MountOutcome::mounted(QStringLiteral("/media/archive")));
        // Back once the new mount answers, which it is asked at once.
        QCOMPARE(store->status(lost).kind, ShareStatus::Kind::stale);
        QCOMPARE(store->runtime().value(lost.id).lastError, std::optional<QString>(why));
        QVERIFY(fixture.staleCheck->answer(QStringLiteral("/media/archive"), VolumeHealth::healthy(1000, 400)));
        QCOMPARE(store->status(lost).kind, ShareStatus::Kind::connected);
        // The healthy answer clears lastError and posts the second notification.
        QCOMPARE(store->runtime().value(lost.id).lastError, std::nullopt);
        QCOMPARE(fixture.notifier->posted,
                 (Posts{{"Media is back", "Reconnected to nas.local."}, {"Archive is back", "Reconnected to nas.local."}}));

        // events() lists newest first, so prepending builds the order oldest first.
        QStringList entries; // of the line, oldest first
        for (const ActivityEvent &event : store->events()) {
            if (event.shareName == lost.name)
                entries.prepend(event.message);
        }
        // The error appears twice, once from the failed health check and once from the failed
        // retry. Letting go of the mount logs no second "Lost connection".
        QCOMPARE(entries, (QStringList{QStringLiteral("Mounted at /media/archive"),
                                       QStringLiteral("Lost connection to ") + lost.displayURL(), why, why,
                                       QStringLiteral("Mounted at /media/archive"), QStringLiteral("Back online")}));
        QVERIFY(messages(*store).contains(QStringLiteral("nas.local stopped answering")));
    }

    void anAnswerForAVolumeThatMovedIsDropped()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec spec = makeShare(QStringLiteral("A"));
        store->upsert(spec, std::nullopt);
        fixture.mountTable->volumes = {volumeFor(spec, QStringLiteral("/media/a"))};
        fixture.mountTable->changed();
        pass(fixture, *store, {{QStringLiteral("nas.local"), 2.0}});

        // The volume moves to a new mount point while the check for /media/a is still pending.
        fixture.mountTable->volumes = {volumeFor(spec, QStringLiteral("/media/a-2"))};
        fixture.mountTable->changed();
        // This answer belongs to the old path, so it is ignored: the line stays connected, and
        // runtime keeps the new mount point.
        fixture.staleCheck->answer(VolumeHealth::stale());
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::connected);
        QCOMPARE(store->runtime().value(spec.id).volume->mountPoint, QStringLiteral("/media/a-2"));
    }

    void dropStampFallsBackToTheLog()
    {
        StoreFixture fixture;
        // make() creates a store that has not been started; setShares gives it a share without
        // running any pass.
        auto store = fixture.make();
        const ShareSpec spec = makeShare(QStringLiteral("A"));
        store->setShares({spec});
        // With no drop in the log, there is no gap stamp.
        QVERIFY(!store->gapStamp(spec));
        store->log(ActivityEvent::Kind::dropped, QStringLiteral("A"), QStringLiteral("Lost connection"));
        const QDateTime dropped = fixture.clock->current;
        fixture.clock->advance(60);
        store->log(ActivityEvent::Kind::recovered, QStringLiteral("A"), QStringLiteral("Back online"));
        // dropStamp finds the time of the logged drop even after a later recovery was logged. A
        // share with no drop gets nullopt.
        QCOMPARE(store->dropStamp(spec), dropped);
        QCOMPARE(store->dropStamp(makeShare(QStringLiteral("B"))), std::nullopt);
    }
};

// Runs the tests on a QCoreApplication, with no GUI. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_ShareStoreProbing)
#include "tst_ShareStoreProbing.moc"
