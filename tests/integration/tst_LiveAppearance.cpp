#include "LiveKit.h"
#include "Patience.h"
#include "LiveScreen.h"
#include "StopProcess.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// Quillmere in the desktop's light or dark appearance: the real program on a real X server
// (Xvfb) with a window manager, inside the private session. The desktop states its
// preference through GNOME's key (here in the key-file settings backend, changed with
// gsettings as a settings panel would) or through the settings portal, which this test
// plays on the session bus. Every window is looked at on the screen.

using namespace LiveScreen;

namespace {

// How long the program may take to show a window: a busy machine takes many times what an
// idle one does.
constexpr int launchMs = 60000;
constexpr int switchMs = 60000;

enum class Ground { light, dark };

const QString portalGroup = QStringLiteral("org.freedesktop.appearance");
const QString portalKey = QStringLiteral("color-scheme");

bool isSettingsWindow(const XWindow &window)
{
    return window.name == QLatin1String("Settings");
}

using Grabber = std::function<QImage()>;

Grabber windowOf(const WindowMatch &which)
{
    return [which] { return grabWindow(which); };
}

// The editor and the guide are sheets inside the manager window.
const Grabber editor = [] { return grabSheet(QSize(740, 520)); };
const Grabber guide = [] { return grabSheet(QSize(580, 480)); };

// The share of the window drawn on the other appearance's ground: light pixels in a dark
// window, dark ones in a light window. Text and marks are thin; a ground is an area.
double otherGround(const QImage &image, Ground ground)
{
    if (image.isNull())
        return 1.0;
    qint64 other = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int lightness = QColor(image.pixel(x, y)).lightness();
            other += ground == Ground::dark ? lightness >= 200 : lightness <= 60;
        }
    return double(other) / (qint64(image.width()) * image.height());
}

// The settings portal of the desktop, answering only the appearance's colour scheme.
class FakePortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    uint scheme = 0;

    void change(uint value)
    {
        scheme = value;
        Q_EMIT SettingChanged(portalGroup, portalKey, QDBusVariant(value));
    }

public Q_SLOTS:
    QDBusVariant ReadOne(const QString &group, const QString &key)
    {
        if (group != portalGroup || key != portalKey)
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("not found"));
        return QDBusVariant(scheme);
    }

Q_SIGNALS:
    void SettingChanged(const QString &group, const QString &key, const QDBusVariant &value);
};

} // namespace

class TestLiveAppearance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void followsGnomesKey();
    void followsThePortal();

private:
    QProcessEnvironment environment() const;
    bool setGnomeKey(const QString &value);
    QProcess *launch();
    // Every page, the Settings window on each tab, the editor and the guide, on `ground`.
    void tour(Ground ground, const QString &label);
    // Waits for the window or sheet, then checks it shows no large area of the other ground.
    void look(const Grabber &shown, Ground ground, const QString &shot);
    void look(const WindowMatch &which, Ground ground, const QString &shot) { look(windowOf(which), ground, shot); }
    // Escape closes the open sheet: what stood where it was changes.
    void dismissSheet(const Grabber &sheet);
    // Waits for the open window to turn to `ground`.
    bool turns(const WindowMatch &which, Ground ground, const QString &shot);

    QProcess m_windowManager;
    QTemporaryDir m_home;
    QProcess *m_app = nullptr;
    QImage m_lastLook;
};

void TestLiveAppearance::initTestCase()
{
    if (!Live::haveSession())
        QSKIP("needs tests/integration/live-run");
    QVERIFY(startWindowManager(m_windowManager));
    QVERIFY(m_home.isValid());
    // Lines on the board; nothing answers on their port, so they stay as they are.
    QList<ShareSpec> lines;
    for (const QString &name : {QStringLiteral("Media"), QStringLiteral("Archive"), QStringLiteral("Projects")})
        lines.append(Live::line(QStringLiteral("smb://127.0.0.1:4499/") + name.toLower(), name, false,
                                QStringLiteral("quill")));
    QVERIFY(Live::writeHome(m_home.path(), lines));
}

void TestLiveAppearance::cleanupTestCase()
{
    stopProcess(m_windowManager);
}

void TestLiveAppearance::cleanup()
{
    if (m_app && m_app->state() != QProcess::NotRunning) {
        m_app->kill();
        m_app->waitForFinished(5000);
    }
    delete m_app;
    m_app = nullptr;
}

QProcessEnvironment TestLiveAppearance::environment() const
{
    const QString home = m_home.path();
    QProcessEnvironment environment = userEnvironment(home);
    environment.insert(QStringLiteral("QUILLMERE_REDUCE_MOTION"), QStringLiteral("1"));
    // GNOME's key lives in $XDG_CONFIG_HOME/glib-2.0/settings/keyfile.
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    return environment;
}

bool TestLiveAppearance::setGnomeKey(const QString &value)
{
    QProcess gsettings;
    gsettings.setProcessEnvironment(environment());
    gsettings.start(QStringLiteral("gsettings"), {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.interface"),
                                                  QStringLiteral("color-scheme"), value});
    return gsettings.waitForFinished(Patience::ms) && gsettings.exitCode() == 0;
}

QProcess *TestLiveAppearance::launch()
{
    m_app = new QProcess;
    m_app->setProcessEnvironment(environment());
    m_app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_app->start(QStringLiteral(QUILLMERE_EXECUTABLE), {});
    return m_app;
}

bool TestLiveAppearance::turns(const WindowMatch &which, Ground ground, const QString &shot)
{
    const bool turned = QTest::qWaitFor([&] { return otherGround(grabWindow(which), ground) < 0.08; }, switchMs);
    saveShot(grabWindow(which), shot);
    return turned;
}

void TestLiveAppearance::look(const Grabber &shown, Ground ground, const QString &shot)
{
    QTRY_VERIFY_WITH_TIMEOUT(!shown().isNull(), launchMs);
    // The window has changed to what the step shows, and stays so for a moment.
    QTRY_VERIFY_WITH_TIMEOUT(shown() != m_lastLook, launchMs);
    QImage image = shown();
    QDeadlineTimer deadline(launchMs);
    while (!deadline.hasExpired()) {
        QTest::qWait(300);
        const QImage again = shown();
        if (again == image)
            break;
        image = again;
    }
    m_lastLook = image;
    saveShot(image, shot);
    const double other = otherGround(image, ground);
    QVERIFY2(other < 0.08, qPrintable(QStringLiteral("%1: %2 % on the other appearance's ground")
                                          .arg(shot)
                                          .arg(other * 100, 0, 'f', 1)));
}

void TestLiveAppearance::tour(Ground ground, const QString &label)
{
    for (int page = 1; page <= 4; ++page) {
        QVERIFY(keys(isManagerWindow, QStringLiteral("ctrl+%1").arg(page)));
        look(isManagerWindow, ground, QStringLiteral("page%1-").arg(page) + label);
    }

    QVERIFY(keys(isManagerWindow, QStringLiteral("ctrl+comma")));
    look(isSettingsWindow, ground, QStringLiteral("settings-general-") + label);
    QVERIFY(keys(isSettingsWindow, QStringLiteral("ctrl+Tab")));
    look(isSettingsWindow, ground, QStringLiteral("settings-about-") + label);
    QVERIFY(keys(isSettingsWindow, QStringLiteral("ctrl+Tab")));
    look(isSettingsWindow, ground, QStringLiteral("settings-updates-") + label);
    QVERIFY(closeWindow(isSettingsWindow));

    QVERIFY(keys(isManagerWindow, QStringLiteral("ctrl+n")));
    look(editor, ground, QStringLiteral("editor-") + label);
    dismissSheet(editor);

    // Help › Welcome to Quillmere…, from the keyboard, once the menu is open.
    const qsizetype windowsBefore = quillmereWindows().size();
    QVERIFY(keys(isManagerWindow, QStringLiteral("alt+h")));
    QTRY_VERIFY_WITH_TIMEOUT(quillmereWindows().size() > windowsBefore, launchMs);
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    look(guide, ground, QStringLiteral("guide-") + label);
    dismissSheet(guide);
}

void TestLiveAppearance::dismissSheet(const Grabber &sheet)
{
    const QImage open = sheet();
    QVERIFY(keys(isManagerWindow, QStringLiteral("Escape")));
    QTRY_VERIFY_WITH_TIMEOUT(sheet() != open, launchMs);
    m_lastLook = {};
}

void TestLiveAppearance::followsGnomesKey()
{
    QVERIFY(setGnomeKey(QStringLiteral("prefer-dark")));
    launch();
    QTRY_VERIFY_WITH_TIMEOUT(findWindow(isManagerWindow).has_value(), launchMs);
    tour(Ground::dark, QStringLiteral("gnome-dark"));

    // The desktop turns light while the window and Settings are open: both follow.
    QVERIFY(keys(isManagerWindow, QStringLiteral("ctrl+1")));
    QVERIFY(keys(isManagerWindow, QStringLiteral("ctrl+comma")));
    QTRY_VERIFY_WITH_TIMEOUT(findWindow(isSettingsWindow).has_value(), launchMs);
    QVERIFY(setGnomeKey(QStringLiteral("prefer-light")));
    QVERIFY(turns(isManagerWindow, Ground::light, QStringLiteral("turned-lines-gnome-light")));
    QVERIFY(turns(isSettingsWindow, Ground::light, QStringLiteral("turned-settings-gnome-light")));
    QVERIFY(closeWindow(isSettingsWindow));
    m_lastLook = {};
    tour(Ground::light, QStringLiteral("gnome-light"));

    // And back again.
    QVERIFY(setGnomeKey(QStringLiteral("prefer-dark")));
    QVERIFY(turns(isManagerWindow, Ground::dark, QStringLiteral("turned-lines-gnome-dark")));
}

void TestLiveAppearance::followsThePortal()
{
    // The portal speaks for the desktop, whatever GNOME's key says.
    QVERIFY(setGnomeKey(QStringLiteral("prefer-light")));
    FakePortal portal;
    portal.scheme = 1;
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    const auto unregister = qScopeGuard([&bus] {
        bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    });

    launch();
    QTRY_VERIFY_WITH_TIMEOUT(findWindow(isManagerWindow).has_value(), launchMs);
    QVERIFY(keys(isManagerWindow, QStringLiteral("ctrl+comma")));
    m_lastLook = {};
    look(isSettingsWindow, Ground::dark, QStringLiteral("portal-settings-dark"));
    m_lastLook = {};
    look(isManagerWindow, Ground::dark, QStringLiteral("portal-lines-dark"));

    portal.change(2);
    QVERIFY(turns(isManagerWindow, Ground::light, QStringLiteral("turned-lines-portal-light")));
    QVERIFY(turns(isSettingsWindow, Ground::light, QStringLiteral("turned-settings-portal-light")));

    portal.change(1);
    QVERIFY(turns(isManagerWindow, Ground::dark, QStringLiteral("turned-lines-portal-dark")));
    QVERIFY(turns(isSettingsWindow, Ground::dark, QStringLiteral("turned-settings-portal-dark")));
}

int main(int argc, char *argv[])
{
    return LiveScreen::exec<TestLiveAppearance>(Live::haveSession(), "tst_LiveAppearance", argc, argv);
}

#include "tst_LiveAppearance.moc"
