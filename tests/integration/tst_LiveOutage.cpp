#include "LiveKit.h"

#include <QTest>

// A mounted, kept SMB line while its server dies and comes back, and while it hangs
// (SIGSTOP) and resumes: the store notices on its own and recovers without any user
// action. The servers run inside the test's session, so the test can signal them.

namespace {

constexpr int mountMs = 90000;
constexpr int shortMs = 15000;
// The store probes every 5 s and counts a server down after the second failed probe; its
// two-second loop adds up to 2 s to each interval.
constexpr int downMs = 60000;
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

private:
    // A kept SMB line with its password saved, connected through the store.
    bool connectLine(LiveStore &live, const ShareSpec &spec);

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
    Live::unmountEverything();
    m_desktop.notifications().received.clear();
}

bool TestLiveOutage::connectLine(LiveStore &live, const ShareSpec &spec)
{
    live->upsert(spec, Live::password());
    if (!QTest::qWaitFor([&] { return !keyringItems(spec.host).isEmpty(); }, shortMs))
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
        mountMs);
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
                              downMs);
    const qint64 killToDown = clock.elapsed();
    QTRY_COMPARE_WITH_TIMEOUT(live.status(spec), ShareStatus::Kind::serverDown, shortMs);
    QCOMPARE(live.entries(ActivityEvent::Kind::dropped, spec.name).size(), 1);
    QCOMPARE(live.entries(ActivityEvent::Kind::dropped, spec.name).first().message,
             QStringLiteral("Lost connection to smb://%1@127.0.0.1:%2/media")
                 .arg(Live::user(), Live::env("QUILLMERE_TEST_SMB_PORT")));
    QTRY_COMPARE_WITH_TIMEOUT(notifications.received.size(), 1, shortMs);
    QCOMPARE(notifications.received.first().summary, QStringLiteral("Media disconnected"));
    QCOMPARE(notifications.received.first().body, QStringLiteral("Quillmere will reconnect when 127.0.0.1 is back."));

    // Down it stays, with no second notice, while the server is away.
    const int passes = live.probePasses();
    QTRY_VERIFY_WITH_TIMEOUT(live.probePasses() >= passes + 1, downMs);
    QCOMPARE(live.status(spec), ShareStatus::Kind::serverDown);
    QCOMPARE(live.entries(ActivityEvent::Kind::dropped, spec.name).size(), 1);
    QCOMPARE(notifications.received.size(), 1);

    clock.restart();
    QVERIFY(Live::serverCommand(QStringLiteral("restart"), QStringLiteral("smb")));
    QTRY_COMPARE_WITH_TIMEOUT(live.count(ActivityEvent::Kind::serverUp, std::nullopt, host + " is reachable again"), 1,
                              downMs);
    QTRY_COMPARE_WITH_TIMEOUT(live.status(spec), ShareStatus::Kind::connected, downMs);
    const qint64 restartToConnected = clock.elapsed();
    QCOMPARE(live.count(ActivityEvent::Kind::recovered, spec.name, QStringLiteral("Back online")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(notifications.count(QStringLiteral("Media is back")), 1, shortMs);
    QCOMPARE(notifications.received.last().body, QStringLiteral("Reconnected to 127.0.0.1."));

    // The same mount serves again once the server is back.
    QTRY_VERIFY_WITH_TIMEOUT(live.volume(spec), shortMs);
    const QString folder = live.volume(spec)->mountPoint;
    QCOMPARE(folder, mountPoint);
    QCOMPARE(Live::writeFile(folder + QStringLiteral("/after-the-outage.txt"), "back\n", shortMs), QString());
    QTRY_COMPARE_WITH_TIMEOUT(
        Live::readFile(Live::env("QUILLMERE_TEST_SMB_DIR") + QStringLiteral("/after-the-outage.txt")),
        QByteArray("back\n"), shortMs);

    const int later = live.probePasses();
    QTRY_VERIFY_WITH_TIMEOUT(live.probePasses() >= later + 1, downMs);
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
    QTRY_VERIFY_WITH_TIMEOUT(live->runtime().value(spec.id).health, downMs);
    FakeNotifications &notifications = m_desktop.notifications();
    notifications.received.clear();

    StallMeter stalls(10);
    stalls.start();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(Live::serverCommand(QStringLiteral("freeze"), QStringLiteral("smb")));
    // A frozen server still takes TCP connections: only the stale check can tell.
    const int bound = 2 * (probeIntervalMs + staleCheckMs);
    QTRY_COMPARE_WITH_TIMEOUT(live.status(spec), ShareStatus::Kind::stale, bound);
    const qint64 freezeToStale = clock.elapsed();
    QCOMPARE(live->status(spec).label(), QStringLiteral("Not responding"));
    QCOMPARE(live->servers().value(spec.serverKey()).reachable, std::optional<bool>(true));
    QCOMPARE(live.entries(ActivityEvent::Kind::dropped, spec.name).size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(notifications.count(QStringLiteral("Media disconnected")), 1, shortMs);

    clock.restart();
    QVERIFY(Live::serverCommand(QStringLiteral("thaw"), QStringLiteral("smb")));
    QTRY_COMPARE_WITH_TIMEOUT(live.status(spec), ShareStatus::Kind::connected, downMs);
    const qint64 thawToConnected = clock.elapsed();
    stalls.stop();

    QCOMPARE(live.count(ActivityEvent::Kind::recovered, spec.name, QStringLiteral("Back online")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(notifications.count(QStringLiteral("Media is back")), 1, shortMs);
    QVERIFY(live.entries(ActivityEvent::Kind::serverDown, std::nullopt).isEmpty());
    QVERIFY(live.volume(spec));
    qInfo("freeze to stale: %lld ms (bound %d ms); thaw to connected: %lld ms; %s", freezeToStale, bound,
          thawToConnected, qPrintable(stalls.describe()));
    // A stat of the frozen mount on the main thread would hold it for the whole check.
    QVERIFY2(stalls.longestHeldMs() < 1000, qPrintable(stalls.describe()));
}

QTEST_MAIN(TestLiveOutage)
#include "tst_LiveOutage.moc"
