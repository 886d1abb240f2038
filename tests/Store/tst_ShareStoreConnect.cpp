/*
 * Tests how the share store connects and ejects share lines, and how the mounter turns failure
 * codes into retry flags and messages. Each test builds its own StoreFixture of fake services and
 * starts a store from it with started(). It then drives the fake mounter, mount table, clock,
 * probe, stale check and keychain by hand. Most tests call upsert, then mount, and fill the mount
 * table before the mount is answered. They then check the line's status, the activity log and the
 * connected list saved in the settings file.
 */
#include "FakeServices.h"

#include "JsonFields.h"

#include <QTest>

// Connecting and ejecting lines, and the mounter's own rules.
class tst_ShareStoreConnect : public QObject
{
    Q_OBJECT

private:
    // Shared starting point for most tests: one line named "Projects" that is already connected at
    // "/media/team".
    struct Mounted
    {
        // Declared first, so it is built before the store and destroyed after it.
        StoreFixture fixture;
        // Declared after the fixture, so the store goes away before the fakes it was started from.
        std::unique_ptr<ShareStore> store;
        // A default member initializer, so the spec exists before the constructor body uses it.
        ShareSpec spec = makeShare(QStringLiteral("Projects"));

        Mounted()
        {
            // The mount table lists the volume before the mount is answered. On completion the
            // line is seen as mounted at that point.
            store = fixture.started();
            store->upsert(spec, std::nullopt);
            store->mount(spec);
            fixture.mountTable->volumes = {volumeFor(spec, QStringLiteral("/media/team"))};
            fixture.mounter->completeMount(MountOutcome::mounted(QStringLiteral("/media/team")));
        }
        // Reads the settings file anew on each call, so it shows what the store saved, not what it
        // holds in memory.
        QStringList connected() const { return StoreSettings(fixture.settingsFile()).connectedShares(); }
    };

private Q_SLOTS:
    // Puts QStandardPaths into Qt's test mode, so settings the store writes go to test locations.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void connectRemembersTheLine()
    {
        // The constructor already connected the line, so it should be connected and the only saved
        // entry.
        Mounted line;
        QCOMPARE(line.store->status(line.spec).kind, ShareStatus::Kind::connected);
        QCOMPARE(line.connected(), QStringList{JsonFields::uuidText(line.spec.id)});

        // Connecting a mounted line mounts nothing more.
        line.store->mount(line.spec);
        line.store->mountAll();
        // Nothing is pending, so neither the second mount nor mountAll queued a mount call for a
        // line already mounted.
        QVERIFY(line.fixture.mounter->mounts.isEmpty());
        QCOMPARE(line.connected().size(), 1);
    }

    // A second line for a share that another line holds gets no mount of its own: it never
    // shows or counts as live, logs why rather than "Mounted at", and rests "Not mounted"
    // with the reason beside it.
    void aSecondLineForTheSameShareHoldsNothing_data()
    {
        // Chooses whether the second line's connect is issued before or after the first line's
        // mount is answered.
        QTest::addColumn<bool>("together");
        QTest::addRow("first line mounted before") << false;
        QTest::addRow("both connected together, second answered first") << true;
    }

    void aSecondLineForTheSameShareHoldsNothing()
    {
        QFETCH(bool, together);
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec first = makeShare(QStringLiteral("Projects"));
        // Same share, different name ("Projects 2"), so only the line's identity differs.
        const ShareSpec second = anotherLineOn(first, QStringLiteral("Projects ") + QString::number(2));
        store->upsert(first, std::nullopt);
        store->upsert(second, std::nullopt);
        const QString mountPoint = QStringLiteral("/media/team");
        store->mount(first);
        if (together) {
            store->mount(second);
            fixture.mountTable->volumes = {volumeFor(first, mountPoint)};
            // The platform answers the second line's mount first, and alike: the share is mounted.
            MountOutcome outcome = MountOutcome::mounted(mountPoint);
            // Both mount calls are pending, in issue order. Taking index 1 out answers the second
            // line's call before the first line's, and with the same mounted outcome.
            FakeMounter::MountCall call = fixture.mounter->mounts.takeAt(1);
            call.done(outcome);
            // What remains is the first line's call, answered with the same mount point.
            fixture.mounter->completeMount(outcome);
        } else {
            fixture.mountTable->volumes = {volumeFor(first, mountPoint)};
            fixture.mounter->completeMount(MountOutcome::mounted(mountPoint));
            store->mount(second);
            fixture.mounter->completeMount(MountOutcome::mounted(mountPoint));
        }

        QCOMPARE(store->status(first).kind, ShareStatus::Kind::connected);
        QVERIFY(!store->isMounted(second));
        // The note names the holder, "Projects", not the line that was held out.
        const QString heldOut = QStringLiteral("The line “Projects” already holds this share.");
        QCOMPARE(store->status(second).kind, ShareStatus::Kind::idle);
        QCOMPARE(store->heldOutNote(second), std::optional<QString>(heldOut));
        QVERIFY(messages(*store).contains(heldOut));
        QCOMPARE(store->connectedCount(), 1);
        QCOMPARE(store->attentionCount(), 0);
        int mountedEntries = 0;
        for (const ActivityEvent &event : store->events())
            mountedEntries += event.kind == ActivityEvent::Kind::mounted && event.shareName == second.name;
        QCOMPARE(mountedEntries, 0);

        // Connecting it again changes nothing and is never retried on its own.
        store->mount(second);
        fixture.mounter->completeMount(MountOutcome::mounted(mountPoint));
        QCOMPARE(store->status(second).kind, ShareStatus::Kind::idle);
        // Advancing the fake clock lets any retry timer fire. The empty mount list shows none
        // queued a new attempt.
        fixture.clock->advance(600);
        QVERIFY(fixture.mounter->mounts.isEmpty());
    }

    // Two lines on one share. Whatever the second line does, the first line shows what it
    // is and the saved connected lines stay true: a line that could not take the share is
    // not one to bring back; once the holder lets go, the second line is simply not
    // mounted; its own connect then mounts the share for itself, and a new start gives it
    // back to the line that was connected.
    void aSecondLineLeavesTheFirstLineTrue_data()
    {
        // Chooses the order in which the store learns of the volume: through the table first, or
        // through the mount's completion first.
        QTest::addColumn<bool>("tableFirst");
        QTest::addRow("completion, then the table's change") << false;
        QTest::addRow("the table's change, then completion") << true;
    }

    void aSecondLineLeavesTheFirstLineTrue()
    {
        QFETCH(bool, tableFirst);
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec first = makeShare(QStringLiteral("alpha"));
        const ShareSpec second = anotherLineOn(first, QStringLiteral("alpha again"));
        store->upsert(first, std::nullopt);
        store->upsert(second, std::nullopt);
        const QString mountPoint = QStringLiteral("/media/team");
        const auto connected = [&] { return StoreSettings(fixture.settingsFile()).connectedShares(); };
        // With tableFirst the volume is published before the mount is answered. Otherwise it is
        // only set silently and announced with changed() afterwards. Both rows end with changed().
        const auto finishMount = [&] {
            if (tableFirst)
                fixture.mountTable->publish({volumeFor(first, mountPoint)});
            else
                fixture.mountTable->volumes = {volumeFor(first, mountPoint)};
            fixture.mounter->completeMount(MountOutcome::mounted(mountPoint));
            fixture.mountTable->changed();
        };

        store->mount(first);
        finishMount();
        store->mount(second);
        finishMount();
        QCOMPARE(store->status(second).kind, ShareStatus::Kind::idle);
        // Only the first line is saved as connected. The held-out line is not kept as one to bring
        // back.
        QCOMPARE(store->heldOutNote(second), std::optional<QString>(QStringLiteral("The line “alpha” already holds this share.")));
        QCOMPARE(connected(), QStringList{JsonFields::uuidText(first.id)});

        // A plain eject, not forced. The table is emptied before the unmount is answered, so the
        // volume is really gone.
        store->unmount(first, false);
        fixture.mountTable->volumes = {};
        fixture.mounter->completeUnmount();
        QCOMPARE(store->status(first).kind, ShareStatus::Kind::idle);
        QCOMPARE(store->status(second).kind, ShareStatus::Kind::idle);
        // Once the holder lets go, the second line carries neither the note nor an error. It is
        // simply idle.
        QCOMPARE(store->heldOutNote(second), std::nullopt);
        QCOMPARE(store->runtime().value(second.id).lastError, std::nullopt);

        store->mount(second);
        finishMount();
        QCOMPARE(store->status(second).kind, ShareStatus::Kind::connected);
        QCOMPARE(store->runtime().value(second.id).volume->mountPoint, mountPoint);
        QCOMPARE(store->status(first).kind, ShareStatus::Kind::idle);
        QVERIFY(!store->isMounted(first));
        // The first line's eject dropped it from the saved list, and the second line's own connect
        // added itself.
        QCOMPARE(connected(), QStringList{JsonFields::uuidText(second.id)});

        // A new start with the share still mounted, and with it gone.
        store.reset();
        // Two starts from the same settings. In one the share is still in the table, and in the
        // other it is gone.
        for (const bool stillMounted : {true, false}) {
            fixture.mountTable->volumes = stillMounted ? QList<MountedVolume>{volumeFor(first, mountPoint)}
                                                       : QList<MountedVolume>();
            auto again = fixture.started();
            QVERIFY(!again->isMounted(first));
            QCOMPARE(again->status(first).kind, ShareStatus::Kind::idle);
            QCOMPARE(again->isMounted(second), stillMounted);
            // The saved line is the second one. It takes over the mounted share, or waits for it
            // when it is gone. The first line stays idle both times.
            QCOMPARE(again->status(second).kind,
                     stillMounted ? ShareStatus::Kind::connected : ShareStatus::Kind::waiting);
        }
    }

    // Two lines on one share. Connect All connects the share once; neither it nor the
    // server's outage and return nor a wake tries the line whose share the other holds.
    // That line logs no failure of its own, is no line in trouble and says throughout which
    // line holds its share; only the user's own connect of it asks the platform.
    void aShareHeldByAnotherLineIsLeftAlone_data()
    {
        // Three ways the second line meets a held share: Connect All after the first connects,
        // Connect All with neither connected, or a direct connect.
        QTest::addColumn<QString>("how");
        QTest::addRow("Connect All, the first line connected before") << QStringLiteral("before");
        QTest::addRow("Connect All with neither connected") << QStringLiteral("together");
        QTest::addRow("the second line connected by hand") << QStringLiteral("by hand");
    }

    void aShareHeldByAnotherLineIsLeftAlone()
    {
        QFETCH(QString, how);
        StoreFixture fixture;
        auto store = fixture.started();
        const QString host = QStringLiteral("127.0.0.1");
        const ShareSpec first = makeShare(QStringLiteral("alpha"), host);
        const ShareSpec second = anotherLineOn(first, QStringLiteral("alpha ") + QString::number(2));
        store->upsert(first, std::nullopt);
        store->upsert(second, std::nullopt);
        const QString mountPoint = QStringLiteral("/run/user/1000/gvfs/smb-share:server=127.0.0.1,share=team");
        // Expects exactly one pending mount, for the first line. Connect All must queue nothing
        // for the second.
        const auto firstMounted = [&] {
            QCOMPARE(fixture.mounter->mounts.size(), 1);
            QCOMPARE(fixture.mounter->mounts.first().spec.id, first.id);
            fixture.mountTable->volumes = {volumeFor(first, mountPoint)};
            fixture.mounter->completeMount(MountOutcome::mounted(mountPoint));
        };
        // Runs one probe round: every probe is answered with a reading for the host or with
        // nothing. Then every stale check is answered, healthy or with no result, until none are
        // pending.
        const auto probePass = [&](bool answering) {
            store->probeAll();
            fixture.probe->answerAll(answering ? QHash<QString, double>{{host, 2.0}} : QHash<QString, double>{});
            while (!fixture.staleCheck->calls.isEmpty())
                fixture.staleCheck->answer(answering ? std::optional<VolumeHealth>(VolumeHealth::healthy(1000, 400))
                                                     : std::nullopt);
        };
        const std::optional<QString> why = QStringLiteral("The line “alpha” already holds this share.");
        const auto failuresOfSecond = [&] {
            int failures = 0;
            for (const ActivityEvent &event : store->events())
                failures += event.kind == ActivityEvent::Kind::failed && event.shareName == second.name;
            return failures;
        };

        // Connect All from nothing must pick one line and mount the share once.
        if (how == u"together") {
            store->mountAll();
            firstMounted();
        } else {
            store->mount(first);
            firstMounted();
            if (how == u"before") {
                store->mountAll();
            } else {
                store->mount(second);
                // The second line's own connect does reach the mounter. Answering it as mounted
                // must still leave that line held out.
                fixture.mounter->completeMount(MountOutcome::mounted(mountPoint));
            }
        }
        // Any answered call has left the fake's list, so anything still here is an unanswered
        // attempt for the second line.
        QVERIFY2(fixture.mounter->mounts.isEmpty(), "the second line was tried");
        QCOMPARE(failuresOfSecond(), 0);
        QCOMPARE(store->status(first).kind, ShareStatus::Kind::connected);
        QCOMPARE(store->status(second).kind, ShareStatus::Kind::idle);
        QCOMPARE(store->heldOutNote(second), why);
        QCOMPARE(store->attentionCount(), 0);

        // The server goes away and comes back, and the computer wakes.
        probePass(true);
        probePass(false);
        probePass(false);
        QCOMPARE(store->status(first).kind, ShareStatus::Kind::serverDown);
        QCOMPARE(store->attentionCount(), 1);
        // During the outage the second line still names its holder and adds nothing to the
        // attention count.
        QCOMPARE(store->heldOutNote(second), why);
        probePass(true);
        // A wake, then the clock jump, may queue further probes and stale checks. The loop below
        // answers them until none are left.
        fixture.events->handlers.woke();
        fixture.probe->answerAll({{host, 2.0}});
        while (!fixture.staleCheck->calls.isEmpty())
            fixture.staleCheck->answer(std::nullopt);
        fixture.clock->advance(600);
        while (!fixture.probe->calls.isEmpty() || !fixture.staleCheck->calls.isEmpty()) {
            fixture.probe->answerAll({{host, 2.0}});
            while (!fixture.staleCheck->calls.isEmpty())
                fixture.staleCheck->answer(std::nullopt);
        }
        // Calls for the first line are allowed here. Only a call for the second line fails the
        // test.
        for (const FakeMounter::MountCall &call : std::as_const(fixture.mounter->mounts))
            QVERIFY2(call.spec.id != second.id, "the second line was tried after the outage");
        QCOMPARE(failuresOfSecond(), 0);
        QCOMPARE(store->status(first).kind, ShareStatus::Kind::connected);
        QCOMPARE(store->status(second).kind, ShareStatus::Kind::idle);
        QCOMPARE(store->heldOutNote(second), why);
        QCOMPARE(store->attentionCount(), 0);
    }

    // Both lines of one share listed as connected at a start with the share gone: one of
    // them brings it back, the other leaves it to that one and is no longer listed.
    void aStartBringsBackOneLineOfAShare()
    {
        StoreFixture fixture;
        const ShareSpec first = makeShare(QStringLiteral("alpha"));
        const ShareSpec second = anotherLineOn(first, QStringLiteral("alpha ") + QString::number(2));
        {
            // The inner scope ends this store, so both lines are saved before the settings are
            // edited behind its back.
            auto store = fixture.started();
            store->upsert(first, std::nullopt);
            store->upsert(second, std::nullopt);
        }
        // Lists both lines as connected, a state the store itself would not save.
        StoreSettings(fixture.settingsFile())
            .setConnectedShares({JsonFields::uuidText(first.id), JsonFields::uuidText(second.id)});

        auto store = fixture.started();
        // Advancing by zero lets timers due at once run, which is where the start's reconnects are
        // expected.
        fixture.clock->advance(0);
        QCOMPARE(fixture.mounter->mounts.size(), 1);
        QCOMPARE(fixture.mounter->mounts.first().spec.id, first.id);
        QCOMPARE(store->status(second).kind, ShareStatus::Kind::idle);
        // The line left to the other is dropped from the saved list, and no held-out note is
        // logged at start.
        QCOMPARE(StoreSettings(fixture.settingsFile()).connectedShares(), QStringList{JsonFields::uuidText(first.id)});
        QCOMPARE(store->attentionCount(), 0);
        QVERIFY(!messages(*store).contains(QStringLiteral("The line “alpha” already holds this share.")));
    }

    // A connect made while the keyring still saves the line's new password reads it only once
    // saved; a line removed meanwhile is not connected at all.
    void aConnectWaitsForThePasswordBeingSaved()
    {
        // Each pass builds a new fixture: one pass keeps the line, and the other deletes it before
        // the save finishes.
        for (const bool removed : {false, true}) {
            StoreFixture fixture;
            auto store = fixture.started();
            const ShareSpec spec = makeShare(QStringLiteral("Projects ") + QUuid::createUuid().toString());
            fixture.keychain->items.insert(FakeKeychain::key(spec), QStringLiteral("old-secret"));
            // Keychain saves stay pending until answerSave, so the connect is made while
            // "new-secret" is still being saved.
            fixture.keychain->holdSaves = true;
            store->upsert(spec, QStringLiteral("new-secret"));
            store->mount(spec);
            // No read yet. Reading now would return "old-secret".
            QCOMPARE(fixture.keychain->reads, 0);
            if (removed)
                store->deleteShare(spec);

            fixture.keychain->answerSave();
            if (removed) {
                QCOMPARE(fixture.keychain->reads, 0);
                QVERIFY(fixture.mounter->mounts.isEmpty());
                // A line deleted during the save is neither read nor mounted.
                continue;
            }
            QCOMPARE(fixture.keychain->reads, 1);
            QCOMPARE(fixture.mounter->mounts.size(), 1);
            // The single read happened after the save, so the mount carries the new password.
            QCOMPARE(fixture.mounter->mounts.first().password, std::optional<QString>(QStringLiteral("new-secret")));
        }
    }

    void ejectForgetsTheLine()
    {
        Mounted line;
        line.store->unmount(line.spec, false);
        // Before the unmount is answered, the line already shows idle, is marked busy, and has
        // left the saved list.
        QCOMPARE(line.store->status(line.spec).kind, ShareStatus::Kind::idle);
        QVERIFY(line.store->runtime().value(line.spec.id).busy);
        QVERIFY(line.connected().isEmpty());

        line.fixture.mountTable->volumes = {};
        line.fixture.mounter->completeUnmount();
        QCOMPARE(line.store->events().first().message, QStringLiteral("Ejected"));
        QCOMPARE(line.store->events().first().kind, ActivityEvent::Kind::unmounted);
        QVERIFY(!line.store->isMounted(line.spec));
        QVERIFY(!line.store->runtime().value(line.spec.id).busy);
        // One plain eject, at the line's mount point, and no forced one.
        QCOMPARE(line.fixture.mounter->plainCalls, QStringList{QStringLiteral("/media/team")});
        QVERIFY(line.fixture.mounter->forcedCalls.isEmpty());
        QCOMPARE(line.store->status(line.spec).kind, ShareStatus::Kind::idle);
    }

    // The volume is still there after a failed eject: the line says so, and the failure
    // stays in the log and in the line's last error.
    void aFailedEjectLeavesTheLineConnected()
    {
        Mounted line;
        // The fake's plain eject fails with this text.
        line.fixture.mounter->plainError = QStringLiteral("The volume is in use.");
        line.store->unmount(line.spec, false);
        line.fixture.mounter->completeUnmount();

        QVERIFY(line.fixture.mounter->forcedCalls.isEmpty());
        QCOMPARE(line.store->events().first().kind, ActivityEvent::Kind::failed);
        QCOMPARE(line.store->events().first().message, QStringLiteral("Couldn’t eject: The volume is in use."));
        // The log prefixes the text with "Couldn’t eject: ", while lastError keeps it bare.
        QCOMPARE(line.store->runtime().value(line.spec.id).lastError, QStringLiteral("The volume is in use."));
        QVERIFY(line.store->isMounted(line.spec));
        QCOMPARE(line.store->status(line.spec).kind, ShareStatus::Kind::connected);
        QVERIFY(!line.store->runtime().value(line.spec.id).busy);
    }

    // A stale line goes straight to the forced eject; a forced eject the user asked for
    // tries the plain one first.
    void strongEjects_data()
    {
        // force is what the user asked, stale puts the line into the stale state first, and
        // forcedSucceeds drives the fake. plain and forced are the expected call lists, and logged
        // is the newest log message.
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<bool>("forcedSucceeds");
        QTest::addColumn<QStringList>("plain");
        QTest::addColumn<QStringList>("forced");
        QTest::addColumn<QString>("logged");

        const QStringList once{QStringLiteral("/media/team")};
        // Traced: a plain eject at "/media/team" fails with "busy", then the forced eject
        // succeeds, so both lists hold the point and "Ejected" is logged.
        QTest::addRow("force asked") << true << false << true << once << once << "Ejected";
        QTest::addRow("stale line") << false << true << true << QStringList{} << once << "Ejected";
        QTest::addRow("stale, forced eject refused")
            << false << true << false << QStringList{} << once << "Couldn’t eject: " + Mounter::forcedEjectRefused();
        QTest::addRow("forced eject refused") << true << false << false << once << once << "Couldn’t eject: busy";
        // Not forced and not stale, so after the plain eject fails there is no forced try, and its
        // error is logged.
        QTest::addRow("plain only") << false << false << true << once << QStringList{} << "Couldn’t eject: busy";
    }

    void strongEjects()
    {
        QFETCH(bool, force);
        QFETCH(bool, stale);
        QFETCH(bool, forcedSucceeds);
        QFETCH(QStringList, plain);
        QFETCH(QStringList, forced);
        QFETCH(QString, logged);
        Mounted line;
        // A probe answer for the host, then a stale check reporting a stale volume, put the
        // connected line into the stale state.
        if (stale) {
            line.store->probeAll();
            line.fixture.probe->answerAll({{QStringLiteral("nas.local"), 2.0}});
            line.fixture.staleCheck->answer(VolumeHealth::stale());
            QCOMPARE(line.store->status(line.spec).kind, ShareStatus::Kind::stale);
        }
        line.fixture.mounter->plainError = QStringLiteral("busy");
        line.fixture.mounter->forcedSucceeds = forcedSucceeds;
        line.store->unmount(line.spec, force);
        // Only answered if a plain eject is pending. The stale rows expect no plain call at all.
        if (line.fixture.mounter->unmountWaiting())
            line.fixture.mounter->completeUnmount();
        QCOMPARE(line.fixture.mounter->plainCalls, plain);
        QCOMPARE(line.fixture.mounter->forcedCalls, forced);
        QCOMPARE(line.store->events().first().message, logged);
        // However the eject ended, the line is no longer busy.
        QVERIFY(!line.store->runtime().value(line.spec.id).busy);
    }

    // A forced eject whose plain eject hangs forces after ten seconds, and the plain
    // eject's late answer changes nothing.
    void aHangingPlainEjectIsForced()
    {
        Mounted line;
        line.store->unmount(line.spec, true);
        // Half a second short of the deadline, the plain eject is still the only call and the line
        // stays busy.
        line.fixture.clock->advance(Mounter::strongPlainDeadline - 0.5);
        QVERIFY(line.fixture.mounter->forcedCalls.isEmpty());
        QVERIFY(line.store->runtime().value(line.spec.id).busy);

        // Emptied before the deadline so that, once the forced eject runs, the volume is gone.
        line.fixture.mountTable->volumes = {};
        // Reaching the deadline exactly triggers the forced eject, which succeeds and logs
        // "Ejected".
        line.fixture.clock->advance(0.5);
        QCOMPARE(line.fixture.mounter->forcedCalls, QStringList{QStringLiteral("/media/team")});
        QCOMPARE(line.store->events().first().message, QStringLiteral("Ejected"));
        QVERIFY(!line.store->runtime().value(line.spec.id).busy);

        const qsizetype entries = line.store->events().size();
        line.fixture.mounter->plainError = QStringLiteral("busy");
        // The plain eject's late failure must add no log entry and cause no second forced eject.
        line.fixture.mounter->completeUnmount();
        QCOMPARE(line.store->events().size(), entries);
        QCOMPARE(line.fixture.mounter->forcedCalls.size(), 1);
    }

    void ejectingAnUnmountedLineOnlyStopsItsRetries()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec spec = makeShare(QStringLiteral("Projects"));
        store->upsert(spec, std::nullopt);
        store->mount(spec);
        // Code 61 is a retryable failure (see mounterRules), so the line waits instead of going
        // idle.
        fixture.mounter->completeMount(MountOutcome::failed(61));
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::waiting);
        const int logged = int(store->events().size());

        // Even a forced eject of a line with no volume asks the mounter for nothing and logs
        // nothing.
        store->unmount(spec, true);
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::idle);
        QVERIFY(fixture.mounter->plainCalls.isEmpty());
        QCOMPARE(store->events().size(), logged);
        // Unlike ejecting a mounted line, this keeps the line in the saved connected list.
        QCOMPARE(StoreSettings(fixture.settingsFile()).connectedShares(), QStringList{JsonFields::uuidText(spec.id)});
    }

    void mounterRules_data()
    {
        // Each row pairs a failure code with the retry flag and message the mounter must give for
        // it. Codes not in its list fall back to "Mount failed (error N)."
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("retryable");
        QTest::addColumn<QString>("message");

        QTest::addRow("80") << 80 << false << "The server didn’t accept the user name or password.";
        QTest::addRow("13") << 13 << false << "The server didn’t accept the user name or password.";
        QTest::addRow("-6003") << -6003 << false << "That share wasn’t found on the server.";
        QTest::addRow("64") << 64 << true << "The server can’t be reached on this network.";
        QTest::addRow("60") << 60 << true << "The server took too long to answer.";
        QTest::addRow("61") << 61 << true << "The server refused the connection.";
        QTest::addRow("-128") << -128 << false << "The connection was cancelled.";
        QTest::addRow("22") << 22 << false << "Invalid argument (22).";
        QTest::addRow("5") << 5 << true << "Input/output error (5).";
        QTest::addRow("57: numbering differs between systems") << 57 << true << "Mount failed (error 57).";
        QTest::addRow("-6602") << -6602 << false << "Mount failed (error -6602).";
        QTest::addRow("0") << 0 << true << "Mount failed (error 0).";
    }

    // Checks that MountOutcome::failed and Mounter::describe agree on the message for the same
    // code.
    void mounterRules()
    {
        QFETCH(int, code);
        QFETCH(bool, retryable);
        QFETCH(QString, message);
        const MountOutcome outcome = MountOutcome::failed(code);
        QCOMPARE(outcome.retryable, retryable);
        QCOMPARE(outcome.message, message);
        QCOMPARE(Mounter::describe(code), message);
    }
};

// Runs the tests with a QCoreApplication, without a GUI. The .moc include is needed because this
// file defines a Q_OBJECT class.
QTEST_GUILESS_MAIN(tst_ShareStoreConnect)
#include "tst_ShareStoreConnect.moc"
