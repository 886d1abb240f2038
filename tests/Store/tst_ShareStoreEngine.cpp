/*
 * Qt Test cases that drive ShareStore through a StoreFixture of fakes (mounter, keychain, password
 * prompt, mount table, clock, probe, stale check, notifier) and check how it mounts, retries and
 * logs. Each test starts a store, upserts a ShareSpec, then calls mount or unmount and makes the
 * fakes answer in a chosen order: mount completions, server answers, mount-table changes and clock
 * advances. It then checks status, runtime, events, messages and what the fakes recorded. A spec
 * must be upserted before it is mounted. Data-driven tests pair a _data function whose rows fill
 * columns that the test reads back with QFETCH.
 */
#include "FakeServices.h"

#include "JsonFields.h"

#include <QRegularExpression>

#include <QTest>

// The link-machine driver: mount attempts with their passwords, their completions, and
// the mount-table refresh.
class tst_ShareStoreEngine : public QObject
{
    Q_OBJECT

private:
    // Builds a share whose mount goes through the password prompt. The passwordSources rows show
    // the prompt is asked only when askEveryTime is set.
    static ShareSpec askingShare(const QString &name)
    {
        ShareSpec spec = makeShare(name);
        spec.askEveryTime = true;
        return spec;
    }

    static int count(const ShareStore &store, const QString &prefix)
    {
        // Counts log messages that start with prefix: the pattern is anchored with ^ and the
        // prefix is escaped so its characters match literally. For example, "Mounted" counts both
        // "Mounted" and "Mounted at /media/team". The size is cast to int so QCOMPARE can compare
        // it with int literals.
        return int(messages(store).filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(prefix))).size());
    }

private Q_SLOTS:
    // Test mode points QStandardPaths at test locations, so settings files written by these tests
    // stay apart from the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void passwordSources_data()
    {
        // askEveryTime picks prompt or keyring, saved is the keyring item, typed is the prompt's
        // answer, and expected is the password the mounter must receive.
        QTest::addColumn<bool>("askEveryTime");
        QTest::addColumn<std::optional<QString>>("saved");
        QTest::addColumn<std::optional<QString>>("typed");
        QTest::addColumn<std::optional<QString>>("expected");

        QTest::addRow("keyring password") << false << std::optional<QString>(QStringLiteral("pw")) << std::optional<QString>()
                                          << std::optional<QString>(QStringLiteral("pw"));
        // Without asking and without a keyring item, the mount is tried with no password
        // (nullopt), not with an empty one.
        QTest::addRow("no keyring item: no password") << false << std::optional<QString>() << std::optional<QString>()
                                                      << std::optional<QString>();
        // An engaged empty string is still a typed password and is passed on, unlike nullopt.
        QTest::addRow("typed, even empty") << true << std::optional<QString>() << std::optional<QString>(QString())
                                           << std::optional<QString>(QString());
        QTest::addRow("typed, the keyring's own") << true << std::optional<QString>(QStringLiteral("saved"))
                                                  << std::optional<QString>(QStringLiteral("saved"))
                                                  << std::optional<QString>(QStringLiteral("saved"));
    }

    // A line that asks for its password on a server and account the keyring holds a
    // password for (saved by another line there). The keyring's is tried first; the typed
    // one counts only when it is the one that logs in, so a wrong one never connects, an
    // out-of-date keyring item does not stand in the way of the right one, and a
    // connection made with the keyring's in place of a typed one goes again.
    void typedPasswordBesideTheKeyrings_data()
    {
        // keyring is the stored item, server is the password the fake server accepts, and typed is
        // what the prompt returns.
        QTest::addColumn<std::optional<QString>>("keyring");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result"); // connects, refused, keyring

        // Wraps a C string as an engaged optional, so a row can be told apart from one without a
        // keyring item.
        const auto item = [](const char *password) { return std::optional<QString>(QString::fromUtf8(password)); };
        QTest::addRow("keyring out of date, typed right") << item("old") << "new" << "new" << "connects";
        QTest::addRow("keyring out of date, typed wrong") << item("old") << "new" << "wrong" << "refused";
        // Typing the same out-of-date password the keyring holds is refused; it is not treated as
        // the keyring standing in.
        QTest::addRow("keyring out of date, typed it") << item("old") << "new" << "old" << "refused";
        // Here the keyring's password is the one that logs in, so the connection is not the typed
        // one's and must be undone.
        QTest::addRow("keyring right, typed wrong") << item("pw") << "pw" << "wrong" << "keyring";
        QTest::addRow("keyring right, typed empty") << item("pw") << "pw" << "" << "keyring";
        QTest::addRow("keyring right, typed it") << item("pw") << "pw" << "pw" << "connects";
        QTest::addRow("no keyring item, typed right") << std::optional<QString>() << "pw" << "pw" << "connects";
        QTest::addRow("no keyring item, typed wrong") << std::optional<QString>() << "pw" << "wrong" << "refused";
    }

    void typedPasswordBesideTheKeyrings()
    {
        QFETCH(std::optional<QString>, keyring);
        QFETCH(QString, server);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        // Each row gets a fresh fixture, so keyring, prompt and mounter records start empty.
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec spec = askingShare(QStringLiteral("beta"));
        if (keyring)
            fixture.keychain->items.insert(FakeKeychain::key(spec), *keyring);
        fixture.prompt->answer = typed;
        // The spec is upserted before mount, as every test here does.
        store->upsert(spec, std::nullopt);

        store->mount(spec);
        // Exactly one prompt and one attempt, and the attempt carries the typed password, not the
        // keyring's, even when the keyring's is the one the server accepts.
        QCOMPARE(fixture.prompt->asked, 1);
        QCOMPARE(fixture.mounter->mounts.size(), 1);
        QCOMPARE(fixture.mounter->mounts.first().password, std::optional<QString>(typed));
        // The new mount shows in the mount table before the platform's answer comes back;
        // while a typed password the keyring's could stand in for is on trial, it is not
        // the line's yet.
        const QString mountPoint = QStringLiteral("/run/user/1000/gvfs/smb-share:server=nas.local,share=team");
        // For refused rows nothing is mounted, so no volume is published.
        if (result != u"refused")
            fixture.mountTable->publish({volumeFor(spec, mountPoint)});
        // Every row but the one whose keyring item equals the typed password checks connecting
        // here; a row with no item also differs from its typed string.
        if (keyring != typed)
            QCOMPARE(store->status(spec).kind, ShareStatus::Kind::connecting);
        // The fake answers as a server whose password is server, given the keyring item; the
        // outcome decides the result column.
        fixture.mounter->answerAsServer(server, keyring, mountPoint);

        // Success leaves exactly one log line and no eject call.
        if (result == u"connects") {
            QCOMPARE(store->status(spec).kind, ShareStatus::Kind::connected);
            QCOMPARE(messages(*store), QStringList{QStringLiteral("Mounted at ") + mountPoint});
            QVERIFY(fixture.mounter->plainCalls.isEmpty());
            return;
        }
        // Refused rows fail with the server's refusal text; the keyring row fails with the store's
        // own text naming the other keyring password.
        const QString why = result == u"refused" ? QStringLiteral("The server didn’t accept the user name or password.")
                                                 : ShareStore::otherKeyringPassword(spec);
        if (result == u"keyring") {
            // Made with the keyring's password: ejected before the line says anything.
            QCOMPARE(fixture.mounter->plainCalls, QStringList{mountPoint});
            QCOMPARE(store->status(spec).kind, ShareStatus::Kind::connecting);
            fixture.mountTable->publish({});
            fixture.mounter->completeUnmount();
            // The message must name the share's user and host so the user can tell which keyring
            // item logged in.
            QVERIFY2(why.contains(spec.user) && why.contains(spec.host), qPrintable(why));
        }
        // After failure the line is neither busy nor holding a volume, and the newest event
        // (events().first()) is the failure.
        QCOMPARE(store->status(spec), ShareStatus::failed(why));
        QVERIFY(!store->runtime().value(spec.id).busy);
        QVERIFY(!store->runtime().value(spec.id).volume);
        QCOMPARE(messages(*store), QStringList{why});
        QCOMPARE(store->events().first().kind, ActivityEvent::Kind::failed);
        // An empty typed string is skipped because every string contains it.
        if (!typed.isEmpty())
            QVERIFY(!why.contains(typed));
        if (keyring)
            QVERIFY(!why.contains(*keyring));
        // A refused login is not retried, and the keyring keeps what it held.
        fixture.clock->advance(600);
        QVERIFY(fixture.mounter->mounts.isEmpty());
        QCOMPARE(fixture.prompt->asked, 1);
        QVERIFY(fixture.keychain->saves.isEmpty());
        // For rows without an item, the lookup's default QString is compared with the default from
        // value_or.
        QCOMPARE(fixture.keychain->items.value(FakeKeychain::key(spec)), keyring.value_or(QString()));
    }

    // An eject while a typed password is on trial gives the attempt up: whatever the
    // platform answers then, the line stays ejected.
    void anEjectDuringTheTrialOfATypedPasswordStands()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec spec = askingShare(QStringLiteral("beta"));
        fixture.keychain->items.insert(FakeKeychain::key(spec), QStringLiteral("pw"));
        fixture.prompt->answer = QStringLiteral("new");
        store->upsert(spec, std::nullopt);
        store->mount(spec);
        const QString mountPoint = QStringLiteral("/run/user/1000/gvfs/smb-share:server=nas.local,share=team");
        // The mount point shows in the table while the typed password is still on trial.
        fixture.mountTable->publish({volumeFor(spec, mountPoint)});

        // The eject takes effect at once: the line goes idle and an eject of the published mount
        // point is issued before the server answers.
        store->unmount(spec, false);
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::idle);
        QCOMPARE(fixture.mounter->plainCalls, QStringList{mountPoint});
        // A server answer arriving after the eject must not revive the line.
        fixture.mounter->answerAsServer(QStringLiteral("new"), QStringLiteral("pw"), mountPoint);
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::idle);
        fixture.mountTable->publish({});
        // Completes each queued unmount, however many the eject and the late answer left.
        while (fixture.mounter->unmountWaiting())
            fixture.mounter->completeUnmount();
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::idle);
        QVERIFY(!store->runtime().value(spec.id).volume);
        // No mounted event may appear anywhere in the log, not only as the newest entry.
        for (const ActivityEvent &event : store->events())
            QVERIFY2(event.kind != ActivityEvent::Kind::mounted, qPrintable(event.message));
    }

    void passwordSources()
    {
        QFETCH(bool, askEveryTime);
        QFETCH(std::optional<QString>, saved);
        QFETCH(std::optional<QString>, typed);
        QFETCH(std::optional<QString>, expected);
        StoreFixture fixture;
        auto store = fixture.started();
        ShareSpec spec = makeShare(QStringLiteral("Projects"));
        spec.askEveryTime = askEveryTime;
        if (saved)
            fixture.keychain->items.insert(FakeKeychain::key(spec), *saved);
        fixture.prompt->answer = typed;
        store->upsert(spec, std::nullopt);

        store->mount(spec);
        // No completion is given, so the line is still busy and connecting; the test checks only
        // which password left and whether the prompt was asked.
        QCOMPARE(fixture.mounter->mounts.size(), 1);
        QCOMPARE(fixture.mounter->mounts.first().password, expected);
        QCOMPARE(fixture.prompt->asked, askEveryTime ? 1 : 0);
        QVERIFY(store->runtime().value(spec.id).busy);
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::connecting);
    }

    void cancelledPromptFailsTheLine()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        // The fake prompt gets no answer here; the store reports that as "Cancelled." and never
        // calls the mounter.
        const ShareSpec spec = askingShare(QStringLiteral("Projects"));
        store->upsert(spec, std::nullopt);
        store->mount(spec);
        QVERIFY(fixture.mounter->mounts.isEmpty());
        QCOMPARE(store->status(spec), ShareStatus::failed(QStringLiteral("Cancelled.")));
    }

    // A retry that the machine starts by itself never shows a dialog.
    void backgroundRetryOfAnAskingLineWaitsForTheUser_data()
    {
        QTest::addColumn<bool>("notify");
        QTest::addRow("notifications on") << true;
        QTest::addRow("notifications off") << false;
    }

    void backgroundRetryOfAnAskingLineWaitsForTheUser()
    {
        QFETCH(bool, notify);
        StoreFixture fixture;
        // Settings are written before any store starts, so the store reads them at start.
        StoreSettings(fixture.settingsFile()).setNotifyDrops(notify);
        const ShareSpec spec = askingShare(QStringLiteral("Projects"));
        // Records the share as connected, so a store that starts later tries to bring it back by
        // itself.
        StoreSettings(fixture.settingsFile()).setConnectedShares({JsonFields::uuidText(spec.id)});
        {
            // The first store only persists the spec; it is destroyed at the end of this block,
            // and the second store starts from what it saved.
            auto first = fixture.started();
            first->upsert(spec, std::nullopt);
        }
        auto store = fixture.started();
        // Advancing by zero runs whatever the start scheduled for now.
        fixture.clock->advance(0);

        QCOMPARE(fixture.prompt->asked, 0);
        QVERIFY(fixture.mounter->mounts.isEmpty());
        // The background retry does not prompt; it parks the line in a failed state that asks for
        // the user.
        QCOMPARE(store->status(spec), ShareStatus::failed(QStringLiteral("Waiting for you to enter the password.")));
        using Posts = QList<QPair<QString, QString>>;
        const Posts expected{{QStringLiteral("Projects needs a password"), QStringLiteral("Open Quillmere to reconnect.")}};
        // The notification follows the drops setting only; the status above is the same either
        // way.
        QCOMPARE(fixture.notifier->posted, notify ? expected : Posts());
        // Even ten minutes later no attempt is made without the user.
        fixture.clock->advance(600);
        QVERIFY(fixture.mounter->mounts.isEmpty());
    }

    void failedMountsRetryWithTheCap()
    {
        StoreFixture fixture;
        // The retry cap is set to 8 seconds, and the probe reports nas.local reachable, so
        // failures lead to timed retries rather than a server-down wait.
        StoreSettings(fixture.settingsFile()).setRetryCap(8);
        fixture.probe->answers = QHash<QString, double>{{QStringLiteral("nas.local"), 3.0}};
        auto store = fixture.started();
        const ShareSpec spec = makeShare(QStringLiteral("Projects"));
        store->upsert(spec, std::nullopt);
        store->mount(spec);
        fixture.mounter->completeMount(MountOutcome::failed(61));

        // The first failure schedules a retry 5 seconds from now, records the refusal text as
        // lastError and logs it as a failed event.
        QCOMPARE(store->status(spec), ShareStatus::waiting(fixture.clock->current.addSecs(5)));
        QCOMPARE(store->runtime().value(spec.id).lastError, QStringLiteral("The server refused the connection."));
        QCOMPARE(store->events().first().kind, ActivityEvent::Kind::failed);
        QCOMPARE(store->events().first().message, QStringLiteral("The server refused the connection."));
        QVERIFY(!store->runtime().value(spec.id).busy);

        // Six seconds pass the 5-second mark, so a new attempt is made.
        fixture.clock->advance(6);
        QCOMPARE(fixture.mounter->mounts.size(), 1);
        fixture.mounter->completeMount(MountOutcome::failed(61));
        // The second wait is 8 seconds, the cap.
        QCOMPARE(store->status(spec), ShareStatus::waiting(fixture.clock->current.addSecs(8)));

        fixture.clock->advance(10);
        // This outcome ends in a plain failure with the credential text, with no retry scheduled.
        fixture.mounter->completeMount(MountOutcome::failed(80));
        QCOMPARE(store->status(spec),
                 ShareStatus::failed(QStringLiteral("The server didn’t accept the user name or password.")));
    }

    // A line on a port where nothing listens, while its server's other ports answer: the
    // probes mark that port down before the connect or while the attempt runs. The line
    // never shows a countdown that no retry follows; it waits for the server, and the
    // server's first answer retries it.
    void aRetryDueWhileItsServerIsDownWaitsForIt_data()
    {
        QTest::addColumn<bool>("downDuringAttempt");
        QTest::addRow("server down before the connect") << false;
        QTest::addRow("server down while the attempt runs") << true;
    }

    void aRetryDueWhileItsServerIsDownWaitsForIt()
    {
        QFETCH(bool, downDuringAttempt);
        StoreFixture fixture;
        // With 5-second probes and 2 failures needed, 12 seconds is enough to mark the server
        // down.
        StoreSettings(fixture.settingsFile()).setProbeInterval(5);
        StoreSettings(fixture.settingsFile()).setFailuresToMarkDown(2);
        // Every probe answers at once: the closed port never.
        fixture.probe->answers = QHash<QString, double>();
        auto store = fixture.started();
        // A local address with a port that nothing answers on.
        ShareSpec spec = makeShare(QStringLiteral("alpha"), QStringLiteral("127.0.0.1"));
        spec.port = 4999;
        store->upsert(spec, std::nullopt);
        // Only a reachable value equal to false counts as down.
        const auto serverDown = [&] { return store->servers().value(spec.serverKey()).reachable == false; };

        if (!downDuringAttempt) {
            fixture.clock->advance(12);
            QVERIFY(serverDown());
        }
        store->mount(spec);
        if (downDuringAttempt) {
            fixture.clock->advance(12);
            QVERIFY(serverDown());
            QCOMPARE(store->status(spec).kind, ShareStatus::Kind::connecting);
        }
        // The refusal is recorded as lastError whichever case ran.
        fixture.mounter->completeMount(MountOutcome::failed(61));
        QCOMPARE(store->runtime().value(spec.id).lastError, QStringLiteral("The server refused the connection."));

        // Steps 150 times by 2 seconds (300 s). At each step a waiting status must show a next
        // attempt still in the future, so a countdown never stands at or past zero without a
        // retry.
        for (int pass = 0; pass < 150; ++pass) {
            const ShareStatus status = store->status(spec);
            if (status.kind == ShareStatus::Kind::waiting)
                QVERIFY2(status.nextAttempt && *status.nextAttempt > fixture.clock->current,
                         qPrintable(status.caption(fixture.clock->current)));
            fixture.clock->advance(2);
        }
        // The line ends waiting on its server, with no attempt made in all that time.
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::serverDown);
        QCOMPARE(store->status(spec).caption(fixture.clock->current), QStringLiteral("SERVER DOWN"));
        QVERIFY(fixture.mounter->mounts.isEmpty());

        // Once the probe answers, the next probe round (6 s is past the 5-second interval) starts
        // exactly one attempt.
        fixture.probe->answers = QHash<QString, double>{{QStringLiteral("127.0.0.1"), 0.4}};
        fixture.clock->advance(6);
        QCOMPARE(fixture.mounter->mounts.size(), 1);
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::connecting);
    }

    // However the completion and the mount table's change interleave, one mount makes
    // exactly one "Mounted at" entry.
    void aMountIsLoggedOnce_data()
    {
        QTest::addColumn<bool>("tableFirst");
        QTest::addRow("completion, then the table's change") << false;
        QTest::addRow("the table's change, then completion") << true;
    }

    void aMountIsLoggedOnce()
    {
        QFETCH(bool, tableFirst);
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec spec = makeShare(QStringLiteral("Projects"));
        store->upsert(spec, std::nullopt);
        store->mount(spec);
        // Assigning volumes changes nothing until changed() is emitted; tableFirst decides whether
        // that comes before the completion.
        fixture.mountTable->volumes = {volumeFor(spec, QStringLiteral("/media/team"))};
        if (tableFirst)
            fixture.mountTable->changed();
        fixture.mounter->completeMount(MountOutcome::mounted(QStringLiteral("/media/team")));
        // A second table change after both must not log the mount again.
        fixture.mountTable->changed();

        // count matches "Mounted" as a prefix, so both "Mounted" and "Mounted at" lines are
        // counted.
        QCOMPARE(count(*store, QStringLiteral("Mounted")), 1);
        QCOMPARE(store->events().first().message, QStringLiteral("Mounted at /media/team"));
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::connected);
        QVERIFY(store->isMounted(spec));
    }

    void aMountWithoutMountPointLogsMounted()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec spec = makeShare(QStringLiteral("Projects"));
        store->upsert(spec, std::nullopt);
        store->mount(spec);
        // A completion without a mount point logs a bare "Mounted".
        fixture.mounter->completeMount(MountOutcome::mounted(std::nullopt));
        QCOMPARE(messages(*store), QStringList{QStringLiteral("Mounted")});
        // The table is read three times: once at start, once at upsert, and once after the mount.
        QCOMPARE(fixture.mountTable->reads, 3); // start, upsert, after the mount
    }

    void lateCompletionsTouchNoOtherLine()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec gone = makeShare(QStringLiteral("Gone"));
        const ShareSpec other = makeShare(QStringLiteral("Other"), QStringLiteral("other.local"));
        store->upsert(gone, std::nullopt);
        store->upsert(other, std::nullopt);
        store->mount(gone);
        store->mount(other);
        // The share is deleted while both attempts are still outstanding.
        store->deleteShare(gone);
        const ShareRuntime before = store->runtime().value(other.id);

        // The first completion is the deleted share's, as the event's share name shows. It is
        // still logged under that name but touches neither its own removed runtime nor the other
        // line's.
        fixture.mounter->completeMount(MountOutcome::failed(61));
        QVERIFY(!store->runtime().contains(gone.id));
        QCOMPARE(store->runtime().value(other.id), before);
        QCOMPARE(store->events().first().shareName, QStringLiteral("Gone"));

        fixture.mounter->completeMount(MountOutcome::failed(61));
        // The second completion belongs to the other line, which moves to a timed retry.
        QCOMPARE(store->status(other).kind, ShareStatus::Kind::waiting);
    }

    void aLineEjectedWhileItsPasswordIsTypedIsNotMounted()
    {
        // Keeps the Done callback instead of answering, so the test decides when the password
        // arrives.
        class HeldPrompt : public PasswordPrompt
        {
        public:
            Done held;
            void ask(const ShareSpec &, QObject *, Done done) override { held = std::move(done); }
        };
        StoreFixture fixture;
        auto prompt = std::make_shared<HeldPrompt>();
        StoreEnvironment environment = fixture.environment();
        environment.services.passwordPrompt = prompt;
        // Built by hand to install the held prompt, so start() is called directly.
        ShareStore store(environment);
        store.start();
        const ShareSpec spec = askingShare(QStringLiteral("Projects"));
        store.upsert(spec, std::nullopt);

        store.mount(spec);
        store.unmount(spec, false);
        // The password arrives after the eject and must not start a mount.
        prompt->held(QStringLiteral("typed"));
        QVERIFY(fixture.mounter->mounts.isEmpty());
        QCOMPARE(store.status(spec).kind, ShareStatus::Kind::idle);
    }

    void volumesFromOutside()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec spec = makeShare(QStringLiteral("Projects"));
        store->upsert(spec, std::nullopt);
        // An smbfs volume on a host no spec names; it is listed in otherVolumes and never matched
        // to the share.
        const MountedVolume stranger = MountedVolume::make(QStringLiteral("/media/public"), QStringLiteral("smbfs"),
                                                           QStringLiteral("//guest@den.local/Public"));

        fixture.mountTable->volumes = {stranger, volumeFor(spec, QStringLiteral("/media/team"))};
        fixture.mountTable->changed();
        QCOMPARE(messages(*store), QStringList{QStringLiteral("Mounted at /media/team")});
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::connected);
        QCOMPARE(store->otherVolumes(), QList<MountedVolume>{stranger});

        // Recorded stale-check calls are cleared so the checks started by probeAll are the only
        // ones left.
        fixture.staleCheck->calls.clear();
        store->probeAll();
        fixture.probe->answerAll({{QStringLiteral("nas.local"), 3.0}});
        // A healthy answer from the stale check fills the line's health.
        fixture.staleCheck->answer(VolumeHealth::healthy(100, 40));
        QVERIFY(store->runtime().value(spec.id).health.has_value());

        fixture.mountTable->volumes = {stranger};
        fixture.mountTable->changed();
        // Losing the volume clears health, schedules a retry, logs the lost connection and posts a
        // disconnect notification; the stranger stays listed.
        QVERIFY(!store->runtime().value(spec.id).health.has_value());
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::waiting);
        QCOMPARE(store->events().first().message, QStringLiteral("Lost connection to ") + spec.displayURL());
        QCOMPARE(fixture.notifier->posted.last().first, QStringLiteral("Projects disconnected"));
        QCOMPARE(store->otherVolumes(), QList<MountedVolume>{stranger});
    }

    void notificationSettingsSilenceOnlyTheNotification()
    {
        StoreFixture fixture;
        StoreSettings settings(fixture.settingsFile());
        // Both drop and recovery notifications are turned off.
        settings.setNotifyDrops(false);
        settings.setNotifyRecoveries(false);
        auto store = fixture.started();
        const ShareSpec spec = makeShare(QStringLiteral("Projects"));
        store->upsert(spec, std::nullopt);
        // The volume appears, disappears and appears again through three table changes.
        fixture.mountTable->volumes = {volumeFor(spec, QStringLiteral("/media/team"))};
        fixture.mountTable->changed();
        fixture.mountTable->volumes = {};
        fixture.mountTable->changed();
        fixture.mountTable->volumes = {volumeFor(spec, QStringLiteral("/media/team"))};
        fixture.mountTable->changed();
        // answer returns true here, showing a stale check was pending for /media/team; the healthy
        // result logs "Back online".
        QVERIFY(fixture.staleCheck->answer(QStringLiteral("/media/team"), VolumeHealth::healthy(1000, 400)));
        QCOMPARE(store->events().first().message, QStringLiteral("Back online"));
        QVERIFY(messages(*store).contains(QStringLiteral("Lost connection to ") + spec.displayURL()));
        // Both the drop and the recovery are still logged; only the notifications are silenced.
        QVERIFY(fixture.notifier->posted.isEmpty());
    }

    void keepConnectedReachesTheMachineAtTheNextEvent()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        ShareSpec spec = makeShare(QStringLiteral("Projects"));
        store->upsert(spec, std::nullopt);
        fixture.mountTable->volumes = {volumeFor(spec, QStringLiteral("/media/team"))};
        fixture.mountTable->changed();
        spec.keepConnected = false;
        store->upsert(spec, std::nullopt); // the machine is not told here
        // With keepConnected now false, the drop leaves the line idle instead of waiting, and
        // posts no notification.
        fixture.mountTable->volumes = {};
        fixture.mountTable->changed();
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::idle);
        QVERIFY(fixture.notifier->posted.isEmpty());
    }
};

// Runs the tests under QCoreApplication with no GUI; the .moc include below is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(tst_ShareStoreEngine)
#include "tst_ShareStoreEngine.moc"
