#include "GioMounter.h"

#include <QTest>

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
};

QTEST_GUILESS_MAIN(TestGioLogin)
#include "tst_GioLogin.moc"
