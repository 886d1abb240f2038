#include "DBusNotifier.h"
#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>

// A notification server on the test's own session bus.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notification
    {
        QString app;
        uint replacesId = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };

    QStringList capabilities;
    int capabilityRequests = 0;
    QList<Notification> received;

public Q_SLOTS:
    QStringList GetCapabilities()
    {
        ++capabilityRequests;
        return capabilities;
    }

    uint Notify(const QString &app, uint replacesId, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        received << Notification{app, replacesId, summary, body, actions, hints, timeout};
        return uint(received.size());
    }
};

class TestDBusNotifier : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void identicalPostsAreTwoNotifications_data();
    void identicalPostsAreTwoNotifications();
    void requestAuthorizationOnlyAsksForCapabilities();

private:
    PrivateBus m_bus;
    FakeNotifications m_server;
};

void TestDBusNotifier::initTestCase()
{
    QVERIFY2(m_bus.start(), qPrintable(m_bus.error()));
    // Before anything in the process opens the session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
    QDBusConnection server = QDBusConnection::connectToBus(m_bus.address(), "notification server");
    QVERIFY(server.isConnected());
    QVERIFY(server.registerObject("/org/freedesktop/Notifications", &m_server, QDBusConnection::ExportAllSlots));
    QVERIFY(server.registerService("org.freedesktop.Notifications"));
}

void TestDBusNotifier::init()
{
    m_server.capabilities = {"body"};
    m_server.capabilityRequests = 0;
    m_server.received.clear();
}

void TestDBusNotifier::identicalPostsAreTwoNotifications_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("body");

    const QString plain = R"(Reconnected to <nas> & "co" 'x'.)";
    QTest::addRow("plain-text server") << QStringList{"body", "actions"} << plain;
    QTest::addRow("markup server") << QStringList{"body", "body-markup"}
                                   << R"(Reconnected to &lt;nas&gt; &amp; "co" 'x'.)";
}

void TestDBusNotifier::identicalPostsAreTwoNotifications()
{
    QFETCH(QStringList, capabilities);
    m_server.capabilities = capabilities;
    DBusNotifier notifier;

    notifier.post("<Media> is back", R"(Reconnected to <nas> & "co" 'x'.)");
    notifier.post("<Media> is back", R"(Reconnected to <nas> & "co" 'x'.)");

    QTRY_COMPARE(m_server.received.size(), 2);
    for (const FakeNotifications::Notification &n : std::as_const(m_server.received)) {
        QCOMPARE(n.app, QString("Quillmere"));
        QCOMPARE(n.replacesId, 0u);
        QCOMPARE(n.summary, QString("<Media> is back"));
        QTEST(n.body, "body");
        QVERIFY(n.actions.isEmpty());
        QCOMPARE(n.timeout, -1);
        // The desktop's default sound for a new message.
        QCOMPARE(n.hints, (QVariantMap{{"sound-name", QString("message-new-instant")}}));
    }
}

void TestDBusNotifier::requestAuthorizationOnlyAsksForCapabilities()
{
    DBusNotifier notifier;

    notifier.requestAuthorization();
    // Calls on one connection arrive in order: anything the request sent is in before this post.
    notifier.post("Media disconnected", "Quillmere will reconnect when nas is back.");

    QTRY_COMPARE(m_server.received.size(), 1);
    QCOMPARE(m_server.capabilityRequests, 2);
    QCOMPARE(m_server.received.first().summary, QString("Media disconnected"));
}

QTEST_GUILESS_MAIN(TestDBusNotifier)
#include "tst_DBusNotifier.moc"
