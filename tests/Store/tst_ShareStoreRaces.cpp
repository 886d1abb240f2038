#include "FakeServices.h"

#include "JsonFields.h"

#include <QTest>

// A user's connect and eject racing the answers of a mount already under way, and
// passwords the keyring cannot give.
class tst_ShareStoreRaces : public QObject
{
    Q_OBJECT

private:
    struct Line
    {
        StoreFixture fixture;
        std::unique_ptr<ShareStore> store;
        ShareSpec spec = makeShare(QStringLiteral("Projects"));

        explicit Line(bool askEveryTime = false)
        {
            spec.askEveryTime = askEveryTime;
            store = fixture.started();
            store->upsert(spec, std::nullopt);
            // A line that asks every time has no password in the keyring.
            if (!askEveryTime)
                fixture.keychain->items.insert(FakeKeychain::key(spec), QStringLiteral("pw"));
        }
        QStringList connected() const { return StoreSettings(fixture.settingsFile()).connectedShares(); }
        ShareStatus::Kind status() const { return store->status(spec).kind; }
    };

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The mount completes after the user ejected the line: the mounter was told to give
    // up, the completion changes nothing, and the volume it brought anyway goes again.
    void ejectDuringAMountStopsIt_data()
    {
        QTest::addColumn<bool>("mountTableSawItFirst");
        QTest::addRow("completion first") << false;
        QTest::addRow("mount table first") << true;
    }

    void ejectDuringAMountStopsIt()
    {
        QFETCH(bool, mountTableSawItFirst);
        Line line;
        line.store->mount(line.spec);
        QCOMPARE(line.fixture.mounter->mounts.size(), 1);
        QCOMPARE(line.connected().size(), 1);

        line.store->unmount(line.spec, false);
        QCOMPARE(line.fixture.mounter->cancels, 1);
        QVERIFY(*line.fixture.mounter->mounts.first().cancelled);
        QCOMPARE(line.status(), ShareStatus::Kind::idle);
        QVERIFY(!line.store->runtime().value(line.spec.id).busy);
        QVERIFY(line.connected().isEmpty());

        const QStringList logged = messages(*line.store);
        line.fixture.mountTable->volumes = {volumeFor(line.spec, QStringLiteral("/media/team"))};
        if (mountTableSawItFirst)
            line.fixture.mountTable->changed();
        line.fixture.mounter->completeMount(MountOutcome::mounted(QStringLiteral("/media/team")));
        QCOMPARE(line.status(), ShareStatus::Kind::idle);
        QCOMPARE(messages(*line.store), logged);
        QCOMPARE(line.fixture.mounter->plainCalls, QStringList{QStringLiteral("/media/team")});

        line.fixture.mountTable->volumes = {};
        line.fixture.mounter->completeUnmount();
        QVERIFY(!line.store->isMounted(line.spec));
        QCOMPARE(line.status(), ShareStatus::Kind::idle);
        QCOMPARE(messages(*line.store), logged);
        QVERIFY(line.connected().isEmpty());

        // Nothing comes back by itself.
        line.fixture.clock->advance(600);
        QVERIFY(line.fixture.mounter->mounts.isEmpty());
        QCOMPARE(line.status(), ShareStatus::Kind::idle);
    }

    // A view that ejects the moment the line turns busy, before the platform mount began:
    // nothing is mounted and the line is not left busy.
    void ejectAsTheMountBegins()
    {
        Line line;
        bool ejected = false;
        QObject::connect(line.store.get(), &ShareStore::runtimeChanged, line.store.get(), [&] {
            if (!ejected && line.store->runtime().value(line.spec.id).busy) {
                ejected = true;
                line.store->unmount(line.spec, false);
            }
        });
        line.store->mount(line.spec);
        QVERIFY(ejected);
        QVERIFY(line.fixture.mounter->mounts.isEmpty());
        QVERIFY(!line.store->runtime().value(line.spec.id).busy);
        QCOMPARE(line.status(), ShareStatus::Kind::idle);
    }

    // Connected again before the given-up mount answered: its volume is the line's.
    void reconnectingKeepsTheLateMount()
    {
        Line line;
        line.store->mount(line.spec);
        line.store->unmount(line.spec, false);
        line.store->mount(line.spec);
        QCOMPARE(line.fixture.mounter->mounts.size(), 2);

        line.fixture.mountTable->volumes = {volumeFor(line.spec, QStringLiteral("/media/team"))};
        line.fixture.mounter->completeMount(MountOutcome::mounted(QStringLiteral("/media/team")));
        QVERIFY(line.fixture.mounter->plainCalls.isEmpty());
        QCOMPARE(line.status(), ShareStatus::Kind::connecting);

        line.fixture.mounter->completeMount(MountOutcome::mounted(QStringLiteral("/media/team")));
        QCOMPARE(line.status(), ShareStatus::Kind::connected);
        QVERIFY(line.store->isMounted(line.spec));
        QVERIFY(line.fixture.mounter->plainCalls.isEmpty());
    }

    // Connect, eject, connect while the keyring is slow: one platform mount, for the
    // attempt that is still wanted.
    void aSlowKeyringStartsOneMount()
    {
        Line line;
        line.fixture.keychain->hold = true;
        line.store->mount(line.spec);
        line.store->unmount(line.spec, false);
        line.store->mount(line.spec);
        QCOMPARE(line.fixture.keychain->heldLookups.size(), 2);

        line.fixture.keychain->answerLookup();
        QVERIFY(line.fixture.mounter->mounts.isEmpty());
        line.fixture.keychain->answerLookup();
        QCOMPARE(line.fixture.mounter->mounts.size(), 1);
        QCOMPARE(line.status(), ShareStatus::Kind::connecting);
    }

    // A prompt left open by the first attempt, cancelled after the second began, does not
    // fail the second.
    void aLeftoverPromptDoesNotFailTheNewAttempt()
    {
        Line line(true);
        line.fixture.prompt->hold = true;
        line.store->mount(line.spec);
        line.store->unmount(line.spec, false);
        line.store->mount(line.spec);
        QCOMPARE(line.fixture.prompt->open.size(), 2);

        line.fixture.prompt->close(std::nullopt);
        QCOMPARE(line.status(), ShareStatus::Kind::connecting);
        QCOMPARE(line.store->runtime().value(line.spec.id).lastError, std::nullopt);

        line.fixture.prompt->close(QStringLiteral("typed"));
        QCOMPARE(line.fixture.mounter->mounts.size(), 1);
        QCOMPARE(line.fixture.mounter->mounts.first().password, std::optional<QString>(QStringLiteral("typed")));
    }

    // A failure of a mount that was given up does not reach the line.
    void aLateFailureIsIgnored()
    {
        Line line;
        line.store->mount(line.spec);
        line.store->unmount(line.spec, false);
        line.fixture.mounter->completeMount(MountOutcome::failed(80));
        QCOMPARE(line.status(), ShareStatus::Kind::idle);
        QCOMPARE(line.store->runtime().value(line.spec.id).lastError, std::nullopt);
        QVERIFY(messages(*line.store).filter(QStringLiteral("user name")).isEmpty());
    }

    // A locked keyring is not "no password": the line waits with the keyring's sentence
    // and connects by itself once the keyring is open. Only the user's connect may ask
    // the keyring to unlock.
    void aLockedKeyringIsWaitedFor()
    {
        Line line;
        line.fixture.probe->answers = QHash<QString, double>{{line.spec.host, 2.0}};
        line.fixture.keychain->locked = true;
        line.store->mount(line.spec);
        QVERIFY(line.fixture.mounter->mounts.isEmpty());
        QCOMPARE(line.fixture.keychain->mayUnlock, QList<bool>{true});
        const QString sentence = PasswordLookup::of(PasswordLookup::Kind::locked).problem();
        QVERIFY(sentence.contains(QStringLiteral("locked")));
        QCOMPARE(line.store->status(line.spec), ShareStatus::waiting(line.fixture.clock->current.addSecs(5)));
        QCOMPARE(line.store->runtime().value(line.spec.id).lastError, sentence);
        QCOMPARE(line.store->events().first().kind, ActivityEvent::Kind::failed);
        QCOMPARE(line.store->events().first().message, sentence);

        line.fixture.clock->advance(6);
        QCOMPARE(line.fixture.keychain->mayUnlock, (QList<bool>{true, false}));
        QVERIFY(line.fixture.mounter->mounts.isEmpty());

        line.fixture.keychain->locked = false;
        line.fixture.clock->advance(12);
        QCOMPARE(line.fixture.mounter->mounts.size(), 1);
        QCOMPARE(line.fixture.mounter->mounts.first().password, std::optional<QString>(QStringLiteral("pw")));
    }

    // The wall clock steps back an hour (a manual change, a bad NTP step): retries and
    // probe passes keep their pace, and the waiting line's date stays a wall-clock date.
    void aWallClockStepChangesNoSchedule_data()
    {
        QTest::addColumn<double>("step");
        QTest::addRow("back an hour") << -3600.0;
        QTest::addRow("forward an hour") << 3600.0;
    }

    void aWallClockStepChangesNoSchedule()
    {
        QFETCH(double, step);
        Line line;
        line.fixture.probe->answers = QHash<QString, double>{{line.spec.host, 2.0}};
        line.fixture.clock->advance(0);
        const int passes = line.fixture.probe->started;
        QCOMPARE(passes, 1);

        line.store->mount(line.spec);
        line.fixture.mounter->completeMount(MountOutcome::failed(61));
        QCOMPARE(line.store->status(line.spec), ShareStatus::waiting(line.fixture.clock->current.addSecs(5)));

        line.fixture.clock->stepWallClock(step);
        QCOMPARE(line.store->status(line.spec), ShareStatus::waiting(line.fixture.clock->current.addSecs(5)));
        line.fixture.clock->advance(4);
        QVERIFY(line.fixture.mounter->mounts.isEmpty());
        line.fixture.clock->advance(2);
        QCOMPARE(line.fixture.mounter->mounts.size(), 1);

        line.fixture.clock->advance(StoreSettings::defaultProbeInterval + 2);
        QCOMPARE(line.fixture.probe->started, passes + 1);
    }

    void keyringAnswers_data()
    {
        QTest::addColumn<PasswordLookup::Kind>("kind");
        QTest::addColumn<bool>("mounts");
        QTest::addRow("nothing saved: mounts without") << PasswordLookup::Kind::none << true;
        QTest::addRow("not answering: waits") << PasswordLookup::Kind::notAnswering << false;
    }

    void keyringAnswers()
    {
        QFETCH(PasswordLookup::Kind, kind);
        QFETCH(bool, mounts);
        class Answering : public Keychain
        {
        public:
            PasswordLookup answer;
            void lookup(const ShareSpec &, bool, QObject *, LookupDone done) override { done(answer); }
            void save(const QString &, const ShareSpec &, QObject *, FlagDone) override {}
            void hasPassword(const ShareSpec &, QObject *, FlagDone done) override { done(false); }
        };
        StoreFixture fixture;
        auto keychain = std::make_shared<Answering>();
        keychain->answer = PasswordLookup::of(kind);
        StoreEnvironment environment = fixture.environment();
        environment.services.keychain = keychain;
        ShareStore store(environment);
        store.start();
        const ShareSpec spec = makeShare(QStringLiteral("Projects"));
        store.upsert(spec, std::nullopt);

        store.mount(spec);
        QCOMPARE(fixture.mounter->mounts.size(), mounts ? 1 : 0);
        if (mounts) {
            QCOMPARE(fixture.mounter->mounts.first().password, std::nullopt);
        } else {
            QCOMPARE(store.status(spec).kind, ShareStatus::Kind::waiting);
            QVERIFY(store.runtime().value(spec.id).lastError->contains(QStringLiteral("keyring")));
        }
    }
};

QTEST_MAIN(tst_ShareStoreRaces)
#include "tst_ShareStoreRaces.moc"
