#include "LiveKit.h"
#include "NetworkNamespace.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>

#include <unistd.h>

// The store hearing the computer wake (logind on a private system bus) and the network
// change (interfaces and routes made in the test's own network namespace). A server on
// 127.0.0.1 that only counts connections shows when the store probes.

namespace {

constexpr int eventMs = 60000;

class CountingServer : public QTcpServer
{
public:
    int connections = 0;

protected:
    void incomingConnection(qintptr socket) override
    {
        ++connections;
        ::close(int(socket));
    }
};

} // namespace

class TestLiveSystemEvents : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void wakeIsLoggedAndProbes();
    void networkChangeIsLoggedAndProbes();

private:
    // A store whose loop probes once at start and then not for an hour, with one line on
    // the counting server; started, and past its first probe.
    bool startStore(LiveStore &live);

    LiveDesktop m_desktop;
    CountingServer m_server;
};

void TestLiveSystemEvents::initTestCase()
{
    if (!Live::haveSession() || !inOwnNetworkNamespace())
        QSKIP("needs tests/integration/live-run");
    QVERIFY2(m_desktop.start(), qPrintable(m_desktop.error()));
}

void TestLiveSystemEvents::init()
{
    QVERIFY(m_server.listen(QHostAddress::LocalHost));
    m_server.connections = 0;
}

void TestLiveSystemEvents::cleanup()
{
    m_server.close();
}

bool TestLiveSystemEvents::startStore(LiveStore &live)
{
    live->settings().setProbeInterval(3600);
    const ShareSpec spec = Live::line(QStringLiteral("smb://127.0.0.1:%1/media").arg(m_server.serverPort()),
                                      QStringLiteral("Listener"), false);
    live->upsert(spec, std::nullopt);
    live->start();
    // The first path report and the first probe come right after start(); nothing is
    // logged for either.
    QCoreApplication::sendPostedEvents();
    return QTest::qWaitFor([&] { return m_server.connections == 1 && live.probePasses() == 1; }, eventMs)
        && live->events().isEmpty();
}

void TestLiveSystemEvents::wakeIsLoggedAndProbes()
{
    LiveStore live;
    QVERIFY(startStore(live));
    const QDateTime probed = live->lastProbe();

    QVERIFY(m_desktop.sleepAndWake());
    QTRY_COMPARE_WITH_TIMEOUT(live.count(ActivityEvent::Kind::info, std::nullopt, QStringLiteral("Computer woke from sleep")),
                              1, eventMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.connections, 2, eventMs);
    QTRY_VERIFY_WITH_TIMEOUT(live->lastProbe() > probed, eventMs);
    // Going to sleep is not a wake.
    QCOMPARE(live->events().size(), 1);
}

void TestLiveSystemEvents::networkChangeIsLoggedAndProbes()
{
    LiveStore live;
    QVERIFY(startStore(live));

    // A new interface with the default route through it: the network is usable now.
    const QByteArray up = "link add quill0 type veth peer name quill1\n"
                          "link set quill0 up\n"
                          "link set quill1 up\n"
                          "route add default dev quill0\n";
    QCOMPARE(Live::run(QStringLiteral("ip"), {QStringLiteral("-batch"), QStringLiteral("-")}, up), std::optional<int>(0));
    auto removeInterfaces = qScopeGuard([] {
        Live::run(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("del"), QStringLiteral("quill0")});
    });
    QTRY_COMPARE_WITH_TIMEOUT(live.count(ActivityEvent::Kind::info, std::nullopt, QStringLiteral("Network changed")), 1,
                              eventMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.connections, 2, eventMs);
    QTRY_COMPARE_WITH_TIMEOUT(live.probePasses(), 2, eventMs);

    // Without the default route it is unusable: logged, and no probe is started.
    const QString lost = QStringLiteral("Network connection lost");
    const int lostBefore = live.count(ActivityEvent::Kind::info, std::nullopt, lost);
    const QDateTime probed = live->lastProbe();
    QCOMPARE(Live::run(QStringLiteral("ip"), {QStringLiteral("route"), QStringLiteral("del"), QStringLiteral("default")}),
             std::optional<int>(0));
    QTRY_COMPARE_WITH_TIMEOUT(live.count(ActivityEvent::Kind::info, std::nullopt, lost), lostBefore + 1, eventMs);
    // A probe would have begun in the same step as the entry.
    QCOMPARE(live->lastProbe(), probed);
    QCOMPARE(live.count(ActivityEvent::Kind::info, std::nullopt, QStringLiteral("Network changed")), 1);
}

QTEST_MAIN(TestLiveSystemEvents)
#include "tst_LiveSystemEvents.moc"
