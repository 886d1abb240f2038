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
    static ShareSpec askingShare(const QString &name)
    {
        ShareSpec spec = makeShare(name);
        spec.askEveryTime = true;
        return spec;
    }

    static int count(const ShareStore &store, const QString &prefix)
    {
        return int(messages(store).filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(prefix))).size());
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void passwordSources_data()
    {
        QTest::addColumn<bool>("askEveryTime");
        QTest::addColumn<std::optional<QString>>("saved");
        QTest::addColumn<std::optional<QString>>("typed");
        QTest::addColumn<std::optional<QString>>("expected");

        QTest::addRow("keyring password") << false << std::optional<QString>(QStringLiteral("pw")) << std::optional<QString>()
                                          << std::optional<QString>(QStringLiteral("pw"));
        QTest::addRow("no keyring item: no password") << false << std::optional<QString>() << std::optional<QString>()
                                                      << std::optional<QString>();
        QTest::addRow("typed, even empty") << true << std::optional<QString>() << std::optional<QString>(QString())
                                           << std::optional<QString>(QString());
        QTest::addRow("typed, the keyring's own") << true << std::optional<QString>(QStringLiteral("saved"))
                                                  << std::optional<QString>(QStringLiteral("saved"))
                                                  << std::optional<QString>(QStringLiteral("saved"));
    }

    // The keyring holds a password for the server and account of a line that asks for it
    // (saved by another line on that server): the system would log in with the keyring's,
    // so a typed one that differs never connects. It fails as a refused login does, and is
    // not retried.
    void aTypedPasswordTheKeyringOverridesIsRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addRow("wrong") << "definitely-wrong";
        QTest::addRow("empty") << "";
    }

    void aTypedPasswordTheKeyringOverridesIsRefused()
    {
        QFETCH(QString, typed);
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec spec = askingShare(QStringLiteral("beta"));
        fixture.keychain->items.insert(FakeKeychain::key(spec), QStringLiteral("saved"));
        fixture.prompt->answer = typed;
        store->upsert(spec, std::nullopt);

        store->mount(spec);
        QCOMPARE(fixture.prompt->asked, 1);
        QVERIFY(fixture.mounter->mounts.isEmpty());
        const QString why = ShareStore::otherKeyringPassword(spec);
        QVERIFY2(why.contains(spec.user) && why.contains(spec.host), qPrintable(why));
        QVERIFY(!why.contains(QStringLiteral("saved")));
        QCOMPARE(store->status(spec), ShareStatus::failed(why));
        QCOMPARE(store->events().first().kind, ActivityEvent::Kind::failed);
        QCOMPARE(store->events().first().message, why);
        if (!typed.isEmpty())
            QVERIFY(!messages(*store).join(u'\n').contains(typed));
        fixture.clock->advance(600);
        QVERIFY(fixture.mounter->mounts.isEmpty());
        QCOMPARE(fixture.prompt->asked, 1);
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
        StoreSettings(fixture.settingsFile()).setNotifyDrops(notify);
        const ShareSpec spec = askingShare(QStringLiteral("Projects"));
        StoreSettings(fixture.settingsFile()).setConnectedShares({JsonFields::uuidText(spec.id)});
        {
            auto first = fixture.started();
            first->upsert(spec, std::nullopt);
        }
        auto store = fixture.started();
        fixture.clock->advance(0);

        QCOMPARE(fixture.prompt->asked, 0);
        QVERIFY(fixture.mounter->mounts.isEmpty());
        QCOMPARE(store->status(spec), ShareStatus::failed(QStringLiteral("Waiting for you to enter the password.")));
        using Posts = QList<QPair<QString, QString>>;
        const Posts expected{{QStringLiteral("Projects needs a password"), QStringLiteral("Open Quillmere to reconnect.")}};
        QCOMPARE(fixture.notifier->posted, notify ? expected : Posts());
        fixture.clock->advance(600);
        QVERIFY(fixture.mounter->mounts.isEmpty());
    }

    void failedMountsRetryWithTheCap()
    {
        StoreFixture fixture;
        StoreSettings(fixture.settingsFile()).setRetryCap(8);
        fixture.probe->answers = QHash<QString, double>{{QStringLiteral("nas.local"), 3.0}};
        auto store = fixture.started();
        const ShareSpec spec = makeShare(QStringLiteral("Projects"));
        store->upsert(spec, std::nullopt);
        store->mount(spec);
        fixture.mounter->completeMount(MountOutcome::failed(61));

        QCOMPARE(store->status(spec), ShareStatus::waiting(fixture.clock->current.addSecs(5)));
        QCOMPARE(store->runtime().value(spec.id).lastError, QStringLiteral("The server refused the connection."));
        QCOMPARE(store->events().first().kind, ActivityEvent::Kind::failed);
        QCOMPARE(store->events().first().message, QStringLiteral("The server refused the connection."));
        QVERIFY(!store->runtime().value(spec.id).busy);

        fixture.clock->advance(6);
        QCOMPARE(fixture.mounter->mounts.size(), 1);
        fixture.mounter->completeMount(MountOutcome::failed(61));
        QCOMPARE(store->status(spec), ShareStatus::waiting(fixture.clock->current.addSecs(8)));

        fixture.clock->advance(10);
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
        StoreSettings(fixture.settingsFile()).setProbeInterval(5);
        StoreSettings(fixture.settingsFile()).setFailuresToMarkDown(2);
        // Every probe answers at once: the closed port never.
        fixture.probe->answers = QHash<QString, double>();
        auto store = fixture.started();
        ShareSpec spec = makeShare(QStringLiteral("alpha"), QStringLiteral("127.0.0.1"));
        spec.port = 4999;
        store->upsert(spec, std::nullopt);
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
        fixture.mounter->completeMount(MountOutcome::failed(61));
        QCOMPARE(store->runtime().value(spec.id).lastError, QStringLiteral("The server refused the connection."));

        for (int pass = 0; pass < 150; ++pass) {
            const ShareStatus status = store->status(spec);
            if (status.kind == ShareStatus::Kind::waiting)
                QVERIFY2(status.nextAttempt && *status.nextAttempt > fixture.clock->current,
                         qPrintable(status.caption(fixture.clock->current)));
            fixture.clock->advance(2);
        }
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::serverDown);
        QCOMPARE(store->status(spec).caption(fixture.clock->current), QStringLiteral("SERVER DOWN"));
        QVERIFY(fixture.mounter->mounts.isEmpty());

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
        fixture.mountTable->volumes = {volumeFor(spec, QStringLiteral("/media/team"))};
        if (tableFirst)
            fixture.mountTable->changed();
        fixture.mounter->completeMount(MountOutcome::mounted(QStringLiteral("/media/team")));
        fixture.mountTable->changed();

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
        fixture.mounter->completeMount(MountOutcome::mounted(std::nullopt));
        QCOMPARE(messages(*store), QStringList{QStringLiteral("Mounted")});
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
        store->deleteShare(gone);
        const ShareRuntime before = store->runtime().value(other.id);

        fixture.mounter->completeMount(MountOutcome::failed(61));
        QVERIFY(!store->runtime().contains(gone.id));
        QCOMPARE(store->runtime().value(other.id), before);
        QCOMPARE(store->events().first().shareName, QStringLiteral("Gone"));

        fixture.mounter->completeMount(MountOutcome::failed(61));
        QCOMPARE(store->status(other).kind, ShareStatus::Kind::waiting);
    }

    void aLineEjectedWhileItsPasswordIsTypedIsNotMounted()
    {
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
        ShareStore store(environment);
        store.start();
        const ShareSpec spec = askingShare(QStringLiteral("Projects"));
        store.upsert(spec, std::nullopt);

        store.mount(spec);
        store.unmount(spec, false);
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
        const MountedVolume stranger = MountedVolume::make(QStringLiteral("/media/public"), QStringLiteral("smbfs"),
                                                           QStringLiteral("//guest@den.local/Public"));

        fixture.mountTable->volumes = {stranger, volumeFor(spec, QStringLiteral("/media/team"))};
        fixture.mountTable->changed();
        QCOMPARE(messages(*store), QStringList{QStringLiteral("Mounted at /media/team")});
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::connected);
        QCOMPARE(store->otherVolumes(), QList<MountedVolume>{stranger});

        fixture.staleCheck->calls.clear();
        store->probeAll();
        fixture.probe->answerAll({{QStringLiteral("nas.local"), 3.0}});
        fixture.staleCheck->answer(VolumeHealth::healthy(100, 40));
        QVERIFY(store->runtime().value(spec.id).health.has_value());

        fixture.mountTable->volumes = {stranger};
        fixture.mountTable->changed();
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
        settings.setNotifyDrops(false);
        settings.setNotifyRecoveries(false);
        auto store = fixture.started();
        const ShareSpec spec = makeShare(QStringLiteral("Projects"));
        store->upsert(spec, std::nullopt);
        fixture.mountTable->volumes = {volumeFor(spec, QStringLiteral("/media/team"))};
        fixture.mountTable->changed();
        fixture.mountTable->volumes = {};
        fixture.mountTable->changed();
        fixture.mountTable->volumes = {volumeFor(spec, QStringLiteral("/media/team"))};
        fixture.mountTable->changed();
        QCOMPARE(store->events().first().message, QStringLiteral("Back online"));
        QVERIFY(messages(*store).contains(QStringLiteral("Lost connection to ") + spec.displayURL()));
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
        fixture.mountTable->volumes = {};
        fixture.mountTable->changed();
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::idle);
        QVERIFY(fixture.notifier->posted.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_ShareStoreEngine)
#include "tst_ShareStoreEngine.moc"
