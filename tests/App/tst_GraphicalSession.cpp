#include "GraphicalSession.h"

#include <QTest>

// Qt's X11 switch for images through the socket: set while the application object is made,
// gone again for the programs Quillmere starts, and never over what the user set.
class TestGraphicalSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void socketImagesLastUntilReleased_data();
    void socketImagesLastUntilReleased();
};

void TestGraphicalSession::socketImagesLastUntilReleased_data()
{
    QTest::addColumn<QByteArray>("users");
    QTest::addColumn<QByteArray>("whileHeld");
    QTest::addRow("not set by the user") << QByteArray() << QByteArray("1");
    QTest::addRow("turned off by the user") << QByteArray("0") << QByteArray("0");
    QTest::addRow("set empty by the user") << QByteArray("") << QByteArray("");
}

void TestGraphicalSession::socketImagesLastUntilReleased()
{
    QFETCH(QByteArray, users);
    QFETCH(QByteArray, whileHeld);
    constexpr char name[] = "QT_XCB_NO_MITSHM";
    const auto setUsers = [&] {
        if (users.isNull())
            qunsetenv(name);
        else
            qputenv(name, users);
    };
    const auto current = [&]() -> QByteArray {
        return qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray();
    };
    const auto isUsers = [&] {
        return qEnvironmentVariableIsSet(name) == !users.isNull() && current() == users;
    };

    setUsers();
    {
        GraphicalSession::SocketImages images;
        QVERIFY(qEnvironmentVariableIsSet(name));
        QCOMPARE(current(), whileHeld);
        images.release();
        QVERIFY(isUsers());
    }
    QVERIFY(isUsers());

    // Released by going out of scope, as when the application object could not be made.
    {
        GraphicalSession::SocketImages images;
        QCOMPARE(current(), whileHeld);
    }
    QVERIFY(isUsers());
    qunsetenv(name);
}

QTEST_GUILESS_MAIN(TestGraphicalSession)
#include "tst_GraphicalSession.moc"
