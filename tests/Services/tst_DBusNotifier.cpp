/*
 * Tests DBusNotifier against a fake org.freedesktop.Notifications server exported on a private
 * bus. initTestCase starts the bus, points the session-bus address at it and registers
 * FakeNotifications under the well-known name through a connection of its own. init puts the
 * server's capabilities, counters and received list back to a baseline before each test. Each test
 * then builds a DBusNotifier, posts or asks for authorization, and polls the server's state,
 * because the D-Bus calls arrive asynchronously.
 */
#include "DBusNotifier.h"
#include "Patience.h"
#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QScopeGuard>
#include <QTest>

#include <optional>

// A notification server on the test's own session bus.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // The arguments of one Notify call, in call order, so a test can compare each field.
    struct Notification
    {
        QString app;
        uint replacesId = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };

    // What GetCapabilities answers; init resets it to body only, and data rows replace it.
    QStringList capabilities;
    int capabilityRequests = 0;
    int informationRequests = 0;
    QList<Notification> received;

public Q_SLOTS:
    // QtDBus turns the non-const reference parameters into extra output arguments, so callers get
    // four strings: the returned name first, then vendor, version and spec version.
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        ++informationRequests;
        vendor = QStringLiteral("Test");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake-notifications");
    }

    QStringList GetCapabilities()
    {
        ++capabilityRequests;
        return capabilities;
    }

    // Returns the notification's 1-based position in received as its id, so the first two posts
    // get 1 and 2.
    uint Notify(const QString &app, uint replacesId, const QString &icon, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        received << Notification{app, replacesId, icon, summary, body, actions, hints, timeout};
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
    void requestAuthorizationAsksTheServer();
    void requestAuthorizationWithoutAServer();

private:
    // Declared before the server connection, so the bus is destroyed after the connection that
    // uses it.
    PrivateBus m_bus;
    FakeNotifications m_server;
    // Held in an optional because the connection only exists once connectToBus has run in
    // initTestCase.
    std::optional<QDBusConnection> m_serverConnection;
};

void TestDBusNotifier::initTestCase()
{
    QVERIFY2(m_bus.start(), qPrintable(m_bus.error()));
    // Before anything in the process opens the session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
    // A named connection that belongs only to the server, so it owns the well-known name apart
    // from whatever session connection the notifier opens.
    m_serverConnection = QDBusConnection::connectToBus(m_bus.address(), "notification server");
    QVERIFY(m_serverConnection->isConnected());
    QVERIFY(m_serverConnection->registerObject("/org/freedesktop/Notifications", &m_server,
                                               QDBusConnection::ExportAllSlots));
    QVERIFY(m_serverConnection->registerService("org.freedesktop.Notifications"));
}

void TestDBusNotifier::init()
{
    // Restored for every test, so capabilities set by one data row do not carry into the next
    // test.
    m_server.capabilities = {"body"};
    m_server.capabilityRequests = 0;
    m_server.informationRequests = 0;
    m_server.received.clear();
}

void TestDBusNotifier::identicalPostsAreTwoNotifications_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("body");

    // A plain-text server gets the body unchanged; a markup server gets <, > and & escaped to
    // &lt;, &gt; and &amp; while both kinds of quote stay as they are.
    const QString plain = R"(Reconnected to <nas> & "co" 'x'.)";
    QTest::addRow("plain-text server") << QStringList{"body", "actions"} << plain;
    QTest::addRow("markup server") << QStringList{"body", "body-markup"}
                                   << R"(Reconnected to &lt;nas&gt; &amp; "co" 'x'.)";
}

void TestDBusNotifier::identicalPostsAreTwoNotifications()
{
    QFETCH(QStringList, capabilities);
    // Set before the notifier exists, so anything it learns from GetCapabilities comes from this
    // row.
    m_server.capabilities = capabilities;
    DBusNotifier notifier;

    notifier.post("<Media> is back", R"(Reconnected to <nas> & "co" 'x'.)");
    notifier.post("<Media> is back", R"(Reconnected to <nas> & "co" 'x'.)");

    // QTRY keeps the event loop running until both asynchronous Notify calls arrive, so identical
    // posts are neither merged nor dropped.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.received.size(), 2, Patience::ms);
    for (const FakeNotifications::Notification &n : std::as_const(m_server.received)) {
        QCOMPARE(n.app, QString("Quillmere"));
        QCOMPARE(n.replacesId, 0u);
        // The icon the desktop entry names.
        QCOMPARE(n.icon, QString("org.quillmere.Quillmere"));
        QCOMPARE(n.summary, QString("<Media> is back"));
        QTEST(n.body, "body");
        QVERIFY(n.actions.isEmpty());
        // -1 asks the server for its own default expiry.
        QCOMPARE(n.timeout, -1);
        // The desktop's default sound for a new message.
        QCOMPARE(n.hints, (QVariantMap{{"sound-name", QString("message-new-instant")}}));
    }
}

void TestDBusNotifier::requestAuthorizationAsksTheServer()
{
    DBusNotifier notifier;
    std::optional<bool> answer;
    notifier.requestAuthorization(this, [&answer](bool serverAnswers) { answer = serverAnswers; });
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), Patience::ms);
    QVERIFY(*answer);
    // Authorization is answered by one GetServerInformation call and posts nothing.
    QCOMPARE(m_server.informationRequests, 1);
    QVERIFY(m_server.received.isEmpty());

    // A caller that is gone by the time the answer comes hears nothing.
    bool heard = false;
    auto *gone = new QObject;
    notifier.requestAuthorization(gone, [&heard](bool) { heard = true; });
    delete gone;
    // Replies on one connection come in order: the one after it is answered last.
    answer.reset();
    notifier.requestAuthorization(this, [&answer](bool serverAnswers) { answer = serverAnswers; });
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), Patience::ms);
    // Three requests reach the server, the one from the deleted context included; only its
    // callback is skipped.
    QCOMPARE(m_server.informationRequests, 3);
    QVERIFY(!heard);
}

void TestDBusNotifier::requestAuthorizationWithoutAServer()
{
    // Without the well-known name, calls to it fail; the scope guard registers it again even if a
    // check below fails, so later tests still find a server.
    QVERIFY(m_serverConnection->unregisterService("org.freedesktop.Notifications"));
    const auto restore = qScopeGuard(
        [this] { QVERIFY(m_serverConnection->registerService("org.freedesktop.Notifications")); });
    DBusNotifier notifier;
    std::optional<bool> answer;
    notifier.requestAuthorization(this, [&answer](bool serverAnswers) { answer = serverAnswers; });
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), Patience::ms);
    // With no server on the bus, the callback gets false.
    QVERIFY(!*answer);
}

QTEST_GUILESS_MAIN(TestDBusNotifier)
#include "tst_DBusNotifier.moc"
