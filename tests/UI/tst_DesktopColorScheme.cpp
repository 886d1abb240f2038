// The desktop's colour-scheme preference read as a desktop states it: a settings portal on
// a private session bus (current and older ones, its change signal, other peers that send
// the same signal), and GNOME's key where no portal answers.
#include "GnomeInterfaceSchema.h"
#include "Patience.h"
#include "PrivateBus.h"

#include <DesktopColorScheme.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>
#include <QThread>

#include <gio/gio.h>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString group = QStringLiteral("org.freedesktop.appearance");
const QString key = QStringLiteral("color-scheme");

class FakePortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    uint scheme = 0;
    // A portal from before ReadOne: only Read, which wraps the value in a second variant.
    bool readOnly = false;

public Q_SLOTS:
    QDBusVariant ReadOne(const QString &ns, const QString &name)
    {
        if (readOnly)
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method"));
        else if (ns != group || name != key)
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("not found"));
        return QDBusVariant(scheme);
    }

    QDBusVariant Read(const QString &ns, const QString &name)
    {
        if (ns != group || name != key)
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("not found"));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
    }
};

// The portal on a bus connection of its own, answering from a thread of its own: the
// reader's first read blocks the thread it runs on, as it does at start.
struct RunningPortal
{
    QDBusConnection connection;
    FakePortal portal;
    QThread thread;

    RunningPortal(QDBusConnection bus, uint scheme, bool readOnly = false)
        : connection(std::move(bus))
    {
        portal.scheme = scheme;
        portal.readOnly = readOnly;
        portal.moveToThread(&thread);
        thread.start();
    }

    bool publish()
    {
        // Its change signal is sent as a message (sendChange): exporting signals would hang a
        // relay on the portal from this thread, which is not the portal's.
        return connection.registerObject(portalPath, &portal, QDBusConnection::ExportAllSlots)
            && connection.registerService(portalService);
    }

    ~RunningPortal()
    {
        connection.unregisterService(portalService);
        connection.unregisterObject(portalPath);
        thread.quit();
        thread.wait();
    }
};

// SettingChanged as `connection` sends it.
void sendChange(QDBusConnection connection, const QString &ns, const QString &name, uint value)
{
    QDBusMessage signal = QDBusMessage::createSignal(portalPath, QStringLiteral("org.freedesktop.portal.Settings"),
                                                     QStringLiteral("SettingChanged"));
    signal << ns << name << QVariant::fromValue(QDBusVariant(value));
    connection.send(signal);
}

void setGnomeKey(const char *value)
{
    GSettings *settings = g_settings_new("org.gnome.desktop.interface");
    g_settings_set_string(settings, "color-scheme", value);
    g_object_unref(settings);
}

} // namespace

class tst_DesktopColorScheme : public QObject
{
    Q_OBJECT

private:
    PrivateBus m_bus;
    int m_connections = 0;

    QDBusConnection peer()
    {
        return QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("c%1").arg(++m_connections));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_bus.start(), qPrintable(m_bus.error())); }

    // Each test's connections end with it; a connection left open keeps its objects.
    void cleanup()
    {
        for (int connection = 1; connection <= m_connections; ++connection)
            QDBusConnection::disconnectFromBus(QStringLiteral("c%1").arg(connection));
    }

    void readsThePortal_data()
    {
        QTest::addColumn<uint>("scheme");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<std::optional<Appearance>>("expected");
        QTest::addRow("prefers dark") << 1u << false << std::optional(Appearance::dark);
        QTest::addRow("prefers light") << 2u << false << std::optional(Appearance::light);
        QTest::addRow("no preference") << 0u << false << std::optional<Appearance>();
        QTest::addRow("unknown value") << 7u << false << std::optional<Appearance>();
        QTest::addRow("older portal, dark") << 1u << true << std::optional(Appearance::dark);
    }

    void readsThePortal()
    {
        QFETCH(uint, scheme);
        QFETCH(bool, readOnly);
        QFETCH(std::optional<Appearance>, expected);
        RunningPortal running(peer(), scheme, readOnly);
        QVERIFY(running.publish());
        // GNOME's key says otherwise: the portal speaks for the desktop.
        if (gnomeInterfaceHasKey("color-scheme"))
            setGnomeKey(expected == Appearance::light ? "prefer-dark" : "prefer-light");

        const DesktopColorScheme desktop(peer());
        QVERIFY(desktop.usesPortal());
        QCOMPARE(desktop.preference(), expected);
    }

    void followsThePortalOnly()
    {
        RunningPortal running(peer(), 2);
        QVERIFY(running.publish());
        QDBusConnection service = running.connection;
        DesktopColorScheme desktop(peer());
        int changes = 0;
        QObject context;
        desktop.watch(&context, [&changes] { ++changes; });

        sendChange(service, group, key, 1);
        QTRY_COMPARE_WITH_TIMEOUT(changes, 1, Patience::ms);
        QCOMPARE(desktop.preference(), std::optional(Appearance::dark));

        // Another peer sending the same signal, and the portal's other settings, change nothing.
        QDBusConnection stranger = peer();
        sendChange(stranger, group, key, 2);
        stranger.interface()->serviceOwner(portalService); // the bus has passed the signal on
        sendChange(service, QStringLiteral("org.gnome.desktop.interface"), key, 2);
        sendChange(service, group, QStringLiteral("accent-color"), 2);
        sendChange(service, group, key, 0);
        QTRY_COMPARE_WITH_TIMEOUT(changes, 2, Patience::ms);
        QCOMPARE(desktop.preference(), std::optional<Appearance>());
    }

    void withoutAPortalFollowsGnomesKey()
    {
        if (!gnomeInterfaceHasKey("color-scheme"))
            QSKIP("GNOME's interface schema with color-scheme is not installed");
        setGnomeKey("prefer-dark");
        DesktopColorScheme desktop(peer());
        QVERIFY(!desktop.usesPortal());
        QCOMPARE(desktop.preference(), std::optional(Appearance::dark));

        int changes = 0;
        QObject context;
        desktop.watch(&context, [&changes] { ++changes; });
        setGnomeKey("prefer-light");
        QTRY_VERIFY_WITH_TIMEOUT(changes >= 1, Patience::ms);
        QCOMPARE(desktop.preference(), std::optional(Appearance::light));
        setGnomeKey("default");
        QTRY_VERIFY_WITH_TIMEOUT(changes >= 2, Patience::ms);
        QCOMPARE(desktop.preference(), std::optional<Appearance>());
    }
};

QTEST_GUILESS_MAIN(tst_DesktopColorScheme)
#include "tst_DesktopColorScheme.moc"
