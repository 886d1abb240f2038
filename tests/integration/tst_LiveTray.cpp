#include "KeyringItems.h"
#include "Patience.h"
#include "LiveKit.h"
#include "LiveScreen.h"
#include "StopProcess.h"
#include "StoreSettings.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

// Quillmere as a user runs it: the real program on a real X server (Xvfb) with a window
// manager and a tray host, inside the private session with the SMB test server. The test
// looks at the screen and clicks as a user would.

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

// How many pixels of the icon are close to a colour of the drawing.
int pixelsNear(const QImage &image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            count += std::abs(qRed(pixel) - qRed(colour)) + std::abs(qGreen(pixel) - qGreen(colour))
                         + std::abs(qBlue(pixel) - qBlue(colour))
                     < 60;
        }
    return count;
}

enum class Drive { connected, warning, unknown };

Drive trayDrive()
{
    const std::optional<XWindow> icon = findWindow(isTrayIcon);
    if (!icon)
        return Drive::unknown;
    const QImage image = grab(icon->geometry);
    const int blue = pixelsNear(image, qRgb(0x2F, 0x80, 0xED));
    const int amber = pixelsNear(image, qRgb(0xF2, 0xA5, 0x31));
    if (amber > 10 && amber > blue)
        return Drive::warning;
    if (blue > 10)
        return Drive::connected;
    return Drive::unknown;
}

// Clicks the tray icon until the popover shows: a click that lands while the popover is
// still letting go of the pointer after closing goes to it, not to the icon. Each click
// waits longer than the one before, as a busy machine may take seconds to show it.
bool openPopover(const QRect &icon)
{
    QDeadlineTimer limit(60000);
    for (int wait = 1500; !limit.hasExpired(); wait *= 2) {
        click(icon);
        if (QTest::qWaitFor([] { return findWindow(isPopover).has_value(); }, int(std::min<qint64>(wait, limit.remainingTime()))))
            return true;
    }
    return findWindow(isPopover).has_value();
}

} // namespace

class TestLiveTray : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void freshHomeMapsTheManagerWindow();
    void savedLineStaysInTheTray();
    void withoutATrayHostTheWindowShows();
    void buildTreeProgramNotifies();

private:
    // Quillmere with its own HOME and XDG folders in `home`.
    QProcess *launch(const QString &home);
    bool quit(QProcess *app);
    void prepareHome(const QString &home, const ShareSpec &spec);
    // The line's password in the session's keyring, as the editor would put it.
    void keepPassword(const ShareSpec &spec);

    LiveDesktop m_desktop;
    QProcess m_windowManager;
    QProcess m_trayHost;
    QList<QProcess *> m_apps;
};

void TestLiveTray::initTestCase()
{
    if (!Live::haveServers())
        QSKIP("needs tests/integration/live-run with the SMB server");
    QVERIFY2(m_desktop.start(), qPrintable(m_desktop.error()));
    QVERIFY(startWindowManager(m_windowManager));
    m_trayHost.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                                QStringLiteral("right"), QStringLiteral("--widthtype"),
                                                QStringLiteral("request"), QStringLiteral("--height"),
                                                QStringLiteral("24"), QStringLiteral("--SetDockType"),
                                                QStringLiteral("true")});
    QVERIFY(m_trayHost.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!output(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--class"),
                                                                 QStringLiteral("trayer")})
                                  .isEmpty(),
                             launchMs);
}

void TestLiveTray::cleanupTestCase()
{
    stopProcess(m_trayHost);
    stopProcess(m_windowManager);
}

void TestLiveTray::cleanup()
{
    for (QProcess *app : std::as_const(m_apps)) {
        if (app->state() != QProcess::NotRunning) {
            app->kill();
            app->waitForFinished(5000);
        }
        delete app;
    }
    m_apps.clear();
    Live::serverCommand(QStringLiteral("start"), QStringLiteral("smb"));
    Live::unmountEverything();
}

QProcess *TestLiveTray::launch(const QString &home)
{
    auto *app = new QProcess;
    QProcessEnvironment environment = userEnvironment(home);
    app->setProcessEnvironment(environment);
    app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app->start(QStringLiteral(QUILLMERE_EXECUTABLE), {});
    m_apps.append(app);
    return app;
}

bool TestLiveTray::quit(QProcess *app)
{
    // The tray's own menu, as on a host that never sends a click: "Quit Quillmere" is last.
    const std::optional<XWindow> icon = findWindow(isTrayIcon);
    if (!icon || !click(icon->geometry, 3))
        return false;
    QTest::qWait(500);
    xdotool({QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("Return")});
    return app->waitForFinished(Patience::ms) && app->exitStatus() == QProcess::NormalExit && app->exitCode() == 0;
}

void TestLiveTray::prepareHome(const QString &home, const ShareSpec &spec)
{
    QVERIFY(Live::writeHome(home, {spec}));
    StoreSettings settings(home + QStringLiteral("/.config/Quillmere/Quillmere.conf"));
    settings.setProbeInterval(5);
    settings.setFailuresToMarkDown(2);
    settings.setConnectedShares({spec.id.toString(QUuid::WithoutBraces).toUpper()});
}

void TestLiveTray::freshHomeMapsTheManagerWindow()
{
    QTemporaryDir home;
    QProcess *app = launch(home.path());
    QTRY_VERIFY_WITH_TIMEOUT(findWindow(isTrayIcon).has_value(), launchMs);
    QTRY_VERIFY_WITH_TIMEOUT(findWindow(isManagerWindow).has_value(), launchMs);

    // Closing the window leaves Quillmere in the tray.
    QVERIFY(closeWindow(isManagerWindow));
    QTest::qWait(1000);
    QCOMPARE(app->state(), QProcess::Running);
    QVERIFY(quit(app));
}

void TestLiveTray::keepPassword(const ShareSpec &spec)
{
    LiveStore keeper;
    keeper->start();
    keeper->upsert(spec, Live::password());
    QTRY_VERIFY_WITH_TIMEOUT(!keyringItems(spec.host).isEmpty(), launchMs);
}

void TestLiveTray::savedLineStaysInTheTray()
{
    const ShareSpec spec = Live::line(Live::env("QUILLMERE_TEST_SMB_URL"), QStringLiteral("Media"), true);
    keepPassword(spec);
    QTemporaryDir home;
    prepareHome(home.path(), spec);

    QElapsedTimer sinceLaunch;
    sinceLaunch.start();
    QProcess *app = launch(home.path());
    QTRY_VERIFY_WITH_TIMEOUT(findWindow(isTrayIcon).has_value(), launchMs);
    // A figure for the record (the polling adds its own few milliseconds), not a limit.
    qInfo("process start to tray icon mapped: %lld ms", qlonglong(sinceLaunch.elapsed()));
    QTRY_COMPARE_WITH_TIMEOUT(trayDrive(), Drive::connected, Live::mountMs);
    QTest::qWait(2000);
    QCOMPARE(app->state(), QProcess::Running);
    QVERIFY(!findWindow(isManagerWindow)); // only the tray icon

    // A click on the icon opens the popover under it; Esc closes it.
    const XWindow icon = *findWindow(isTrayIcon);
    QVERIFY(click(icon.geometry));
    QTRY_VERIFY_WITH_TIMEOUT(findWindow(isPopover).has_value(), launchMs);
    const XWindow popover = *findWindow(isPopover);
    QVERIFY(popover.geometry.top() >= icon.geometry.bottom()); // opens downwards from a top panel
    QVERIFY(QRect(0, 0, 1280, 800).contains(popover.geometry));
    saveShot(grab(popover.geometry), QStringLiteral("popover"));
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    QTRY_VERIFY_WITH_TIMEOUT(!findWindow(isPopover), launchMs);

    // Its window button opens the manager window, and the popover gets out of the way.
    QVERIFY(openPopover(icon.geometry));
    const QRect shown = findWindow(isPopover)->geometry;
    QVERIFY(click(QRect(shown.right() - 14 - 24, shown.top() + 12, 24, 22)));
    QTRY_VERIFY_WITH_TIMEOUT(findWindow(isManagerWindow).has_value(), launchMs);
    QVERIFY(!findWindow(isPopover));
    QVERIFY(closeWindow(isManagerWindow));

    // The server dies: the line's server counts as down and the icon turns to the warning drive.
    QVERIFY(Live::serverCommand(QStringLiteral("kill"), QStringLiteral("smb")));
    QTRY_COMPARE_WITH_TIMEOUT(trayDrive(), Drive::warning, Live::downMs);

    // A second launch brings the window back and leaves, with status 0: it does not stay
    // beside the first.
    QProcess *second = launch(home.path());
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(second->waitForFinished(launchMs), qPrintable(QStringLiteral("still running after %1 ms").arg(clock.elapsed())));
    QCOMPARE(second->exitCode(), 0);
    qInfo("second launch to its exit: %lld ms", qlonglong(clock.elapsed()));
    QTRY_VERIFY_WITH_TIMEOUT(findWindow(isManagerWindow).has_value(), launchMs);

    QVERIFY(quit(app));
}

void TestLiveTray::withoutATrayHostTheWindowShows()
{
    m_trayHost.terminate();
    QVERIFY(m_trayHost.waitForFinished(Patience::ms));
    QTRY_VERIFY_WITH_TIMEOUT(output(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--class"),
                                                                QStringLiteral("trayer")})
                                 .isEmpty(),
                             launchMs);
    const ShareSpec spec = Live::line(Live::env("QUILLMERE_TEST_SMB_URL"), QStringLiteral("Media"), false);
    QTemporaryDir home;
    prepareHome(home.path(), spec);

    QProcess *app = launch(home.path());
    QTRY_VERIFY_WITH_TIMEOUT(findWindow(isManagerWindow).has_value(), launchMs);
    QVERIFY(!findWindow(isTrayIcon));
    // Closing it does not quit; starting Quillmere again brings it back.
    QVERIFY(closeWindow(isManagerWindow));
    QTest::qWait(1000);
    QCOMPARE(app->state(), QProcess::Running);
    QProcess *again = launch(home.path());
    QVERIFY(again->waitForFinished(Patience::ms));
    QCOMPARE(again->exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(findWindow(isManagerWindow).has_value(), launchMs);
}

// The program as `make run` starts it, from the build tree, posts its notices like any other.
void TestLiveTray::buildTreeProgramNotifies()
{
    const ShareSpec spec = Live::line(Live::env("QUILLMERE_TEST_SMB_URL"), QStringLiteral("Media"), true);
    keepPassword(spec);
    QTemporaryDir home;
    prepareHome(home.path(), spec);
    FakeNotifications &notifications = m_desktop.notifications();
    notifications.received.clear();

    QProcess *app = launch(home.path());
    QTRY_VERIFY_WITH_TIMEOUT(findWindow(isTrayIcon).has_value() || findWindow(isManagerWindow).has_value(), launchMs);
    QTRY_COMPARE_WITH_TIMEOUT(Live::gvfsMounts().size(), 1, Live::mountMs);

    QVERIFY(Live::serverCommand(QStringLiteral("kill"), QStringLiteral("smb")));
    QTRY_COMPARE_WITH_TIMEOUT(notifications.count(QStringLiteral("Media disconnected")), 1, Live::downMs);
    QVERIFY(Live::serverCommand(QStringLiteral("restart"), QStringLiteral("smb")));
    QTRY_COMPARE_WITH_TIMEOUT(notifications.count(QStringLiteral("Media is back")), 1, Live::downMs);
    QCOMPARE(notifications.received.size(), 2);
    QCOMPARE(app->state(), QProcess::Running);
}

int main(int argc, char *argv[])
{
    return LiveScreen::exec<TestLiveTray>(Live::haveServers(), "tst_LiveTray", argc, argv);
}

#include "tst_LiveTray.moc"
