#include "LiveKit.h"

#include <QScopeGuard>
#include <QTest>

// A mounted, kept SMB line while its server dies and comes back, and while it hangs
// (SIGSTOP) and resumes: the store notices on its own and recovers without any user
// action. The servers run inside the test's session, so the test can signal them.

namespace {

// The store's shortest probe interval and a stale check's length, for the bound the log reports.
constexpr int probeIntervalMs = 5000;
constexpr int staleCheckMs = 4000;

const QString host = QStringLiteral("127.0.0.1");

} // namespace

class TestLiveOutage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void killedServerDropsAndComesBack();
    void frozenServerGoesStaleAndBack();
    void aFrozenServerHoldsUpNoOtherServer_data();
    void aFrozenServerHoldsUpNoOtherServer();
    void aShareGoneWhileItsServerWasDownSaysWhyAndRetries();

private:
    // A kept SMB line with its password saved, connected through the store.
    bool connectLine(LiveStore &live, const ShareSpec &spec);
    // What the user was told and what the log holds, oldest first, for the record.

    LiveDesktop m_desktop;
};

void TestLiveOutage::initTestCase()
{
    if (!Live::haveServers())
        QSKIP("needs tests/integration/live-run with the SMB server");
    QVERIFY2(m_desktop.start(), qPrintable(m_desktop.error()));
}

void TestLiveOutage::cleanup()
{
    Live::serverCommand(QStringLiteral("thaw"), QStringLiteral("smb"));
    Live::serverCommand(QStringLiteral("start"), QStringLiteral("smb"));
    if (!Live::env("QUILLMERE_TEST_SMB2_URL").isEmpty())
        Live::serverCommand(QStringLiteral("thaw"), QStringLiteral("smb2"));
    Live::unmountEverything();
    m_desktop.notifications().received.clear();
}

bool TestLiveOutage::connectLine(LiveStore &live, const ShareSpec &spec)
{
    live->upsert(spec, Live::password());
    if (!QTest::qWaitFor([&] { return !keyringItems(spec.host).isEmpty(); }, Live::shortMs))
        return false;
    live->mount(spec);
    return QTest::qWaitFor(
        [&] {
            const std::optional<QString> server = live->servers().contains(spec.serverKey())
                ? std::optional<QString>(spec.serverKey())
                : std::nullopt;
            return live.status(spec) == ShareStatus::Kind::connected && live.volume(spec) && server
                && live->servers().value(*server).reachable == true;
        },
        Live::mountMs);
}

void TestLiveOutage::killedServerDropsAndComesBack()
{
    LiveStore live;
    live->start();
    const ShareSpec spec = Live::line(Live::env("QUILLMERE_TEST_SMB_URL"), QStringLiteral("Media"), true);
    QVERIFY(connectLine(live, spec));
    const QString mountPoint = live.volume(spec)->mountPoint;
    FakeNotifications &notifications = m_desktop.notifications();
    notifications.received.clear();

    QElapsedTimer clock;
    clock.start();
    QVERIFY(Live::serverCommand(QStringLiteral("kill"), QStringLiteral("smb")));
    QTRY_COMPARE_WITH_TIMEOUT(live.count(ActivityEvent::Kind::serverDown, std::nullopt, host + " stopped answering"), 1,
                              Live::downMs);
    const qint64 killToDown = clock.elapsed();
    QTRY_COMPARE_WITH_TIMEOUT(live.status(spec), ShareStatus::Kind::serverDown, Live::shortMs);
    QCOMPARE(live.entries(ActivityEvent::Kind::dropped, spec.name).size(), 1);
    QCOMPARE(live.entries(ActivityEvent::Kind::dropped, spec.name).first().message,
             QStringLiteral("Lost connection to smb://%1@127.0.0.1:%2/media")
                 .arg(Live::user(), Live::env("QUILLMERE_TEST_SMB_PORT")));
    QTRY_COMPARE_WITH_TIMEOUT(notifications.received.size(), 1, Live::shortMs);
    QCOMPARE(notifications.received.first().summary, QStringLiteral("Media disconnected"));
    QCOMPARE(notifications.received.first().body, QStringLiteral("Quillmere will reconnect when 127.0.0.1 is back."));

    // Down it stays, with no second notice, while the server is away.
    const int passes = live.probePasses();
    QTRY_VERIFY_WITH_TIMEOUT(live.probePasses() >= passes + 1, Live::downMs);
    QCOMPARE(live.status(spec), ShareStatus::Kind::serverDown);
    QCOMPARE(live.entries(ActivityEvent::Kind::dropped, spec.name).size(), 1);
    QCOMPARE(notifications.received.size(), 1);

    clock.restart();
    QVERIFY(Live::serverCommand(QStringLiteral("restart"), QStringLiteral("smb")));
    QTRY_COMPARE_WITH_TIMEOUT(live.count(ActivityEvent::Kind::serverUp, std::nullopt, host + " is reachable again"), 1,
                              Live::downMs);
    QTRY_COMPARE_WITH_TIMEOUT(live.status(spec), ShareStatus::Kind::connected, Live::downMs);
    const qint64 restartToConnected = clock.elapsed();
    QCOMPARE(live.count(ActivityEvent::Kind::recovered, spec.name, QStringLiteral("Back online")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(notifications.count(QStringLiteral("Media is back")), 1, Live::shortMs);
    QCOMPARE(notifications.received.last().body, QStringLiteral("Reconnected to 127.0.0.1."));

    // The same mount serves again once the server is back.
    QTRY_VERIFY_WITH_TIMEOUT(live.volume(spec), Live::shortMs);
    const QString folder = live.volume(spec)->mountPoint;
    QCOMPARE(folder, mountPoint);
    QCOMPARE(Live::writeFile(folder + QStringLiteral("/after-the-outage.txt"), "back\n", Live::shortMs), QString());
    QTRY_COMPARE_WITH_TIMEOUT(
        Live::readFile(Live::env("QUILLMERE_TEST_SMB_DIR") + QStringLiteral("/after-the-outage.txt")),
        QByteArray("back\n"), Live::shortMs);

    const int later = live.probePasses();
    QTRY_VERIFY_WITH_TIMEOUT(live.probePasses() >= later + 1, Live::downMs);
    QCOMPARE(live.status(spec), ShareStatus::Kind::connected);
    QCOMPARE(live.entries(ActivityEvent::Kind::dropped, spec.name).size(), 1);
    QCOMPARE(live.entries(ActivityEvent::Kind::recovered, spec.name).size(), 1);
    QCOMPARE(notifications.received.size(), 2);
    QVERIFY(live.connectedSharesHas(spec));
    qInfo("kill to \"stopped answering\": %lld ms; restart to connected: %lld ms", killToDown, restartToConnected);
}

void TestLiveOutage::frozenServerGoesStaleAndBack()
{
    LiveStore live;
    live->start();
    const ShareSpec spec = Live::line(Live::env("QUILLMERE_TEST_SMB_URL"), QStringLiteral("Media"), true);
    QVERIFY(connectLine(live, spec));
    // A check has answered: the volume's sizes are known.
    QTRY_VERIFY_WITH_TIMEOUT(live->runtime().value(spec.id).health, Live::downMs);
    FakeNotifications &notifications = m_desktop.notifications();
    notifications.received.clear();

    StallMeter stalls(10);
    stalls.start();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(Live::serverCommand(QStringLiteral("freeze"), QStringLiteral("smb")));
    // A frozen server still takes TCP connections: only the stale check can tell. It does
    // within two rounds of probe and check on a quiet machine (the bound in the log); a busy
    // one may take longer.
    const int bound = 2 * (probeIntervalMs + staleCheckMs);
    QTRY_COMPARE_WITH_TIMEOUT(live.status(spec), ShareStatus::Kind::stale, Live::downMs);
    const qint64 freezeToStale = clock.elapsed();
    QCOMPARE(live->status(spec).label(), QStringLiteral("Not responding"));
    QCOMPARE(live->servers().value(spec.serverKey()).reachable, std::optional<bool>(true));
    QCOMPARE(live.entries(ActivityEvent::Kind::dropped, spec.name).size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(notifications.count(QStringLiteral("Media disconnected")), 1, Live::shortMs);

    clock.restart();
    QVERIFY(Live::serverCommand(QStringLiteral("thaw"), QStringLiteral("smb")));
    QTRY_COMPARE_WITH_TIMEOUT(live.status(spec), ShareStatus::Kind::connected, Live::downMs);
    const qint64 thawToConnected = clock.elapsed();
    stalls.stop();

    QCOMPARE(live.count(ActivityEvent::Kind::recovered, spec.name, QStringLiteral("Back online")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(notifications.count(QStringLiteral("Media is back")), 1, Live::shortMs);
    QVERIFY(live.entries(ActivityEvent::Kind::serverDown, std::nullopt).isEmpty());
    QVERIFY(live.volume(spec));
    qInfo("freeze to stale: %lld ms (bound %d ms); thaw to connected: %lld ms; %s", freezeToStale, bound,
          thawToConnected, qPrintable(stalls.describe()));
    // A stat of the frozen mount on the main thread would hold it for the whole check.
    QVERIFY2(stalls.longestHeldMs() < 1000, qPrintable(stalls.describe()));
}

// Two lines on each of two servers; one server hangs. Its lines' checks wait for it, but
// the other server's lines are asked beside them, through their own backends, and stay
// connected; the hang is one notice and its end another, at the shortest probe interval
// and at the default one. While it hangs, many clients wait in its queue, as the backends
// of many lines would, until it takes no more connections and counts as down; it then
// answers probes again a moment before its mounts answer.
void TestLiveOutage::aFrozenServerHoldsUpNoOtherServer_data()
{
    QTest::addColumn<int>("interval");
    QTest::addRow("every 5 s") << 5;
    QTest::addRow("every 15 s") << 15;
}

void TestLiveOutage::aFrozenServerHoldsUpNoOtherServer()
{
    QFETCH(int, interval);
    if (Live::env("QUILLMERE_TEST_SMB2_URL").isEmpty())
        QSKIP("needs the second SMB server (live-run --servers smb,smb2)");
    LiveStore live;
    live->settings().setProbeInterval(interval);
    live->start();
    const QList<ShareSpec> frozen{
        Live::line(Live::env("QUILLMERE_TEST_SMB_URL"), QStringLiteral("Media"), true),
        Live::line(Live::env("QUILLMERE_TEST_SMB_SECOND_URL"), QStringLiteral("Archive"), true)};
    const QList<ShareSpec> answering{
        Live::line(Live::env("QUILLMERE_TEST_SMB2_URL"), QStringLiteral("Media 2"), true),
        Live::line(Live::env("QUILLMERE_TEST_SMB2_SECOND_URL"), QStringLiteral("Archive 2"), true)};
    for (const ShareSpec &spec : frozen + answering)
        QVERIFY2(connectLine(live, spec), qPrintable(spec.name + QStringLiteral(" did not connect")));
    for (const ShareSpec &spec : frozen + answering)
        QTRY_VERIFY_WITH_TIMEOUT(live->runtime().value(spec.id).health, Live::downMs);
    FakeNotifications &notifications = m_desktop.notifications();
    notifications.received.clear();

    // Whatever the other server's lines show while the first one hangs, as it happens.
    QStringList answeringSeen;
    const auto note = [&] {
        for (const ShareSpec &spec : answering) {
            const ShareStatus::Kind kind = live.status(spec);
            if (kind != ShareStatus::Kind::connected)
                answeringSeen.append(spec.name + QStringLiteral(": kind ") + QString::number(int(kind)));
        }
    };
    const QMetaObject::Connection watching = connect(live.operator->(), &ShareStore::runtimeChanged, this, note);

    const auto allFrozen = [&](ShareStatus::Kind kind) {
        return std::all_of(frozen.cbegin(), frozen.cend(), [&](const ShareSpec &spec) { return live.status(spec) == kind; });
    };
    QElapsedTimer clock;
    clock.start();
    QVERIFY(Live::serverCommand(QStringLiteral("freeze"), QStringLiteral("smb")));
    QTRY_VERIFY_WITH_TIMEOUT(allFrozen(ShareStatus::Kind::stale), Live::downMs);
    const qint64 freezeToStale = clock.elapsed();
    QTRY_COMPARE_WITH_TIMEOUT(notifications.received.size(), 1, Live::shortMs);
    QCOMPARE(notifications.received.first().summary, QStringLiteral("2 lines disconnected"));
    QCOMPARE(notifications.received.first().body, QStringLiteral("Quillmere will reconnect them when 127.0.0.1 is back."));

    // Hung it stays, with no further notice, until its queue is full and it counts as
    // down; the other server's lines keep answering.
    const QList<int> crowd = Live::crowd(host, Live::env("QUILLMERE_TEST_SMB_PORT").toInt(), 200);
    const auto closeCrowd = qScopeGuard([&] { Live::disperse(crowd); });
    QTRY_VERIFY_WITH_TIMEOUT(!live.entries(ActivityEvent::Kind::serverDown, std::nullopt).isEmpty(), 3 * Live::downMs);
    const int passes = live.probePasses();
    QTRY_VERIFY_WITH_TIMEOUT(live.probePasses() >= passes + 2, 3 * Live::downMs);
    // A hang as long as a user's server may have, on demand (QUILLMERE_TEST_FREEZE_SECONDS).
    const qint64 freezeMs = Live::env("QUILLMERE_TEST_FREEZE_SECONDS").toLongLong() * 1000;
    QTest::qWait(int(std::max<qint64>(0, freezeMs - clock.elapsed())));
    QCOMPARE(notifications.received.size(), 1);
    for (const ShareSpec &spec : frozen)
        QVERIFY(live.status(spec) == ShareStatus::Kind::stale || live.status(spec) == ShareStatus::Kind::serverDown);
    const qint64 frozenMs = clock.elapsed();

    clock.restart();
    QVERIFY(Live::serverCommand(QStringLiteral("thaw"), QStringLiteral("smb")));
    QTRY_VERIFY_WITH_TIMEOUT(allFrozen(ShareStatus::Kind::connected), Live::downMs);
    const qint64 thawToConnected = clock.elapsed();
    QTRY_COMPARE_WITH_TIMEOUT(notifications.received.size(), 2, Live::shortMs);

    const int later = live.probePasses();
    QTRY_VERIFY_WITH_TIMEOUT(live.probePasses() >= later + 2, 2 * Live::downMs);
    disconnect(watching);
    showRecord(m_desktop, live);
    QCOMPARE(notifications.received.size(), 2);
    QCOMPARE(notifications.received.last().summary, QStringLiteral("2 lines are back"));
    QCOMPARE(notifications.received.last().body, QStringLiteral("Reconnected to 127.0.0.1."));
    QVERIFY2(answeringSeen.isEmpty(), qPrintable(answeringSeen.join(QStringLiteral(", "))));
    for (const ShareSpec &spec : answering)
        QCOMPARE(live.entries(ActivityEvent::Kind::dropped, spec.name).size(), 0);
    for (const ShareSpec &spec : frozen) {
        QCOMPARE(live.entries(ActivityEvent::Kind::dropped, spec.name).size(), 1);
        QCOMPARE(live.entries(ActivityEvent::Kind::recovered, spec.name).size(), 1);
    }
    qInfo("every %d s: freeze to both lines stale: %lld ms; frozen for %lld ms; thaw to both connected: %lld ms",
          interval, freezeToStale, frozenMs, thawToConnected);
}

// The server dies, one of its two shares is taken out of its configuration while it is
// down, and it starts again. The other line is back at once and is told alone. The line
// whose share is gone says so in the words a fresh connect gives, lets its dead mount go and
// retries; while the server answers it is never shown as the server being down. Once the
// share is offered again and the server reloads its configuration, the line is back online,
// once.
void TestLiveOutage::aShareGoneWhileItsServerWasDownSaysWhyAndRetries()
{
    LiveStore live;
    live->start();
    const ShareSpec media = Live::line(Live::env("QUILLMERE_TEST_SMB_URL"), QStringLiteral("Media"), true);
    const ShareSpec archive = Live::line(Live::env("QUILLMERE_TEST_SMB_SECOND_URL"), QStringLiteral("Archive"), true);
    for (const ShareSpec &spec : {media, archive}) {
        QVERIFY2(connectLine(live, spec), qPrintable(spec.name + QStringLiteral(" did not connect")));
        QTRY_VERIFY_WITH_TIMEOUT(live->runtime().value(spec.id).health, Live::downMs);
    }
    const QString mountPoint = live.volume(archive)->mountPoint;
    FakeNotifications &notifications = m_desktop.notifications();
    notifications.received.clear();

    QVERIFY(Live::serverCommand(QStringLiteral("kill"), QStringLiteral("smb")));
    QTRY_COMPARE_WITH_TIMEOUT(live.count(ActivityEvent::Kind::serverDown, std::nullopt, host + " stopped answering"), 1,
                              Live::downMs);
    QTRY_COMPARE_WITH_TIMEOUT(live.status(archive), ShareStatus::Kind::serverDown, Live::shortMs);
    QTRY_COMPARE_WITH_TIMEOUT(live.status(media), ShareStatus::Kind::serverDown, Live::shortMs);
    QVERIFY(Live::serverCommand(QStringLiteral("withdraw"), QStringLiteral("smb"), {archive.path}));
    bool withdrawn = true;
    const auto offerAgain = qScopeGuard([&] {
        if (withdrawn)
            Live::serverCommand(QStringLiteral("offer"), QStringLiteral("smb"), {archive.path});
    });

    // What the line shows from the moment it has said why, as it happens.
    QStringList seen;
    bool told = false;
    const QMetaObject::Connection watching = connect(live.operator->(), &ShareStore::runtimeChanged, this, [&] {
        const QString label = live->status(archive).label();
        if (told && (seen.isEmpty() || seen.last() != label))
            seen.append(label);
    });
    const QString gone = QStringLiteral("That share wasn’t found on the server.");
    QElapsedTimer clock;
    clock.start();
    QVERIFY(Live::serverCommand(QStringLiteral("start"), QStringLiteral("smb")));
    QTRY_COMPARE_WITH_TIMEOUT(live.count(ActivityEvent::Kind::serverUp, std::nullopt, host + " is reachable again"), 1,
                              Live::downMs);
    const qint64 toReachable = clock.elapsed();
    QTRY_COMPARE_WITH_TIMEOUT(live.status(media), ShareStatus::Kind::connected, Live::downMs);
    const qint64 toMediaBack = clock.elapsed();
    QTRY_VERIFY2_WITH_TIMEOUT(live.first(ActivityEvent::Kind::failed, archive.name, gone),
                              qPrintable(QStringLiteral("Archive shows ") + live->status(archive).label()),
                              Live::downMs);
    const qint64 toReason = clock.elapsed();
    told = true;
    QVERIFY(live.status(archive) == ShareStatus::Kind::waiting || live.status(archive) == ShareStatus::Kind::connecting);
    QCOMPARE(live->runtime().value(archive.id).lastError, std::optional<QString>(gone));
    // Its dead mount is let go; the other line keeps its own.
    QTRY_VERIFY_WITH_TIMEOUT(!live.volume(archive), Live::shortMs);
    QVERIFY(live.volume(media));
    QTRY_COMPARE_WITH_TIMEOUT(notifications.count(QStringLiteral("Media is back")), 1, Live::shortMs);
    const qint64 toMediaNotice = clock.elapsed();

    // It retries on the schedule, each time failing as a fresh connect does.
    QTRY_VERIFY_WITH_TIMEOUT(live.count(ActivityEvent::Kind::failed, archive.name, gone) >= 3, 2 * Live::downMs);
    QCOMPARE(live.count(ActivityEvent::Kind::recovered, archive.name, QStringLiteral("Back online")), 0);

    QVERIFY(Live::serverCommand(QStringLiteral("offer"), QStringLiteral("smb"), {archive.path}));
    withdrawn = false;
    QVERIFY(Live::serverCommand(QStringLiteral("reload"), QStringLiteral("smb")));
    clock.restart();
    QTRY_COMPARE_WITH_TIMEOUT(live.status(archive), ShareStatus::Kind::connected, 2 * Live::downMs);
    const qint64 toArchiveBack = clock.elapsed();
    QTRY_COMPARE_WITH_TIMEOUT(notifications.count(QStringLiteral("Archive is back")), 1, Live::shortMs);
    QTRY_VERIFY_WITH_TIMEOUT(live->runtime().value(archive.id).health, Live::downMs);
    QCOMPARE(live.volume(archive)->mountPoint, mountPoint);
    QCOMPARE(Live::writeFile(mountPoint + QStringLiteral("/after-its-return.txt"), "back\n", Live::shortMs), QString());

    // Back it stays.
    const int passes = live.probePasses();
    QTRY_VERIFY_WITH_TIMEOUT(live.probePasses() >= passes + 2, Live::downMs);
    disconnect(watching);
    showRecord(m_desktop, live);
    QCOMPARE(live.status(archive), ShareStatus::Kind::connected);
    QCOMPARE(live.status(media), ShareStatus::Kind::connected);
    QVERIFY2(!seen.contains(ShareStatus::of(ShareStatus::Kind::serverDown).label()), qPrintable(seen.join(u',')));
    QCOMPARE(notifications.received.size(), 3);
    QCOMPARE(notifications.received.at(0).summary, QStringLiteral("2 lines disconnected"));
    QCOMPARE(notifications.received.at(1).body, QStringLiteral("Reconnected to 127.0.0.1."));
    QCOMPARE(notifications.received.at(2).body, QStringLiteral("Reconnected to 127.0.0.1."));

    QStringList rows; // the line's log, oldest first, with its retries as one row
    for (auto event = live->events().crbegin(); event != live->events().crend(); ++event) {
        if (event->shareName != archive.name)
            continue;
        const QString row = event->message.startsWith(QStringLiteral("Mounted at ")) ? QStringLiteral("Mounted at …")
                                                                                     : event->message;
        if (rows.isEmpty() || rows.last() != row)
            rows.append(row);
    }
    QCOMPARE(rows, (QStringList{QStringLiteral("Mounted at …"), QStringLiteral("Lost connection to ") + archive.displayURL(),
                                gone, QStringLiteral("Mounted at …"), QStringLiteral("Back online")}));
    QCOMPARE(live.entries(ActivityEvent::Kind::dropped, media.name).size(), 1);
    QCOMPARE(live.entries(ActivityEvent::Kind::recovered, media.name).size(), 1);
    qInfo("start to reachable: %lld ms; to Media connected: %lld ms, its notice: %lld ms; to Archive's reason: %lld ms; "
          "%d failed retries; reload to Archive connected: %lld ms; Archive showed %s",
          toReachable, toMediaBack, toMediaNotice, toReason,
          live.count(ActivityEvent::Kind::failed, archive.name, gone), toArchiveBack, qPrintable(seen.join(u',')));
}

QTEST_MAIN(TestLiveOutage)
#include "tst_LiveOutage.moc"
