#include "GioMounter.h"
#include "Patience.h"

#include <QTcpServer>
#include <QTest>

#include <memory>

using Reply = GioMounter::LoginReply;
Q_DECLARE_METATYPE(Reply)

// What a mount answers when the server asks for a login.
class TestGioLogin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loginReply_data()
    {
        QTest::addColumn<bool>("havePassword");
        QTest::addColumn<bool>("namesUser");
        QTest::addColumn<bool>("anonymousOffered");
        QTest::addColumn<int>("request");
        QTest::addColumn<Reply>("reply");

        QTest::addRow("password") << true << true << true << 1 << Reply::password;
        QTest::addRow("password refused, asked again") << true << true << false << 2 << Reply::refuse;
        // A line that names a user never logs in as a guest, whatever the server offers.
        QTest::addRow("user without password, anonymous offered") << false << true << true << 1 << Reply::refuse;
        QTest::addRow("user without password") << false << true << false << 1 << Reply::refuse;
        QTest::addRow("no user, anonymous offered") << false << false << true << 1 << Reply::anonymous;
        QTest::addRow("no user, no anonymous login") << false << false << false << 1 << Reply::refuse;
        QTest::addRow("anonymous refused, asked again") << false << false << true << 2 << Reply::refuse;
    }

    void loginReply()
    {
        QFETCH(bool, havePassword);
        QFETCH(bool, namesUser);
        QFETCH(bool, anonymousOffered);
        QFETCH(int, request);
        QFETCH(Reply, reply);
        QCOMPARE(GioMounter::loginReply(havePassword, namesUser, anonymousOffered, request), reply);
    }

    // A mount that has no password to give checks the server's port before it reports a
    // refused login: a failure to connect is what the user sees instead.
    void connectFailure_data()
    {
        QTest::addColumn<QAbstractSocket::SocketError>("error");
        QTest::addColumn<std::optional<int>>("code");
        QTest::addRow("refused") << QAbstractSocket::ConnectionRefusedError << std::optional<int>(61);
        QTest::addRow("no such host") << QAbstractSocket::HostNotFoundError << std::optional<int>(64);
        QTest::addRow("timed out") << QAbstractSocket::SocketTimeoutError << std::optional<int>(60);
        QTest::addRow("no route") << QAbstractSocket::NetworkError << std::optional<int>(65);
        // Failures that say nothing of the server leave the refused login as it is.
        QTest::addRow("closed by the server") << QAbstractSocket::RemoteHostClosedError << std::optional<int>();
        QTest::addRow("unknown") << QAbstractSocket::UnknownSocketError << std::optional<int>();
    }

    void connectFailure()
    {
        QFETCH(QAbstractSocket::SocketError, error);
        QFETCH(std::optional<int>, code);
        QCOMPARE(GioMounter::connectFailure(error), code);
    }

    void checkPort_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::addColumn<std::optional<int>>("failure");
        QTest::addRow("a server listens") << true << std::optional<int>();
        QTest::addRow("nothing listens") << false << std::optional<int>(61);
    }

    void checkPort()
    {
        QFETCH(bool, listening);
        QFETCH(std::optional<int>, failure);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const quint16 port = server.serverPort();
        if (!listening)
            server.close();
        QObject context;
        auto answers = std::make_shared<QList<std::optional<int>>>();
        GioMounter::checkPort(QStringLiteral("127.0.0.1"), port, std::chrono::minutes(10), &context,
                              [answers](std::optional<int> code) { answers->append(code); });
        QTRY_COMPARE_WITH_TIMEOUT(answers->size(), 1, Patience::ms);
        QCOMPARE(answers->first(), failure);
        QTest::qWait(50);
        QCOMPARE(answers->size(), 1);
    }

    // A context that goes first takes the check with it: nothing is answered.
    void checkPortEndsWithItsContext()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        auto answers = std::make_shared<int>(0);
        {
            QObject context;
            GioMounter::checkPort(QStringLiteral("127.0.0.1"), server.serverPort(), std::chrono::minutes(10),
                                  &context, [answers](std::optional<int>) { ++*answers; });
        }
        QTest::qWait(50);
        QCOMPARE(*answers, 0);
    }
};

QTEST_GUILESS_MAIN(TestGioLogin)
#include "tst_GioLogin.moc"
