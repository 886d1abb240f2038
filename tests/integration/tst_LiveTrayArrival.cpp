#include "LiveKit.h"
#include "LiveScreen.h"
#include "StopProcess.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// A tray that starts after Quillmere, as a panel may at login: the real program on a real X
// server (Xvfb) with a window manager, inside the private session. The tray host comes as
// an XEmbed tray (trayer) or as a StatusNotifier watcher on the session bus, which this test
// plays.

using namespace LiveScreen;

namespace {

// How long the program may take to show a window: a busy machine takes many times what an
// idle one does.
constexpr int launchMs = 60000;

bool isTrayIcon(const XWindow &window)
{
    return window.geometry.width() <= 48 && window.geometry.height() <= 48;
}

bool isPopover(const XWindow &window)
{
    return window.geometry.width() == 380;
}

// The session's StatusNotifier watcher with a host registered, as a panel brings it. It
// records the items that register.
class FakeWatcher : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return m_items; }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString &service)
    {
        m_items.append(service.startsWith(u'/') ? message().service() + service : service);
    }
    void RegisterStatusNotifierHost(const QString &) {}

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierItemUnregistered(const QString &service);
    void StatusNotifierHostRegistered();

private:
    QStringList m_items;
};

} // namespace

class TestLiveTrayArrival : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void trayThatComesLaterGetsTheIcon();
    void windowInUseStaysWhenTheTrayComes();
    void statusNotifierWatcherThatComesLaterGetsTheIcon();

private:
    QProcess *launch();
    bool startTrayHost();

    QProcess m_windowManager;
    QProcess m_trayHost;
    QTemporaryDir m_home;
    QProcess *m_app = nullptr;
};

void TestLiveTrayArrival::initTestCase()
{
    if (!Live::haveSession())
        QSKIP("needs tests/integration/live-run");
    QVERIFY(startWindowManager(m_windowManager));
    QVERIFY(m_home.isValid());
    // A saved line and the guide seen: with a tray at launch, no window would open. Nothing
    // answers on the line's port, so it stays as it is.
    QVERIFY(Live::writeHome(m_home.path(), {Live::line(QStringLiteral("smb://127.0.0.1:4499/media"),
                                                        QStringLiteral("Media"), false, QStringLiteral("quill"))}));
}

void TestLiveTrayArrival::cleanupTestCase()
{
    stopProcess(m_windowManager);
}

void TestLiveTrayArrival::cleanup()
{
    if (m_app) {
        stopProcess(*m_app);
        delete m_app;
        m_app = nullptr;
    }
    stopProcess(m_trayHost);
    QDBusConnection::sessionBus().unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    QDBusConnection::sessionBus().unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
}

QProcess *TestLiveTrayArrival::launch()
{
    m_app = new QProcess;
    m_app->setProcessEnvironment(userEnvironment(m_home.path()));
    m_app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_app->start(QStringLiteral(QUILLMERE_EXECUTABLE), {});
    return m_app;
}

bool TestLiveTrayArrival::startTrayHost()
{
    m_trayHost.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                                QStringLiteral("right"), QStringLiteral("--widthtype"),
                                                QStringLiteral("request"), QStringLiteral("--height"),
                                                QStringLiteral("24"), QStringLiteral("--SetDockType"),
                                                QStringLiteral("true")});
    return m_trayHost.waitForStarted();
}

// No tray at launch: the window is the application's face. The tray comes: the icon goes
// into it, and the window, opened only for want of a tray and left untouched, goes too.
void TestLiveTrayArrival::trayThatComesLaterGetsTheIcon()
{
    launch();
    QTRY_VERIFY_WITH_TIMEOUT(findWindow(isManagerWindow).has_value(), launchMs);
    QVERIFY(!findWindow(isTrayIcon));

    QVERIFY(startTrayHost());
    QTRY_VERIFY_WITH_TIMEOUT(findWindow(isTrayIcon).has_value(), launchMs);
    QTRY_VERIFY_WITH_TIMEOUT(!findWindow(isManagerWindow), launchMs);
    QCOMPARE(m_app->state(), QProcess::Running);

    // The icon works as one that was there from the start.
    QVERIFY(click(findWindow(isTrayIcon)->geometry));
    QTRY_VERIFY_WITH_TIMEOUT(findWindow(isPopover).has_value(), launchMs);
    saveShot(grab(QRect(0, 0, 1280, 800)), QStringLiteral("tray-arrival"));
}

void TestLiveTrayArrival::windowInUseStaysWhenTheTrayComes()
{
    launch();
    QTRY_VERIFY_WITH_TIMEOUT(findWindow(isManagerWindow).has_value(), launchMs);
    const QRect window = findWindow(isManagerWindow)->geometry;
    // The user clicks in the window (on the page, away from any control).
    QVERIFY(click(QRect(window.right() - 60, window.bottom() - 60, 10, 10)));

    QVERIFY(startTrayHost());
    QTRY_VERIFY_WITH_TIMEOUT(findWindow(isTrayIcon).has_value(), launchMs);
    // What the icon's arrival does to the window it does at once; a moment later it is still there.
    QTest::qWait(1000);
    QVERIFY(findWindow(isManagerWindow).has_value());
}

// A StatusNotifier watcher with its host, on the session bus, after Quillmere started: the
// icon registers with it.
void TestLiveTrayArrival::statusNotifierWatcherThatComesLaterGetsTheIcon()
{
    launch();
    QTRY_VERIFY_WITH_TIMEOUT(findWindow(isManagerWindow).has_value(), launchMs);

    FakeWatcher watcher;
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY(bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                                   | QDBusConnection::ExportAllProperties));
    QVERIFY(bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    QTRY_COMPARE_WITH_TIMEOUT(watcher.items().size(), 1, launchMs);
    QTRY_VERIFY_WITH_TIMEOUT(!findWindow(isManagerWindow), launchMs);
    // The item is Quillmere's, on the bus.
    const QString item = watcher.items().constFirst();
    QVERIFY2(bus.interface()->isServiceRegistered(item.section(u'/', 0, 0)).value(), qPrintable(item));
}

int main(int argc, char *argv[])
{
    return LiveScreen::exec<TestLiveTrayArrival>(Live::haveSession(), "tst_LiveTrayArrival", argc, argv);
}

#include "tst_LiveTrayArrival.moc"
