#include "FakeServices.h"

#include "JsonFields.h"
#include "LineNotices.h"

#include <QTest>

#include <limits>

namespace {

struct Line
{
    QString name;
    QString host;
    bool keep = true;
};

} // namespace

// What the desktop is told when lines drop, come back or wait for a password: one notice
// for whatever one pass of the engine finds, however many lines it touches.
class tst_ShareStoreNotices : public QObject
{
    Q_OBJECT

    using Posts = QList<QPair<QString, QString>>;

    // The lines, saved and mounted, each server answering once.
    static QList<ShareSpec> mountLines(StoreFixture &fixture, ShareStore &store, const QList<Line> &lines)
    {
        QList<ShareSpec> specs;
        QList<MountedVolume> volumes;
        for (const Line &line : lines) {
            const ShareSpec spec = makeShare(line.name, line.host, line.name.toLower(), line.keep);
            store.upsert(spec, std::nullopt);
            specs.append(spec);
            volumes.append(volumeFor(spec, QStringLiteral("/media/") + line.name));
        }
        fixture.mountTable->publish(volumes);
        probePass(fixture, store, true, lines);
        return specs;
    }

    // One probe pass in which every server of the lines answers and so do their mounts, or
    // none does and the health checks end without an answer.
    static void probePass(StoreFixture &fixture, ShareStore &store, bool answering, const QList<Line> &lines)
    {
        QHash<QString, double> answers;
        for (const Line &line : lines) {
            if (answering)
                answers.insert(line.host, 2.0);
        }
        store.probeAll();
        fixture.probe->answerAll(answers);
        while (!fixture.staleCheck->calls.isEmpty())
            fixture.staleCheck->answer(answering ? std::optional<VolumeHealth>(VolumeHealth::healthy(1000, 400))
                                                 : std::nullopt);
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void aServerOutageIsOneNotice_data()
    {
        QTest::addColumn<QList<Line>>("lines");
        QTest::addColumn<Posts>("dropped");
        QTest::addColumn<Posts>("back");

        const QString nas = QStringLiteral("nas.local");
        QTest::addRow("one kept line")
            << QList<Line>{{"Projects", nas}}
            << Posts{{"Projects disconnected", "Quillmere will reconnect when nas.local is back."}}
            << Posts{{"Projects is back", "Reconnected to nas.local."}};
        QTest::addRow("one line not kept connected")
            << QList<Line>{{"Projects", nas, false}}
            << Posts{{"Projects disconnected", "Lost connection to nas.local."}}
            << Posts{{"Projects is back", "Reconnected to nas.local."}};
        QTest::addRow("three lines on one server")
            << QList<Line>{{"A", nas}, {"B", nas}, {"C", nas}}
            << Posts{{"3 lines disconnected", "Quillmere will reconnect them when nas.local is back."}}
            << Posts{{"3 lines are back", "Reconnected to nas.local."}};
        QTest::addRow("some kept, some not")
            << QList<Line>{{"A", nas}, {"B", nas, false}, {"C", nas}}
            << Posts{{"3 lines disconnected", "Quillmere will reconnect 2 of them when nas.local is back."}}
            << Posts{{"3 lines are back", "Reconnected to nas.local."}};
        QTest::addRow("none kept")
            << QList<Line>{{"A", nas, false}, {"B", nas, false}}
            << Posts{{"2 lines disconnected", "Lost connection to nas.local."}}
            << Posts{{"2 lines are back", "Reconnected to nas.local."}};
        QTest::addRow("two servers gone at once")
            << QList<Line>{{"A", nas}, {"B", "den.local"}, {"C", nas}}
            << Posts{{"3 lines disconnected", "Quillmere will reconnect them when nas.local and den.local are back."}}
            << Posts{{"3 lines are back", "Reconnected to nas.local and den.local."}};
    }

    void aServerOutageIsOneNotice()
    {
        QFETCH(QList<Line>, lines);
        StoreFixture fixture;
        auto store = fixture.started();
        const QList<ShareSpec> specs = mountLines(fixture, *store, lines);
        QVERIFY(fixture.notifier->posted.isEmpty());

        probePass(fixture, *store, false, lines);
        probePass(fixture, *store, false, lines);
        for (const ShareSpec &spec : specs)
            QCOMPARE(store->status(spec).kind, ShareStatus::Kind::serverDown);
        QTEST(fixture.notifier->posted, "dropped");
        // Every line still has its own entry in the signal log.
        QCOMPARE(messages(*store).filter(QStringLiteral("Lost connection to ")).size(), specs.size());

        // Still down: nothing more.
        probePass(fixture, *store, false, lines);
        fixture.notifier->posted.clear();
        probePass(fixture, *store, false, lines);
        QVERIFY(fixture.notifier->posted.isEmpty());

        probePass(fixture, *store, true, lines);
        for (const ShareSpec &spec : specs)
            QCOMPARE(store->status(spec).kind, ShareStatus::Kind::connected);
        QTEST(fixture.notifier->posted, "back");
        QCOMPARE(messages(*store).filter(QStringLiteral("Back online")).size(), specs.size());
    }

    // A server that hangs still takes TCP connections: its lines are found by their health
    // checks, whose answers come one at a time. Its outage is still one notice, and so is
    // its return; the line on the server that answers is never reported.
    void aHangFoundByHealthChecksIsOneNotice_data()
    {
        QTest::addColumn<QStringList>("order");
        QTest::addRow("in the order asked") << QStringList{"A", "B", "C", "D"};
        QTest::addRow("answering line first") << QStringList{"D", "A", "B", "C"};
        QTest::addRow("answering line between") << QStringList{"B", "D", "C", "A"};
        QTest::addRow("answering line last") << QStringList{"C", "B", "A", "D"};
    }

    void aHangFoundByHealthChecksIsOneNotice()
    {
        QFETCH(QStringList, order);
        StoreFixture fixture;
        auto store = fixture.started();
        const QList<Line> lines{{"A", "nas.local"}, {"B", "nas.local"}, {"C", "nas.local", false}, {"D", "den.local"}};
        const QList<ShareSpec> specs = mountLines(fixture, *store, lines);
        const auto checkPass = [&](bool nasAnswers) {
            QHash<QString, double> answers{{QStringLiteral("nas.local"), 2.0}, {QStringLiteral("den.local"), 2.0}};
            store->probeAll();
            fixture.probe->answerAll(answers);
            for (const QString &name : std::as_const(order)) {
                const bool answers = nasAnswers || name == QStringLiteral("D");
                QVERIFY2(fixture.staleCheck->answer(QStringLiteral("/media/") + name,
                                                    answers ? VolumeHealth::healthy(1000, 400) : VolumeHealth::stale()),
                         qPrintable(QStringLiteral("no check of ") + name + QStringLiteral(" waits")));
            }
        };

        checkPass(false);
        QCOMPARE(fixture.notifier->posted,
                 (Posts{{"3 lines disconnected", "Quillmere will reconnect 2 of them when nas.local is back."}}));
        QCOMPARE(store->status(specs.at(3)).kind, ShareStatus::Kind::connected);
        fixture.notifier->posted.clear();

        checkPass(false); // still hung: nothing more
        QCOMPARE(fixture.notifier->posted, Posts{});

        checkPass(true);
        QCOMPARE(fixture.notifier->posted, (Posts{{"3 lines are back", "Reconnected to nas.local."}}));
        for (const ShareSpec &spec : specs)
            QCOMPARE(store->status(spec).kind, ShareStatus::Kind::connected);
    }

    // A server that hangs for two minutes: at first it still takes connections, then its
    // queue is full and probes time out. Once it takes them again, each of its mounts keeps
    // timing out for a few seconds more. The store's own loop runs it all, at the shortest
    // and at the default probe interval: one notice for the outage, one for its end, each
    // line logged once each way, and the other server's line never touched.
    void aServerBackBeforeItsMountsIsOneOutage_data()
    {
        QTest::addColumn<double>("interval");
        QTest::addColumn<QList<int>>("mountLag"); // per line, after the server answers again
        QTest::addRow("every 5 s, mounts 6 s late") << 5.0 << QList<int>{6, 6, 6};
        QTest::addRow("every 15 s, mounts 6 s late") << 15.0 << QList<int>{6, 6, 6};
        QTest::addRow("every 5 s, mounts 3 to 14 s late") << 5.0 << QList<int>{3, 9, 14};
        QTest::addRow("every 15 s, mounts 3 to 20 s late") << 15.0 << QList<int>{3, 9, 20};
    }

    void aServerBackBeforeItsMountsIsOneOutage()
    {
        QFETCH(double, interval);
        QFETCH(QList<int>, mountLag);
        const QString nas = QStringLiteral("nas.local");
        StoreFixture fixture;
        auto store = fixture.started();
        store->settings().setProbeInterval(interval);
        QList<Line> lines;
        QHash<QString, int> lagOf; // by mount point
        for (int i = 0; i < mountLag.size(); ++i) {
            lines.append({QStringLiteral("N%1").arg(i), nas});
            lagOf.insert(QStringLiteral("/media/N%1").arg(i), mountLag.at(i));
        }
        lines.append({QStringLiteral("D"), QStringLiteral("den.local")});
        const QList<ShareSpec> specs = mountLines(fixture, *store, lines);

        constexpr double freezeAt = 10;
        constexpr double takesConnectionsFor = 20;
        constexpr double frozenFor = 120;
        constexpr double checkTimeout = 4;
        std::optional<double> thawAt;
        const QDateTime origin = fixture.clock->current;
        const auto at = [&] { return origin.msecsTo(fixture.clock->current) / 1000.0; };
        // When the mount at `path` answers again; before the freeze it answers.
        const auto hungUntil = [&](const QString &path) {
            const auto lag = lagOf.constFind(path);
            if (lag == lagOf.constEnd())
                return -1.0;
            return thawAt ? *thawAt + *lag : std::numeric_limits<double>::infinity();
        };
        QList<double> askedAt; // of each waiting check, in the fake's order
        while (!thawAt || at() < *thawAt + 90) {
            fixture.clock->advance(0.5);
            const double now = at();
            // The server resumes as a pass probes it, so that the pass finds it at once.
            if (!thawAt && now >= freezeAt + frozenFor && !fixture.probe->calls.isEmpty())
                thawAt = now;
            const bool queueFull = !thawAt && now >= freezeAt + takesConnectionsFor;
            fixture.probe->answerEach([&](const FakeProbe::Call &call) {
                return call.host == nas && queueFull ? std::nullopt : std::optional<double>(2.0);
            });
            while (askedAt.size() < fixture.staleCheck->calls.size())
                askedAt.append(now);
            for (qsizetype i = 0; i < fixture.staleCheck->calls.size();) {
                const QString path = fixture.staleCheck->calls.at(i).path;
                const double asked = askedAt.at(i);
                const double resumes = hungUntil(path);
                const bool hung = asked >= freezeAt && asked < resumes;
                std::optional<VolumeHealth> answer;
                if (!hung || (now >= resumes && resumes < asked + checkTimeout))
                    answer = VolumeHealth::healthy(1000, 400);
                else if (now >= asked + checkTimeout)
                    answer = VolumeHealth::stale();
                if (!answer) {
                    ++i;
                    continue;
                }
                askedAt.removeAt(i);
                QVERIFY(fixture.staleCheck->answer(path, answer));
                // An answer may ask other mounts at once.
                while (askedAt.size() < fixture.staleCheck->calls.size())
                    askedAt.append(now);
            }
        }

        QCOMPARE(fixture.notifier->posted,
                 (Posts{{"3 lines disconnected", "Quillmere will reconnect them when nas.local is back."},
                        {"3 lines are back", "Reconnected to nas.local."}}));
        for (const ShareSpec &spec : specs) {
            QCOMPARE(store->status(spec).kind, ShareStatus::Kind::connected);
            int drops = 0;
            int recoveries = 0;
            for (const ActivityEvent &event : store->events()) {
                drops += event.shareName == spec.name && event.kind == ActivityEvent::Kind::dropped;
                recoveries += event.shareName == spec.name && event.kind == ActivityEvent::Kind::recovered;
            }
            const int expected = spec.host == nas ? 1 : 0;
            QCOMPARE(drops, expected);
            QCOMPARE(recoveries, expected);
        }
        QVERIFY2(messages(*store).contains(QStringLiteral("nas.local stopped answering")),
                 "the frozen server was never marked down");
    }

    // Lines whose login the server refuses once it is back wait for a new password; once it
    // is saved they come back in the same round of retries, told as one.
    void linesRefusedAfterAnOutageComeBackAsOne()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        store->settings().setProbeInterval(3600); // passes run when the test says
        const QList<Line> lines{{"A", "nas.local"}, {"B", "nas.local"}};
        const QList<ShareSpec> specs = mountLines(fixture, *store, lines);
        const QList<MountedVolume> volumes = fixture.mountTable->volumes;
        probePass(fixture, *store, false, lines);
        probePass(fixture, *store, false, lines);
        fixture.notifier->posted.clear();

        store->probeAll();
        fixture.probe->answerAll({{QStringLiteral("nas.local"), 2.0}});
        while (!fixture.staleCheck->calls.isEmpty())
            fixture.staleCheck->answer(VolumeHealth::failed(80));
        fixture.mountTable->publish({});
        fixture.clock->advance(60);
        QVERIFY(fixture.mounter->mounts.isEmpty());
        QCOMPARE(fixture.notifier->posted, (Posts{{"A needs a password", "Open Quillmere to reconnect."}}));
        fixture.notifier->posted.clear();

        store->upsert(specs.first(), QStringLiteral("new"));
        fixture.clock->advance(2);
        QCOMPARE(fixture.mounter->mounts.size(), 1);
        fixture.mountTable->volumes = {volumes.at(0)};
        fixture.mounter->completeMount(MountOutcome::mounted(volumes.at(0).mountPoint));
        // The password logged in: the other line goes at once.
        QCOMPARE(fixture.mounter->mounts.size(), 1);
        fixture.mountTable->volumes = volumes;
        fixture.mounter->completeMount(MountOutcome::mounted(volumes.at(1).mountPoint));
        while (!fixture.staleCheck->calls.isEmpty())
            fixture.staleCheck->answer(VolumeHealth::healthy(1000, 400));
        QCOMPARE(fixture.notifier->posted, (Posts{{"2 lines are back", "Reconnected to nas.local."}}));
    }

    // Volumes that leave the mount table together, and come back together.
    void aMountTableChangeIsOneNotice()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        const QList<Line> lines{{"A", "nas.local"}, {"B", "nas.local"}, {"C", "nas.local", false}};
        const QList<ShareSpec> specs = mountLines(fixture, *store, lines);
        const QList<MountedVolume> volumes = fixture.mountTable->volumes;

        fixture.mountTable->publish({});
        // A line not kept connected is not dropped: it is simply no longer mounted.
        QCOMPARE(fixture.notifier->posted,
                 (Posts{{"2 lines disconnected", "Quillmere will reconnect them when nas.local is back."}}));
        fixture.notifier->posted.clear();

        // Back as their new mounts answer, asked at once: one notice for both.
        fixture.mountTable->publish(volumes);
        QVERIFY(fixture.notifier->posted.isEmpty());
        QCOMPARE(fixture.staleCheck->waiting().size(), 2);
        while (!fixture.staleCheck->calls.isEmpty())
            fixture.staleCheck->answer(VolumeHealth::healthy(1000, 400));
        QCOMPARE(fixture.notifier->posted, (Posts{{"2 lines are back", "Reconnected to nas.local."}}));
    }

    // Lines that ask for their password every time cannot be reconnected in the
    // background: one notice asks for them all.
    void linesWaitingForTheirPasswordAreOneNotice()
    {
        StoreFixture fixture;
        QList<ShareSpec> specs;
        QStringList ids;
        for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
            ShareSpec spec = makeShare(name);
            spec.askEveryTime = true;
            specs.append(spec);
            ids.append(JsonFields::uuidText(spec.id));
        }
        {
            auto first = fixture.started();
            for (const ShareSpec &spec : std::as_const(specs))
                first->upsert(spec, std::nullopt);
        }
        StoreSettings(fixture.settingsFile()).setConnectedShares(ids);
        auto store = fixture.started();
        fixture.clock->advance(0);

        QCOMPARE(fixture.prompt->asked, 0);
        QCOMPARE(fixture.notifier->posted,
                 (Posts{{"3 lines need a password", "Open Quillmere to reconnect them."}}));
    }

    // One host reached on two ports is two servers: the signal log and the notices name the
    // port of the one that stops answering, while the other still answers. A host reached
    // on one port keeps its plain name.
    void aHostOnTwoPortsIsNamedWithThePort_data()
    {
        QTest::addColumn<int>("otherPort");
        QTest::addColumn<QString>("label");
        QTest::addRow("one host, two ports") << 4460 << QStringLiteral("127.0.0.1:4999");
        QTest::addRow("one host, one port") << 4999 << QStringLiteral("127.0.0.1");
    }

    void aHostOnTwoPortsIsNamedWithThePort()
    {
        QFETCH(int, otherPort);
        QFETCH(QString, label);
        StoreFixture fixture;
        auto store = fixture.started();
        const QString host = QStringLiteral("127.0.0.1");
        const int gonePort = 4999;
        const ShareSpec answering = ShareSpec::make(QUuid::createUuid(), QStringLiteral("alpha"), ShareProtocol::smb, host,
                                                    otherPort, QStringLiteral("alpha"), QStringLiteral("quser"), false, true);
        const ShareSpec gone = ShareSpec::make(QUuid::createUuid(), QStringLiteral("beta"), ShareProtocol::smb, host,
                                               gonePort, QStringLiteral("beta"), QStringLiteral("quser"), false, true);
        store->upsert(answering, std::nullopt);
        store->upsert(gone, std::nullopt);
        fixture.mountTable->publish({volumeFor(answering, QStringLiteral("/media/alpha")),
                                     volumeFor(gone, QStringLiteral("/media/beta"))});
        const auto pass = [&](bool goneAnswers) {
            store->probeAll();
            fixture.probe->answerEach([&](const FakeProbe::Call &call) {
                return call.port == gonePort && !goneAnswers ? std::nullopt : std::optional<double>(2.0);
            });
            while (!fixture.staleCheck->calls.isEmpty())
                fixture.staleCheck->answer(goneAnswers ? std::optional<VolumeHealth>(VolumeHealth::healthy(1000, 400))
                                                       : std::nullopt);
        };

        pass(true);
        pass(false);
        pass(false);
        QCOMPARE(store->status(gone).kind, ShareStatus::Kind::serverDown);
        QVERIFY2(messages(*store).contains(label + QStringLiteral(" stopped answering")),
                 qPrintable(messages(*store).join(u'|')));
        QCOMPARE(fixture.notifier->posted.size(), 1);
        const QString dropped = fixture.notifier->posted.first().second;
        QVERIFY2(dropped.endsWith(QStringLiteral(" when %1 is back.").arg(label)), qPrintable(dropped));
        fixture.notifier->posted.clear();

        pass(true);
        QVERIFY2(messages(*store).contains(label + QStringLiteral(" is reachable again")),
                 qPrintable(messages(*store).join(u'|')));
        QCOMPARE(fixture.notifier->posted.size(), 1);
        QCOMPARE(fixture.notifier->posted.first().second, QStringLiteral("Reconnected to %1.").arg(label));
    }

    // Hosts are outside text: they are named as saved, whatever they contain.
    void manyServersAreCounted()
    {
        LineNotices notices;
        notices.dropped(QStringLiteral("A"), QStringLiteral("%1.local"), true);
        notices.dropped(QStringLiteral("B"), QStringLiteral("den.local"), true);
        notices.dropped(QStringLiteral("C"), QStringLiteral("%1.local"), true);
        notices.dropped(QStringLiteral("D"), QStringLiteral("files.local"), false);
        notices.recovered(QStringLiteral("E"), QStringLiteral("%2"));
        QCOMPARE(notices.take(),
                 (QList<LineNotices::Notice>{
                     {"4 lines disconnected", "Quillmere will reconnect 3 of them when %1.local and den.local are back."},
                     {"E is back", "Reconnected to %2."}}));
        QVERIFY(notices.take().isEmpty());
        notices.recovered(QStringLiteral("A"), QStringLiteral("a"));
        notices.recovered(QStringLiteral("B"), QStringLiteral("%1"));
        notices.recovered(QStringLiteral("C"), QStringLiteral("c"));
        QCOMPARE(notices.take(), (QList<LineNotices::Notice>{{"3 lines are back", "Reconnected to a and 2 other servers."}}));
    }
};

QTEST_GUILESS_MAIN(tst_ShareStoreNotices)
#include "tst_ShareStoreNotices.moc"
