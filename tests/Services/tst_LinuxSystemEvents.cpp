/*
 * Checks that LinuxSystemEvents reports a wake only for PrepareForSleep(false) sent by the owner
 * of the login1 name, on a private bus that stands in for the system bus. Two connections send the
 * signal: one named "logind" that owns the name, and one named "impostor" that does not. Because
 * SignalWitness hears every signal on the same connection, the test waits for it before checking
 * that a wake count stayed the same. The last test checks that the first network report after
 * start() matches a fresh NetworkPath::current().
 */
#include "LinuxSystemEvents.h"
#include "Patience.h"
#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTest>

namespace {

const QString loginPath = "/org/freedesktop/login1";
const QString managerInterface = "org.freedesktop.login1.Manager";

// Emits the signal from the given connection: true means going to sleep and false means waking.
// Returns only whether the send was queued.
bool sendPrepareForSleep(QDBusConnection connection, bool sleeping)
{
    QDBusMessage signal = QDBusMessage::createSignal(loginPath, managerInterface, "PrepareForSleep");
    signal << sleeping;
    return connection.send(signal);
}

} // namespace

// Counts every PrepareForSleep reaching the process's system-bus connection, whoever sent
// it; the connection delivers in order, so once it has seen a signal, the service's own
// handling of every earlier one has run too.
class SignalWitness : public QObject
{
    Q_OBJECT

public:
    int seen = 0;

public Q_SLOTS:
    void prepareForSleep(bool) { ++seen; }
};

class TestLinuxSystemEvents : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void wakeOnlyFromLogind();
    void firstNetworkReportFollowsStart();

private:
    PrivateBus m_bus;
    QObject m_context;
    int m_wakes = 0;
    QList<std::pair<QString, bool>> m_paths;
    LinuxSystemEvents m_events{std::chrono::milliseconds(10)};
    SignalWitness m_witness;
};

void TestLinuxSystemEvents::initTestCase()
{
    // The case stops here, with the bus's own error text, if the private bus failed to start.
    QVERIFY2(m_bus.start(), qPrintable(m_bus.error()));
    // Stands in for the system bus before anything in the process opens it.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_bus.address().toUtf8());

    QDBusConnection logind = QDBusConnection::connectToBus(m_bus.address(), "logind");
    // Owning the name makes this connection the sender the service must accept. wakeOnlyFromLogind
    // later calls connectToBus with the same connection name, and gets this connection back.
    QVERIFY(logind.registerService("org.freedesktop.login1"));

    SystemEvents::Handlers handlers;
    handlers.woke = [this] { ++m_wakes; };
    handlers.networkPathChanged = [this](const QString &signature, bool satisfied) { m_paths.append({signature, satisfied}); };
    m_events.start(&m_context, handlers);
    QVERIFY(QDBusConnection::systemBus().connect(QString(), loginPath, managerInterface, "PrepareForSleep", &m_witness,
                                                 SLOT(prepareForSleep(bool))));
}

void TestLinuxSystemEvents::wakeOnlyFromLogind()
{
    QDBusConnection logind = QDBusConnection::connectToBus(m_bus.address(), "logind");
    QDBusConnection impostor = QDBusConnection::connectToBus(m_bus.address(), "impostor");

    // Neither an impostor's false nor logind's true may count as a wake. After the witness has
    // seen both signals, processEvents flushes any queued handling before the count is checked.
    QVERIFY(sendPrepareForSleep(impostor, false));
    QVERIFY(sendPrepareForSleep(logind, true));
    QTRY_COMPARE_WITH_TIMEOUT(m_witness.seen, 2, Patience::ms);
    QCoreApplication::processEvents();
    QCOMPARE(m_wakes, 0);

    // This is the one real wake: a false from the name's owner.
    QVERIFY(sendPrepareForSleep(logind, false));
    QTRY_COMPARE_WITH_TIMEOUT(m_wakes, 1, Patience::ms);

    // An impostor sending after a real wake must still be ignored, so the count stays at one.
    QVERIFY(sendPrepareForSleep(impostor, false));
    QTRY_COMPARE_WITH_TIMEOUT(m_witness.seen, 4, Patience::ms);
    QCoreApplication::processEvents();
    QCOMPARE(m_wakes, 1);
}

void TestLinuxSystemEvents::firstNetworkReportFollowsStart()
{
    // The networkPathChanged handler passed to start() must fire once without any network change.
    QTRY_COMPARE_WITH_TIMEOUT(m_paths.size(), 1, Patience::ms);
    const NetworkPath now = NetworkPath::current();
    QCOMPARE(m_paths.first(), std::make_pair(now.signature(), now.satisfied));
}

QTEST_GUILESS_MAIN(TestLinuxSystemEvents)
#include "tst_LinuxSystemEvents.moc"
