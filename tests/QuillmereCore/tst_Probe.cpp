/*
 * Exercises Probe's asynchronous reachability checks against loopback servers. Probe::tcp only
 * connects, while Probe::request sends a protocol hello and waits for a reply or a close. Each
 * delivers one answer through a Done callback: a latency, or nullopt on refusal, timeout or
 * silence. The tests gather answers with recordInto and wait with QTRY macros bounded by
 * Patience::ms. A closed port, a listener with a full accept queue and scripted QTcpServer
 * handlers supply the refused, hanging and answering cases. The last test checks Once under
 * concurrent callers and under reentrant use.
 */
#include "Once.h"
#include "Patience.h"
#include "Probe.h"

#include <QElapsedTimer>
#include <QtEndian>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace {

using Answers = QList<std::optional<double>>;

// The lambda captures the list by reference, so the list must outlive every answer that can still
// arrive, or the context that gates it.
Probe::Done recordInto(Answers &answers)
{
    return [&answers](std::optional<double> latency) { answers << latency; };
}

// Returns a loopback port that was just free and now has no listener, so a connection to it is
// refused; returns 0 if listening failed, which callers check.
quint16 closedPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// A loopback listener whose accept queue is full: the kernel drops further SYNs, so a
// connect to it neither completes nor fails until the caller gives up.
class FullListener
{
public:
    // Binding to port 0 lets the kernel choose a port, which getsockname reads back. Any failed
    // step leaves the object not ready, and the caller then skips the test.
    FullListener()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0
            || ::listen(m_listener, 0) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);

        // With a backlog of 0 the queue holds one unaccepted connection.
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(m_filler, reinterpret_cast<sockaddr *>(&address), length);
        // Waits up to five seconds for the filler's non-blocking connect. error starts at -1, so a
        // timeout or a poll failure also leaves the object not ready; only SO_ERROR 0, meaning the
        // connection was queued, marks it ready.
        pollfd wait{m_filler, POLLOUT, 0};
        int error = -1;
        socklen_t errorLength = sizeof error;
        if (::poll(&wait, 1, 5000) == 1)
            ::getsockopt(m_filler, SOL_SOCKET, SO_ERROR, &error, &errorLength);
        m_ready = error == 0;
    }

    ~FullListener()
    {
        // The filler is closed before the listener, and a descriptor still at -1 is skipped.
        for (int fd : {m_filler, m_listener}) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    bool isReady() const { return m_ready; }
    quint16 port() const { return m_port; }

private:
    // -1 means no descriptor was opened, which the destructor relies on.
    int m_listener = -1;
    int m_filler = -1;
    quint16 m_port = 0;
    bool m_ready = false;
};

} // namespace

class tst_Probe : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void connectsAndClosesWithoutSending_data();
    void connectsAndClosesWithoutSending();
    void refusedAnswersNoneAtOnce();
    void portIsClamped_data();
    void portIsClamped();
    void silentServerAnswersNoneAtTimeout();
    void aRequestIsAnsweredByAReplyOrAClose_data();
    void aRequestIsAnsweredByAReplyOrAClose();
    void contextGoneFirstGetsNoAnswer();
    void onceLetsOnlyTheFirstCallerThrough();
};

void tst_Probe::connectsAndClosesWithoutSending_data()
{
    QTest::addColumn<QString>("host");
    QTest::addRow("address") << QStringLiteral("127.0.0.1");
    QTest::addRow("host name") << QStringLiteral("localhost");
}

void tst_Probe::connectsAndClosesWithoutSending()
{
    QFETCH(QString, host);

    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QObject context;
    Answers answers;
    // The timeout is in seconds and the latency in milliseconds, so a 30-second limit bounds the
    // latency below 30000.
    Probe::tcp(host, server.serverPort(), 30, &context, recordInto(answers));
    // The answer never comes from inside the call itself; it arrives later through the event loop.
    QVERIFY(answers.isEmpty());

    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, Patience::ms);
    QVERIFY(answers.first());
    QVERIFY(*answers.first() >= 0);
    QVERIFY(*answers.first() < 30000);

    // After answering, the probe closes its connection without sending anything, and closing
    // brings no second answer.
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), Patience::ms);
    std::unique_ptr<QTcpSocket> accepted(server.nextPendingConnection());
    QTRY_COMPARE_WITH_TIMEOUT(accepted->state(), QAbstractSocket::UnconnectedState, Patience::ms);
    QCOMPARE(accepted->readAll(), QByteArray());
    QCOMPARE(answers.size(), 1);
}

void tst_Probe::refusedAnswersNoneAtOnce()
{
    const quint16 port = closedPort();
    QVERIFY(port != 0);
    QObject context;
    Answers answers;
    // An hour's timeout: only the refusal itself can answer within the wait.
    Probe::tcp(QStringLiteral("127.0.0.1"), port, 3600, &context, recordInto(answers));
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, Patience::ms);
    QCOMPARE(answers.first(), std::nullopt);
}

void tst_Probe::portIsClamped_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("answered");

    // The port is clamped to 0–65535. 70000 becomes 65535, where a server answers; 0 and negative
    // ports become 0, which gets a nullopt answer without a probe. That answer still comes later,
    // not inside the call.
    QTest::addRow("above the range reaches 65535") << 70000 << true;
    QTest::addRow("0 is not probed") << 0 << false;
    QTest::addRow("negative becomes 0") << -5 << false;
}

void tst_Probe::portIsClamped()
{
    QFETCH(int, port);
    QFETCH(bool, answered);

    QTcpServer server;
    if (answered && !server.listen(QHostAddress::LocalHost, 65535))
        QSKIP("port 65535 is in use on this machine");
    QObject context;
    Answers answers;
    Probe::tcp(QStringLiteral("127.0.0.1"), port, 3600, &context, recordInto(answers));
    QVERIFY(answers.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, Patience::ms);
    QCOMPARE(answers.first().has_value(), answered);
}

void tst_Probe::silentServerAnswersNoneAtTimeout()
{
    FullListener listener;
    if (!listener.isReady())
        QSKIP("could not fill a loopback listener's accept queue");

    QObject context;
    Answers answers;
    QElapsedTimer clock;
    clock.start();
    // The listener takes no new connections, so the connect hangs until the 0.2-second limit ends
    // it.
    Probe::tcp(QStringLiteral("127.0.0.1"), listener.port(), 0.2, &context, recordInto(answers));
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, Patience::ms);
    // The answer must not come before the timeout has run out.
    QVERIFY(clock.elapsed() >= 200);
    QCOMPARE(answers.first(), std::nullopt);
}

void tst_Probe::aRequestIsAnsweredByAReplyOrAClose_data()
{
    QTest::addColumn<ShareProtocol>("proto");
    QTest::addColumn<QString>("server"); // what the server does with the request
    QTest::addColumn<bool>("answered");
    // Each of the four protocols is paired with each of the three server behaviours, giving twelve
    // rows.
    for (const ShareProtocol proto : {ShareProtocol::smb, ShareProtocol::nfs, ShareProtocol::afp, ShareProtocol::webdavs}) {
        QTest::addRow("%s, replies", qPrintable(proto.rawValue())) << proto << "replies" << true;
        QTest::addRow("%s, closes", qPrintable(proto.rawValue())) << proto << "closes" << true;
        QTest::addRow("%s, reads and says nothing", qPrintable(proto.rawValue())) << proto << "silent" << false;
    }
}

// A stopped server's system still takes the connection; only a reply of its service, or
// the service closing the connection on a request it rejects, counts as an answer.
void tst_Probe::aRequestIsAnsweredByAReplyOrAClose()
{
    QFETCH(ShareProtocol, proto);
    QFETCH(QString, server);
    QFETCH(bool, answered);
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    QByteArray received;
    QList<QTcpSocket *> clients;
    // Each accepted connection gathers every byte it receives; on each read the server either
    // writes "ok", closes, or does nothing, as the row says.
    connect(&listener, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *client = listener.nextPendingConnection();
        clients.append(client);
        connect(client, &QIODevice::readyRead, this, [&, client] {
            received += client->readAll();
            if (server == u"replies")
                client->write("ok");
            else if (server == u"closes")
                client->disconnectFromHost();
        });
    });

    // A service that answers has all the time a busy machine needs; a silent one is given up
    // on soon, since nothing it does can turn its silence into an answer.
    const double timeout = answered ? 60.0 : 0.5;
    QObject context;
    Answers answers;
    Probe::request(QStringLiteral("127.0.0.1"), listener.serverPort(), Probe::hello(proto), timeout, &context,
                   recordInto(answers));
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, Patience::ms);
    QCOMPARE(answers.first().has_value(), answered);
    // In every case the server receives exactly the hello bytes, whether or not it answers.
    QCOMPARE(received, Probe::hello(proto));
    // Requests in their protocol's frame: a length the server reads before the rest.
    const QByteArray hello = Probe::hello(proto);
    if (proto == ShareProtocol::smb) {
        // The SMB hello starts with a four-byte big-endian length of the rest, followed by the
        // fixed marker shown.
        QCOMPARE(qFromBigEndian<quint32>(hello.constData()), quint32(hello.size() - 4));
        QCOMPARE(hello.mid(4, 4), QByteArray("\xfeSMB"));
    } else if (proto == ShareProtocol::nfs) {
        // The NFS hello's four-byte record mark has its high bit set together with the length of
        // the rest, as in RPC record marking for a final fragment.
        QCOMPARE(qFromBigEndian<quint32>(hello.constData()), 0x80000000u | quint32(hello.size() - 4));
    }
}

void tst_Probe::contextGoneFirstGetsNoAnswer()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    Answers orphaned;
    auto *gone = new QObject;
    // The context is deleted right after the call, before any answer can arrive. The second probe
    // then gives the event loop time to run, and the first answer must never reach its list.
    Probe::tcp(QStringLiteral("127.0.0.1"), server.serverPort(), 0.01, gone, recordInto(orphaned));
    delete gone;

    QObject context;
    Answers answers;
    Probe::tcp(QStringLiteral("127.0.0.1"), server.serverPort(), 30, &context, recordInto(answers));
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, Patience::ms);
    QVERIFY(answers.first());
    QVERIFY(orphaned.isEmpty());
}

void tst_Probe::onceLetsOnlyTheFirstCallerThrough()
{
    // The latch holds all eight threads until every one has arrived, so they all call run at
    // nearly the same moment.
    constexpr int parties = 8;
    Once once;
    std::atomic<int> runs{0};
    std::latch start(parties);
    std::vector<std::thread> threads;
    for (int i = 0; i < parties; ++i) {
        threads.emplace_back([&] {
            start.arrive_and_wait();
            once.run([&] { ++runs; });
        });
    }
    for (auto &thread : threads)
        thread.join();
    QCOMPARE(runs.load(), 1);
    QVERIFY(once.isDone());

    // The body runs outside the lock: touching its own guard neither deadlocks nor runs twice.
    Once nested;
    int inner = 0;
    // The inner call returns without running its body, because the outer call has already claimed
    // the guard.
    nested.run([&] { nested.run([&] { ++inner; }); });
    QCOMPARE(inner, 0);
}

QTEST_GUILESS_MAIN(tst_Probe)
#include "tst_Probe.moc"
