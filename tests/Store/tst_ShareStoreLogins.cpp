#include "FakeServices.h"

#include "JsonFields.h"

#include <QTest>

// Lines that log in with one keyring item (same server, account and protocol), and mounts
// that die while their server answers. Servers lock an account after a handful of failed
// logins: the counts of passwords presented are the point of these tests.
class tst_ShareStoreLogins : public QObject
{
    Q_OBJECT

    using Posts = QList<QPair<QString, QString>>;

    static const QString &nas()
    {
        static const QString host = QStringLiteral("nas.local");
        return host;
    }

    // Lines A1…An of ann and one line of bob, all on nas.local.
    static QList<ShareSpec> accountLines(int count)
    {
        QList<ShareSpec> specs;
        for (int i = 1; i <= count; ++i)
            specs.append(makeShare(QStringLiteral("A%1").arg(i), nas(), QStringLiteral("a%1").arg(i)));
        specs.append(makeShare(QStringLiteral("Bob"), nas(), QStringLiteral("bob"), true, ShareProtocol::smb,
                               QStringLiteral("bob")));
        return specs;
    }

    static int mountsOf(const StoreFixture &fixture, const QString &user)
    {
        return int(std::count_if(fixture.mounter->mounts.cbegin(), fixture.mounter->mounts.cend(),
                                 [&](const FakeMounter::MountCall &call) { return call.spec.user == user; }));
    }

    // Answers the mounts of `user` waiting now, oldest first.
    static void answerMountsOf(StoreFixture &fixture, const QString &user,
                               const std::function<MountOutcome(const ShareSpec &)> &outcome)
    {
        QList<FakeMounter::MountCall> answering;
        fixture.mounter->mounts.removeIf([&](const FakeMounter::MountCall &call) {
            if (call.spec.user != user)
                return false;
            answering.append(call);
            return true;
        });
        for (const FakeMounter::MountCall &call : std::as_const(answering))
            call.done(outcome(call.spec));
    }

    static Posts passwordNotices(const StoreFixture &fixture)
    {
        Posts found;
        for (const auto &post : std::as_const(fixture.notifier->posted)) {
            if (post.first.contains(QStringLiteral("password")))
                found.append(post);
        }
        return found;
    }

    // One probe pass: nas.local answers or not, and each health check gets what `health`
    // gives for its path (none: it stays waiting).
    static void pass(StoreFixture &fixture, ShareStore &store, bool answers,
                     const std::function<std::optional<VolumeHealth>(const QString &path)> &health)
    {
        store.probeAll();
        fixture.probe->answerAll(answers ? QHash<QString, double>{{nas(), 2.0}} : QHash<QString, double>{});
        for (bool answered = true; answered;) {
            answered = false;
            for (const QString &path : fixture.staleCheck->waiting()) {
                if (const std::optional<VolumeHealth> answer = health(path))
                    answered = fixture.staleCheck->answer(path, answer) || answered;
            }
        }
    }

    static MountedVolume volumeOf(const ShareSpec &spec) { return volumeFor(spec, QStringLiteral("/media/") + spec.name); }

    // The lines saved and their volumes in the mount table.
    static QList<MountedVolume> mountAll(StoreFixture &fixture, ShareStore &store, const QList<ShareSpec> &specs)
    {
        QList<MountedVolume> volumes;
        for (const ShareSpec &spec : specs) {
            store.upsert(spec, std::nullopt);
            volumes.append(volumeOf(spec));
        }
        fixture.mountTable->publish(volumes);
        return volumes;
    }

    // One line, Media on nas.local, mounted and answering; probe passes run when the test says.
    struct MediaLine
    {
        StoreFixture fixture;
        std::unique_ptr<ShareStore> store = fixture.started();
        const ShareSpec spec = makeShare(QStringLiteral("Media"), nas(), QStringLiteral("media"));
        const QString path = volumeOf(spec).mountPoint;

        explicit MediaLine(bool serviceAnswers = true)
        {
            store->settings().setProbeInterval(3600);
            store->upsert(spec, std::nullopt);
            fixture.mountTable->publish({volumeOf(spec)});
            pass(fixture, *store, true, [](const QString &) { return VolumeHealth::healthy(1000, 400); });
            if (serviceAnswers)
                fixture.probe->serving.insert(nas());
        }
    };

    // Three passes over a minute in which the mount does not answer: dead, to the engine.
    static void hangsAMinute(StoreFixture &fixture, ShareStore &store)
    {
        for (int i = 0; i < 3; ++i) {
            if (i > 0)
                fixture.clock->advance(30);
            pass(fixture, store, true, [](const QString &) { return VolumeHealth::stale(); });
        }
    }

    static QString notResponding()
    {
        return QStringLiteral("Not responding while nas.local answers: connecting again.");
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The keyring still holds the password from before a change. At a start, one line
    // presents it; once the server refuses it, every line of the account says why, one
    // notice asks for the password, and none presents it again by itself, however long.
    // Another account's line is not held up. A new password saved in the editor, or the
    // user's own connect, lets the lines log in again: one first, then all of them, also
    // when the user connects them all at once.
    void aRefusedPasswordIsPresentedOnceAtAStart_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addRow("new password saved in the editor") << "save";
        QTest::addRow("a line connected by hand") << "connect";
        QTest::addRow("Connect All") << "all";
    }

    void aRefusedPasswordIsPresentedOnceAtAStart()
    {
        QFETCH(QString, how);
        const bool saveInEditor = how == u"save";
        const QString refused = QStringLiteral("The server didn’t accept the user name or password.");
        StoreFixture fixture;
        const QList<ShareSpec> specs = accountLines(6);
        const QList<ShareSpec> ann = specs.mid(0, 6);
        const ShareSpec bob = specs.last();
        QStringList ids;
        {
            auto first = fixture.started();
            for (const ShareSpec &spec : specs) {
                first->upsert(spec, std::nullopt);
                ids.append(JsonFields::uuidText(spec.id));
            }
        }
        StoreSettings(fixture.settingsFile()).setConnectedShares(ids);
        fixture.keychain->items.insert(FakeKeychain::key(ann.first()), QStringLiteral("old"));
        fixture.keychain->items.insert(FakeKeychain::key(bob), QStringLiteral("bobs"));
        fixture.probe->answers = QHash<QString, double>{{nas(), 2.0}};
        auto store = fixture.started();
        fixture.clock->advance(0);

        QCOMPARE(mountsOf(fixture, QStringLiteral("ann")), 1);
        QCOMPARE(mountsOf(fixture, QStringLiteral("bob")), 1);
        for (const ShareSpec &spec : ann)
            QCOMPARE(store->status(spec).kind, ShareStatus::Kind::connecting);
        answerMountsOf(fixture, QStringLiteral("ann"), [](const ShareSpec &) { return MountOutcome::failed(80); });
        for (const ShareSpec &spec : ann)
            QCOMPARE(store->status(spec), ShareStatus::failed(refused));
        QCOMPARE(passwordNotices(fixture), (Posts{{"A1 needs a password", "Open Quillmere to reconnect."}}));
        answerMountsOf(fixture, QStringLiteral("bob"), [](const ShareSpec &spec) { return MountOutcome::mounted(volumeOf(spec).mountPoint); });
        QCOMPARE(store->status(bob).kind, ShareStatus::Kind::connected);

        // Nothing presents the refused password again: not the retry schedule, not a wake,
        // not the server going away and coming back.
        fixture.events->handlers.woke();
        for (int i = 0; i < 40; ++i) {
            fixture.probe->answers = i >= 10 && i < 20 ? QHash<QString, double>{} : QHash<QString, double>{{nas(), 2.0}};
            fixture.clock->advance(15);
            while (!fixture.staleCheck->calls.isEmpty())
                fixture.staleCheck->answer(VolumeHealth::healthy(1000, 400));
        }
        QCOMPARE(mountsOf(fixture, QStringLiteral("ann")), 0);
        for (const ShareSpec &spec : ann)
            QCOMPARE(store->status(spec), ShareStatus::failed(refused));
        QCOMPARE(passwordNotices(fixture).size(), 1);

        if (saveInEditor) {
            store->upsert(ann.at(2), QStringLiteral("new"));
            fixture.clock->advance(2);
        } else if (how == u"connect") {
            store->mount(ann.at(2));
        } else {
            store->mountAll();
        }
        QCOMPARE(mountsOf(fixture, QStringLiteral("ann")), 1);
        QCOMPARE(fixture.mounter->mounts.first().password, std::optional<QString>(saveInEditor ? "new" : "old"));
        QList<MountedVolume> volumes{volumeOf(bob)};
        const auto mounted = [&](const ShareSpec &spec) {
            volumes.append(volumeOf(spec));
            fixture.mountTable->volumes = volumes;
            return MountOutcome::mounted(volumeOf(spec).mountPoint);
        };
        answerMountsOf(fixture, QStringLiteral("ann"), mounted);
        // Accepted: the others go together.
        fixture.clock->advance(2);
        QCOMPARE(mountsOf(fixture, QStringLiteral("ann")), 5);
        answerMountsOf(fixture, QStringLiteral("ann"), mounted);
        for (const ShareSpec &spec : ann)
            QCOMPARE(store->status(spec).kind, ShareStatus::Kind::connected);
    }

    // The password changes while the server is down. When it is back, one of the account's
    // mounts is asked first (a mount that is out logs in again when asked); when the server
    // refuses its password, the account's other mounts are let go without being asked, every
    // line says why, one notice asks for the password, and nothing retries it. A line of
    // another account is asked and back at once.
    void aRefusalAfterAnOutageIsNotRetried_data()
    {
        QTest::addColumn<int>("code"); // of the refusal
        QTest::addColumn<int>("first"); // an earlier answer that says nothing of the password, or 0
        QTest::addRow("refused login") << 80 << 0;
        QTest::addRow("access denied") << 13 << 0;
        QTest::addRow("refused login, after a request the backend refused") << 80 << 22;
        QTest::addRow("refused login, after a connection that broke off") << 80 << 5;
    }

    void aRefusalAfterAnOutageIsNotRetried()
    {
        QFETCH(int, code);
        QFETCH(int, first);
        const QString refused = QStringLiteral("The server didn’t accept the user name or password.");
        StoreFixture fixture;
        auto store = fixture.started();
        store->settings().setProbeInterval(3600); // passes run when the test says
        const QList<ShareSpec> specs = accountLines(4);
        const QList<ShareSpec> ann = specs.mid(0, 4);
        const ShareSpec bob = specs.last();
        mountAll(fixture, *store, specs);
        const auto healthy = [](const QString &) { return VolumeHealth::healthy(1000, 400); };
        pass(fixture, *store, true, healthy);
        pass(fixture, *store, false, [](const QString &) { return VolumeHealth::failed(5); });
        pass(fixture, *store, false, [](const QString &) { return VolumeHealth::failed(5); });
        for (const ShareSpec &spec : specs)
            QCOMPARE(store->status(spec).kind, ShareStatus::Kind::serverDown);
        fixture.notifier->posted.clear();

        QStringList asked;
        const auto annRefused = [&](int answer) {
            return [&, answer](const QString &path) {
                asked.append(path);
                return path.endsWith(u"/Bob") ? VolumeHealth::healthy(1000, 400) : VolumeHealth::failed(answer);
            };
        };
        if (first != 0) {
            // Asked again at once; the others wait for a pass that tells.
            pass(fixture, *store, true, annRefused(first));
            QCOMPARE(asked.size(), 3);
            QCOMPARE(store->status(ann.first()).kind, ShareStatus::Kind::serverDown);
            asked.clear();
        }
        pass(fixture, *store, true, annRefused(code));
        QCOMPARE(asked.size(), 2); // one of ann's mounts, and bob's
        QCOMPARE(fixture.mounter->plainCalls.size(), 4);
        // Out with the reason at once; failed once the mounts are gone.
        for (const ShareSpec &spec : ann)
            QCOMPARE(store->runtime().value(spec.id).lastError, std::optional<QString>(refused));
        while (fixture.mounter->unmountWaiting())
            fixture.mounter->completeUnmount();
        fixture.mountTable->publish({volumeOf(bob)});
        for (const ShareSpec &spec : ann) {
            QCOMPARE(store->status(spec), ShareStatus::failed(refused));
            QCOMPARE(store->runtime().value(spec.id).lastError, std::optional<QString>(refused));
        }
        QCOMPARE(store->status(bob).kind, ShareStatus::Kind::connected);
        QCOMPARE(passwordNotices(fixture), (Posts{{"A1 needs a password", "Open Quillmere to reconnect."}}));

        fixture.mountTable->publish({volumeOf(bob)});
        for (int i = 0; i < 40; ++i) {
            fixture.clock->advance(15);
            pass(fixture, *store, i % 10 != 5, healthy);
        }
        QVERIFY(fixture.mounter->mounts.isEmpty());
        for (const ShareSpec &spec : ann)
            QCOMPARE(store->status(spec), ShareStatus::failed(refused));
        QCOMPARE(passwordNotices(fixture).size(), 1);
    }

    // A mount that says nothing for a minute, over three passes or more, while its server
    // answers every probe is let go, when the server's file service answers a fresh
    // request, and mounted again; the remount's failure says what is wrong. A mount that
    // answers starts the count again; one whose server's service does not answer either (a
    // stopped server still takes connections) is kept for the server's return.
    void aMountThatHangsWhileItsServerAnswersIsLetGo_data()
    {
        QTest::addColumn<bool>("serviceAnswers");
        QTest::addColumn<QList<bool>>("checks"); // per pass: whether the mount answers
        QTest::addColumn<double>("apart");       // seconds between passes
        QTest::addColumn<int>("letGoAfter");     // passes, or 0: kept
        QTest::addRow("hangs a minute, server answers")
            << true << QList<bool>{false, false, false} << 30.0 << 3;
        QTest::addRow("hangs a few passes, server answers")
            << true << QList<bool>{false, false, false, false, false} << 5.0 << 0;
        QTest::addRow("a slow answer starts the count again")
            << true << QList<bool>{false, false, true, false, false, true, false, false} << 30.0 << 0;
        QTest::addRow("hangs, and so does the server's service")
            << false << QList<bool>{false, false, false, false, false, false} << 30.0 << 0;
    }

    void aMountThatHangsWhileItsServerAnswersIsLetGo()
    {
        QFETCH(bool, serviceAnswers);
        QFETCH(QList<bool>, checks);
        QFETCH(double, apart);
        QFETCH(int, letGoAfter);
        MediaLine line(serviceAnswers);
        StoreFixture &fixture = line.fixture;
        auto &store = line.store;
        const ShareSpec &spec = line.spec;

        for (qsizetype i = 0; i < checks.size(); ++i) {
            if (i > 0)
                fixture.clock->advance(apart);
            pass(fixture, *store, true, [&](const QString &) {
                return checks.at(i) ? VolumeHealth::healthy(1000, 400) : VolumeHealth::stale();
            });
            const bool goneNow = letGoAfter != 0 && i + 1 >= letGoAfter;
            QCOMPARE(fixture.mounter->plainCalls.size(), goneNow ? 1 : 0);
            if (goneNow)
                break;
            QVERIFY(store->isMounted(spec));
        }
        if (letGoAfter == 0)
            return;
        QCOMPARE(fixture.mounter->plainCalls, QStringList{volumeOf(spec).mountPoint});
        fixture.mounter->completeUnmount();
        fixture.mountTable->publish({});
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::waiting);
        fixture.clock->advance(6);
        QCOMPARE(fixture.mounter->mounts.size(), 1);
        fixture.mounter->completeMount(MountOutcome::failed(2));
        QCOMPARE(store->runtime().value(spec.id).lastError,
                 std::optional<QString>(QStringLiteral("That share wasn’t found on the server.")));
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::waiting);
        fixture.clock->advance(11);
        fixture.mountTable->volumes = {volumeOf(spec)};
        fixture.mounter->completeMount(MountOutcome::mounted(volumeOf(spec).mountPoint));
        QVERIFY(fixture.staleCheck->answer(volumeOf(spec).mountPoint, VolumeHealth::healthy(1000, 400)));
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::connected);
    }

    // A share whose requests wait behind a large copy answers its checks, only late. Late is
    // an answer: the mount is never let go, the line says it is not responding until a check
    // answers in time, and the outage is one drop and one back notice. The checks wait in
    // line with the copy's own requests: after a late answer the mount rests from them as
    // long as that answer took.
    void aCheckThatAnswersLateKeepsTheMount()
    {
        MediaLine line;
        StoreFixture &fixture = line.fixture;
        auto &store = line.store;
        const ShareSpec &spec = line.spec;
        const QString &path = line.path;
        const auto probePass = [&] {
            store->probeAll();
            fixture.probe->answerAll({{nas(), 2.0}});
        };
        const auto slowAnswer = [&] {
            QVERIFY(fixture.staleCheck->timeOut(path));
            fixture.clock->advance(8);
            QVERIFY(fixture.staleCheck->answerLate(path, VolumeHealth::healthy(1000, 400)));
        };

        probePass();
        slowAnswer();
        // Asked again at once, once: it is late again, as the mount is still slow.
        QCOMPARE(fixture.staleCheck->waiting(), QStringList{path});
        slowAnswer();
        int asked = 0;
        for (int i = 0; i < 12; ++i) {
            fixture.clock->advance(5);
            probePass();
            if (fixture.staleCheck->waiting().isEmpty())
                continue; // resting
            ++asked;
            slowAnswer();
            QVERIFY(fixture.staleCheck->calls.isEmpty());
            QCOMPARE(store->status(spec).kind, ShareStatus::Kind::stale);
        }
        // Every 8 s of answering is followed by as long a rest: of 12 passes 5 s apart,
        // every other one falls in a rest.
        QCOMPARE(asked, 6);
        QVERIFY(fixture.probe->serviceAsks.isEmpty());
        QVERIFY(fixture.mounter->plainCalls.isEmpty());
        QVERIFY(fixture.mounter->forcedCalls.isEmpty());
        QVERIFY(store->isMounted(spec));

        fixture.clock->advance(20);
        pass(fixture, *store, true, [](const QString &) { return VolumeHealth::healthy(1000, 400); });
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::connected);
        QCOMPARE(fixture.notifier->posted, (Posts{{"Media disconnected", "Quillmere will reconnect when nas.local is back."},
                                                 {"Media is back", "Reconnected to nas.local."}}));
    }

    // A check that ends, long after its time, in a connection error is the file layer giving
    // up on a mount that hangs: no answer, and the mount is still let go.
    void aLateConnectionErrorIsNoAnswer()
    {
        MediaLine line;
        StoreFixture &fixture = line.fixture;
        auto &store = line.store;
        const ShareSpec &spec = line.spec;
        const QString &path = line.path;
        for (int i = 0; i < 3; ++i) {
            store->probeAll();
            fixture.probe->answerAll({{nas(), 2.0}});
            QVERIFY(fixture.staleCheck->timeOut(path));
            QVERIFY(fixture.staleCheck->answerLate(path, VolumeHealth::failed(60)));
            QVERIFY(fixture.staleCheck->calls.isEmpty());
        }
        QCOMPARE(fixture.mounter->plainCalls, QStringList{path});
    }

    // A dead mount with files open is not ejected: the files stay with the programs that
    // hold them, the line stays out with its reason, and ejecting it is the user's word. A
    // volume that holds none goes with an ordinary eject, forced once that has had its time.
    void aMountInUseIsNeverForcedOff_data()
    {
        QTest::addColumn<bool>("inUse");
        QTest::addRow("files open: kept") << true;
        QTest::addRow("no file open: the eject hangs") << false;
    }

    void aMountInUseIsNeverForcedOff()
    {
        QFETCH(bool, inUse);
        const QString why = notResponding();
        MediaLine line;
        StoreFixture &fixture = line.fixture;
        auto &store = line.store;
        const ShareSpec &spec = line.spec;
        fixture.mounter->inUse = inUse;

        hangsAMinute(fixture, *store);
        QCOMPARE(fixture.mounter->inUseChecks, QStringList{volumeOf(spec).mountPoint});
        QCOMPARE(store->runtime().value(spec.id).lastError, std::optional<QString>(why));
        fixture.clock->advance(Mounter::strongPlainDeadline + 1);
        if (!inUse) {
            QCOMPARE(fixture.mounter->plainCalls, QStringList{volumeOf(spec).mountPoint});
            QCOMPARE(fixture.mounter->forcedCalls, QStringList{volumeOf(spec).mountPoint});
            return;
        }
        QVERIFY(fixture.mounter->plainCalls.isEmpty());
        QVERIFY(fixture.mounter->forcedCalls.isEmpty());
        QVERIFY(store->isMounted(spec));
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::stale);
        QCOMPARE(store->runtime().value(spec.id).lastError, std::optional<QString>(why));
        QVERIFY(fixture.mounter->mounts.isEmpty());

        // Still dead and still in use: kept again, and told once.
        hangsAMinute(fixture, *store);
        QCOMPARE(fixture.mounter->inUseChecks.size(), 2);
        fixture.clock->advance(60);
        QVERIFY(fixture.mounter->plainCalls.isEmpty());
        QVERIFY(fixture.mounter->forcedCalls.isEmpty());
        QCOMPARE(messages(*store).count(why), 1);
        QCOMPARE(fixture.notifier->posted, (Posts{{"Media disconnected", "Quillmere will reconnect when nas.local is back."}}));

        // The programs are done and the mount answers again: back, and one notice says so.
        pass(fixture, *store, true, [](const QString &) { return VolumeHealth::healthy(1000, 400); });
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::connected);
        QCOMPARE(store->runtime().value(spec.id).lastError, std::nullopt);
        QCOMPARE(fixture.notifier->posted.size(), 2);
    }

    // A share whose requests hang still mounts: a line let go and mounted again is back only
    // when the new mount answers. Until then it stays out with its reason, is let go again
    // as often as it takes, and the outage is one drop and one back notice.
    void aMountLetGoIsBackOnlyWhenTheNewMountAnswers()
    {
        const QString why = notResponding();
        MediaLine line;
        StoreFixture &fixture = line.fixture;
        auto &store = line.store;
        const ShareSpec &spec = line.spec;
        const MountedVolume volume = volumeOf(spec);

        for (int outage = 0; outage < 2; ++outage) {
            hangsAMinute(fixture, *store);
            QCOMPARE(fixture.mounter->plainCalls.size(), outage + 1);
            fixture.mounter->completeUnmount();
            fixture.mountTable->publish({});
            fixture.clock->advance(Mounter::strongPlainDeadline + 30);
            QCOMPARE(fixture.mounter->mounts.size(), 1);
            fixture.mountTable->volumes = {volume};
            fixture.mounter->completeMount(MountOutcome::mounted(volume.mountPoint));
            // Mounted, and asked at once; the new mount hangs as the old one did.
            QCOMPARE(store->status(spec).kind, ShareStatus::Kind::stale);
            QCOMPARE(store->runtime().value(spec.id).lastError, std::optional<QString>(why));
            QVERIFY(fixture.staleCheck->timeOut(volume.mountPoint));
            QCOMPARE(store->status(spec).kind, ShareStatus::Kind::stale);
            QCOMPARE(fixture.notifier->posted, (Posts{{"Media disconnected", "Quillmere will reconnect when nas.local is back."}}));
            QVERIFY(!messages(*store).contains(QStringLiteral("Back online")));
        }
        QVERIFY(fixture.mounter->forcedCalls.isEmpty());

        pass(fixture, *store, true, [](const QString &) { return VolumeHealth::healthy(1000, 400); });
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::connected);
        QCOMPARE(store->runtime().value(spec.id).lastError, std::nullopt);
        QCOMPARE(fixture.notifier->posted, (Posts{{"Media disconnected", "Quillmere will reconnect when nas.local is back."},
                                                 {"Media is back", "Reconnected to nas.local."}}));
    }

    // A server frozen for minutes: its mounts' checks hang, and the server is called down
    // once it stops taking connections too. When it wakes, the check still waiting answers
    // at once; that answer brings the line back then, not at the next probe pass.
    void aWokenServerIsBackAtItsFirstAnswer_data()
    {
        QTest::addColumn<bool>("calledDown");
        QTest::addColumn<bool>("late"); // the waiting checks answer; otherwise a pass's new ones do
        QTest::addColumn<bool>("othersGaveUp"); // only the first mount's check still waits
        QTest::addRow("server still taking connections") << false << true << false;
        QTest::addRow("server still taking connections, one check still waiting") << false << true << true;
        QTest::addRow("server called down") << true << true << false;
        QTest::addRow("server called down, mounts answer before its probe does") << true << false << false;
    }

    void aWokenServerIsBackAtItsFirstAnswer()
    {
        QFETCH(bool, calledDown);
        QFETCH(bool, late);
        QFETCH(bool, othersGaveUp);
        StoreFixture fixture;
        auto store = fixture.started();
        store->settings().setProbeInterval(3600); // passes run when the test says
        const QList<ShareSpec> specs = accountLines(2);
        const QList<MountedVolume> volumes = mountAll(fixture, *store, specs);
        pass(fixture, *store, true, [](const QString &) { return VolumeHealth::healthy(1000, 400); });

        // Frozen: every check runs out of time; the next passes find them still running.
        store->probeAll();
        fixture.probe->answerAll({{nas(), 2.0}});
        for (const MountedVolume &volume : volumes)
            QVERIFY(fixture.staleCheck->timeOut(volume.mountPoint));
        for (int i = 0; i < 2; ++i)
            pass(fixture, *store, !calledDown, [](const QString &) { return VolumeHealth::stale(); });
        for (const ShareSpec &spec : specs)
            QVERIFY(store->status(spec).needsAttention());
        QCOMPARE(store->servers().value(specs.first().serverKey()).reachable, std::optional<bool>(!calledDown));
        const int probes = fixture.probe->started;

        if (othersGaveUp) {
            for (const MountedVolume &volume : volumes.mid(1))
                QVERIFY(fixture.staleCheck->answerLate(volume.mountPoint, VolumeHealth::failed(60)));
        }

        // Thawed: the waiting checks answer; no probe interval passes.
        if (late) {
            for (const MountedVolume &volume : othersGaveUp ? volumes.mid(0, 1) : volumes)
                QVERIFY(fixture.staleCheck->answerLate(volume.mountPoint, VolumeHealth::healthy(1000, 400)));
        } else {
            store->probeAll();
            fixture.probe->answerAll({});
            fixture.staleCheck->answer(VolumeHealth::healthy(1000, 400));
            QCOMPARE(fixture.probe->started, probes + 1);
        }
        if (calledDown) {
            while (!fixture.staleCheck->calls.isEmpty())
                fixture.staleCheck->answer(VolumeHealth::healthy(1000, 400));
            QCOMPARE(fixture.probe->started, probes + (late ? 1 : 2));
            fixture.probe->answerAll({{nas(), 2.0}});
        }
        while (!fixture.staleCheck->calls.isEmpty())
            fixture.staleCheck->answer(VolumeHealth::healthy(1000, 400));
        for (const ShareSpec &spec : specs)
            QCOMPARE(store->status(spec).kind, ShareStatus::Kind::connected);
        QCOMPARE(fixture.notifier->posted.last(), (QPair<QString, QString>{"3 lines are back", "Reconnected to nas.local."}));
    }

    // A check that answers at the end of a long hang says the mount answers now, not that it
    // is slow: the line is asked again at once and is back, whatever was asked meanwhile.
    void aHangIsNoMeasureOfSlowness()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        store->settings().setProbeInterval(3600); // passes run when the test says
        const QList<ShareSpec> specs = accountLines(1);
        const QList<MountedVolume> volumes = mountAll(fixture, *store, specs);
        pass(fixture, *store, true, [](const QString &) { return VolumeHealth::healthy(1000, 400); });
        const QString first = volumes.at(0).mountPoint;
        const QString second = volumes.at(1).mountPoint;

        store->probeAll();
        fixture.probe->answerAll({{nas(), 2.0}});
        QVERIFY(fixture.staleCheck->timeOut(first));
        QVERIFY(fixture.staleCheck->timeOut(second));
        // The second mount answers first, and the first is asked again meanwhile.
        fixture.clock->advance(30);
        QVERIFY(fixture.staleCheck->answerLate(second, VolumeHealth::healthy(1000, 400)));
        QVERIFY(fixture.staleCheck->timeOut(first));
        QVERIFY(fixture.staleCheck->answer(second, VolumeHealth::healthy(1000, 400)));
        fixture.clock->advance(90);
        QVERIFY(fixture.staleCheck->answerLate(first, VolumeHealth::healthy(1000, 400)));
        QVERIFY(fixture.staleCheck->answer(first, VolumeHealth::healthy(1000, 400)));
        for (const ShareSpec &spec : specs)
            QCOMPARE(store->status(spec).kind, ShareStatus::Kind::connected);
    }

    // At a start, the line whose turn it is to log in may mount a share whose requests hang
    // after the login: the account's turn passes on after a short while, so its other lines
    // mount meanwhile. Only one turn passes so while that login is unanswered: a changed
    // password still costs the account at most two refused logins.
    void aHungMountHoldsUpNoOtherLineOfItsAccount_data()
    {
        QTest::addColumn<QString>("next"); // what the second line's login meets
        QTest::addRow("password accepted") << "accepted";
        QTest::addRow("password refused") << "refused";
        QTest::addRow("second mount hangs too") << "hangs";
    }

    void aHungMountHoldsUpNoOtherLineOfItsAccount()
    {
        QFETCH(QString, next);
        StoreFixture fixture;
        const QList<ShareSpec> ann = accountLines(5).mid(0, 5);
        QStringList ids;
        {
            auto first = fixture.started();
            for (const ShareSpec &spec : ann) {
                first->upsert(spec, std::nullopt);
                ids.append(JsonFields::uuidText(spec.id));
            }
        }
        StoreSettings(fixture.settingsFile()).setConnectedShares(ids);
        fixture.keychain->items.insert(FakeKeychain::key(ann.first()), QStringLiteral("secret"));
        fixture.probe->answers = QHash<QString, double>{{nas(), 2.0}};
        auto store = fixture.started();
        fixture.clock->advance(0);
        QCOMPARE(mountsOf(fixture, QStringLiteral("ann")), 1);
        const FakeMounter::MountCall hung = fixture.mounter->mounts.takeFirst();

        fixture.clock->advance(3);
        QCOMPARE(mountsOf(fixture, QStringLiteral("ann")), 1);
        int presented = 2;
        QList<MountedVolume> volumes;
        const auto mounted = [&](const ShareSpec &spec) {
            volumes.append(volumeOf(spec));
            fixture.mountTable->volumes = volumes;
            return MountOutcome::mounted(volumeOf(spec).mountPoint, MountOutcome::Login::password);
        };
        if (next == u"accepted") {
            answerMountsOf(fixture, QStringLiteral("ann"), mounted);
            presented += mountsOf(fixture, QStringLiteral("ann"));
            QCOMPARE(mountsOf(fixture, QStringLiteral("ann")), 3);
            answerMountsOf(fixture, QStringLiteral("ann"), mounted);
            for (const ShareSpec &spec : ann.mid(1))
                QCOMPARE(store->status(spec).kind, ShareStatus::Kind::connected);
            QCOMPARE(store->status(ann.first()).kind, ShareStatus::Kind::connecting);
        } else if (next == u"refused") {
            answerMountsOf(fixture, QStringLiteral("ann"), [](const ShareSpec &) { return MountOutcome::failed(80); });
            QCOMPARE(mountsOf(fixture, QStringLiteral("ann")), 0);
            for (const ShareSpec &spec : ann.mid(1))
                QCOMPARE(store->status(spec).kind, ShareStatus::Kind::failed);
            hung.done(MountOutcome::failed(80));
        } else {
            fixture.clock->advance(30);
            QCOMPARE(mountsOf(fixture, QStringLiteral("ann")), 1);
            // The first login answers after all: the lines waiting go at once.
            volumes.append(volumeOf(ann.first()));
            fixture.mountTable->volumes = volumes;
            hung.done(MountOutcome::mounted(volumeOf(ann.first()).mountPoint, MountOutcome::Login::password));
            presented += 3;
            QCOMPARE(mountsOf(fixture, QStringLiteral("ann")), 4);
        }
        QVERIFY(presented <= 5);
        if (next == u"refused")
            QCOMPARE(presented, 2);
    }
};

QTEST_GUILESS_MAIN(tst_ShareStoreLogins)
#include "tst_ShareStoreLogins.moc"
