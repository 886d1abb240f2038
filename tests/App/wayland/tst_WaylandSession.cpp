// Quillmere on a Wayland desktop end to end: a headless sway, started and stopped by this
// test, with no X server; a StatusNotifier watcher of the test's own on a private session
// bus stands in for the panel. The real program starts natively, its tray item registers,
// and Activate shows the popover as a window of its own, also while the manager window has
// the focus; Escape, a second Activate and turning to another window close it. The sheets
// (the welcome guide, the editor) lie inside the manager window, and a second start with a
// launcher's activation token brings the window forward with the focus in its open sheet.
#include "PrivateBus.h"
#include "Patience.h"
#include "StopProcess.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <optional>

namespace {

constexpr int launchMs = 60000;
constexpr int popoverWidth = 380;
// sway declines to run as root; a test run as root starts it as this user.
constexpr uid_t compositorUser = 65534;

// The panel's side of the tray: items register here, and the host counts as present.
class StatusNotifierWatcher : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    // Bus name and object path of each registered item.
    QList<std::pair<QString, QString>> registered;

    QStringList items() const
    {
        QStringList names;
        for (const auto &[service, path] : registered)
            names.append(service + path);
        return names;
    }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString &item)
    {
        // An item names its bus name, or only its path on the caller's connection.
        if (item.startsWith(QLatin1Char('/')))
            registered.append({message().service(), item});
        else
            registered.append({item, QStringLiteral("/StatusNotifierItem")});
        Q_EMIT StatusNotifierItemRegistered(item);
    }
    void RegisterStatusNotifierHost(const QString &) {}

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString &item);
    void StatusNotifierItemUnregistered(const QString &item);
    void StatusNotifierHostRegistered();
};

// A window as the compositor shows it.
struct View
{
    qint64 id = 0;
    QString title;
    QRect frame;   // on the output, borders included
    QSize content; // the program's own surface
    bool focused = false;
    bool floating = false;
};

void collectViews(const QJsonObject &node, bool floating, QList<View> &views)
{
    if (node.contains(QLatin1String("pid"))) {
        const QJsonObject rect = node.value(QLatin1String("rect")).toObject();
        const QJsonObject window = node.value(QLatin1String("window_rect")).toObject();
        views.append({node.value(QLatin1String("id")).toInteger(), node.value(QLatin1String("name")).toString(),
                      QRect(rect.value(QLatin1String("x")).toInt(), rect.value(QLatin1String("y")).toInt(),
                            rect.value(QLatin1String("width")).toInt(), rect.value(QLatin1String("height")).toInt()),
                      QSize(window.value(QLatin1String("width")).toInt(), window.value(QLatin1String("height")).toInt()),
                      node.value(QLatin1String("focused")).toBool(), floating});
    }
    for (const QJsonValue child : node.value(QLatin1String("nodes")).toArray())
        collectViews(child.toObject(), floating, views);
    for (const QJsonValue child : node.value(QLatin1String("floating_nodes")).toArray())
        collectViews(child.toObject(), true, views);
}

// The compositor's windows, for a failure message.
QString describe(const QList<View> &views)
{
    QStringList lines;
    for (const View &view : views)
        lines.append(QStringLiteral("%1 \"%2\" %3,%4 %5x%6 content %7x%8%9%10")
                         .arg(view.id)
                         .arg(view.title)
                         .arg(view.frame.x())
                         .arg(view.frame.y())
                         .arg(view.frame.width())
                         .arg(view.frame.height())
                         .arg(view.content.width())
                         .arg(view.content.height())
                         .arg(view.floating ? QStringLiteral(" floating") : QString())
                         .arg(view.focused ? QStringLiteral(" focused") : QString()));
    return QStringLiteral("windows:\n") + lines.join(QLatin1Char('\n'));
}

// Waits on the clock, not on a count of polls: each look at the compositor's windows runs
// a program.
bool waitFor(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, launchMs);
}

bool isPopover(const View &view)
{
    return view.content.width() == popoverWidth;
}

} // namespace

class tst_WaylandSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void popoverIsAWindowOfItsOwn();
    void sheetsLieInsideTheManager();

private:
    QProcessEnvironment toolEnvironment() const;
    QString tool(const QString &program, const QStringList &arguments);
    QList<View> views();
    std::optional<View> findView(const std::function<bool(const View &)> &matches);
    // Calls Activate on the tray item at a point of the screen, as a panel does on a click.
    bool activate(const QPoint &at);
    // Activates until the popover shows with the focus: wtype's keyboard joining the seat
    // can take the focus from the popover before its Escape arrives, and the popover then
    // lets an activation just after pass, as it does a click on the icon that closed it.
    bool openPopover(const QPoint &at);
    void saveShot(const QString &name);
    // How bright the screen is just inside the bottom left corner of `view`, far from any
    // sheet: its content is dimmed while a sheet is open.
    int cornerGray(const View &view);
    // Types `keys` (wtype's arguments) once; false when wtype says it could not.
    bool type(const QStringList &keys);
    // Types `keys` until the corner of `view` passes `seen`: a key can still be lost on a
    // busy machine.
    bool typeUntil(const QStringList &keys, const View &view, const std::function<bool(int)> &seen, int &gray);

    PrivateBus m_bus;
    QTemporaryDir m_home;
    QTemporaryDir m_seat; // the compositor's runtime folder: its sockets and configuration
    QProcess m_compositor;
    QProcess m_app;
    QProcessEnvironment m_appEnvironment;
    QString m_wayland;
    QString m_ipc;
    StatusNotifierWatcher m_watcher;
    std::optional<QDBusConnection> m_panel;
};

void tst_WaylandSession::initTestCase()
{
    for (const char *program : {"sway", "swaymsg", "wtype", "grim", "setpriv"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 is missing: run scripts/install-deps test").arg(QLatin1String(program))));
    }
    QVERIFY2(m_bus.start(), qPrintable(m_bus.error()));
    QVERIFY(m_home.isValid() && m_seat.isValid());

    // The compositor's folder belongs to the user it runs as; as root, that is another
    // user, who must reach it through the temporary folder.
    const bool root = ::geteuid() == 0;
    const QString config = m_seat.filePath(QStringLiteral("config"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("xwayland disable\n"
               "output HEADLESS-1 mode 1280x800\n"
               "focus_follows_mouse no\n"
               // A launcher's token brings the window forward, as on KWin.
               "focus_on_window_activation focus\n");
    file.close();
    if (root) {
        QVERIFY(::chown(QFile::encodeName(m_seat.path()).constData(), compositorUser, compositorUser) == 0);
        QVERIFY(::chown(QFile::encodeName(config).constData(), compositorUser, compositorUser) == 0);
    }

    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("HOME"), m_seat.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_seat.path());
    env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    m_compositor.setProcessEnvironment(env);
    m_compositor.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList arguments{QStringLiteral("sway"), QStringLiteral("-c"), config};
    if (root) {
        arguments = QStringList{QStringLiteral("--reuid=%1").arg(compositorUser),
                                QStringLiteral("--regid=%1").arg(compositorUser), QStringLiteral("--clear-groups")}
            + arguments;
        m_compositor.start(QStringLiteral("setpriv"), arguments);
    } else {
        m_compositor.start(arguments.takeFirst(), arguments);
    }
    QVERIFY(m_compositor.waitForStarted(Patience::ms));
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QDir seat(m_seat.path());
            const QStringList sockets = seat.entryList({QStringLiteral("wayland-*")}, QDir::System);
            const QStringList ipc = seat.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
            for (const QString &socket : sockets) {
                if (!socket.endsWith(QLatin1String(".lock")))
                    m_wayland = seat.filePath(socket);
            }
            if (!ipc.isEmpty())
                m_ipc = seat.filePath(ipc.first());
            return (!m_wayland.isEmpty() && !m_ipc.isEmpty()) || m_compositor.state() != QProcess::Running;
        },
        launchMs));
    QVERIFY2(m_compositor.state() == QProcess::Running, "sway ended");
    QVERIFY(waitFor([&] {
        return tool(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_outputs")})
            .contains(QLatin1String("HEADLESS-1"));
    }));

    m_panel = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("panel"));
    QVERIFY(m_panel->isConnected());
    QVERIFY(m_panel->registerObject(QStringLiteral("/StatusNotifierWatcher"), &m_watcher,
                                    QDBusConnection::ExportAllContents));
    QVERIFY(m_panel->registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
}

void tst_WaylandSession::cleanupTestCase()
{
    stopProcess(m_app);
    stopProcess(m_compositor);
}

QProcessEnvironment tst_WaylandSession::toolEnvironment() const
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_wayland);
    env.insert(QStringLiteral("SWAYSOCK"), m_ipc);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_seat.path());
    return env;
}

QString tst_WaylandSession::tool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessEnvironment(toolEnvironment());
    process.start(program, arguments);
    if (!process.waitForFinished(Patience::ms))
        process.kill();
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QList<View> tst_WaylandSession::views()
{
    QList<View> found;
    const QJsonDocument tree = QJsonDocument::fromJson(
        tool(QStringLiteral("swaymsg"), {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")}).toUtf8());
    collectViews(tree.object(), false, found);
    return found;
}

std::optional<View> tst_WaylandSession::findView(const std::function<bool(const View &)> &matches)
{
    for (const View &view : views()) {
        if (matches(view))
            return view;
    }
    return std::nullopt;
}

bool tst_WaylandSession::activate(const QPoint &at)
{
    if (m_watcher.registered.isEmpty())
        return false;
    const auto &[service, path] = m_watcher.registered.constLast();
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.kde.StatusNotifierItem"),
                                                       QStringLiteral("Activate"));
    call << at.x() << at.y();
    QDBusPendingCallWatcher reply(m_panel->asyncCall(call, launchMs));
    if (!QTest::qWaitFor([&] { return reply.isFinished(); }, launchMs))
        return false;
    if (reply.isError())
        qWarning().noquote() << "Activate on" << service << path << ":" << reply.error().name() << reply.error().message();
    return !reply.isError();
}

bool tst_WaylandSession::openPopover(const QPoint &at)
{
    const auto shown = [&] {
        return findView([](const View &view) { return isPopover(view) && view.focused; }).has_value();
    };
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!activate(at))
            return false;
        if (QTest::qWaitFor(shown, attempt < 4 ? 3000 : launchMs))
            return true;
        if (findView(isPopover))
            return false; // shown, but without the focus
    }
    return false;
}

void tst_WaylandSession::saveShot(const QString &name)
{
    const QString folder = qEnvironmentVariable("QUILLMERE_TEST_SHOTS");
    if (folder.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("grim")).isEmpty())
        return;
    tool(QStringLiteral("grim"), {QDir(folder).filePath(QStringLiteral("wayland-%1.png").arg(name))});
}

void tst_WaylandSession::popoverIsAWindowOfItsOwn()
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral(".cache")));
    QDir().mkpath(m_home.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("runtime")));
    // The compositor's socket, and nothing that names a platform or an X display: the
    // program finds Wayland by itself.
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_wayland);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    env.insert(QStringLiteral("QUILLMERE_REDUCE_MOTION"), QStringLiteral("1"));
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (qEnvironmentVariableIsSet(name))
            env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    }
    m_appEnvironment = env;
    m_app.setProcessEnvironment(env);
    m_app.setProcessChannelMode(QProcess::ForwardedChannels);
    m_app.start(QStringLiteral(QUILLMERE_EXECUTABLE), {});
    QVERIFY(m_app.waitForStarted(Patience::ms));

    // A first run: the tray item registers, and the manager window shows with the focus,
    // the welcome guide inside it.
    const auto managerFocused = [](const View &view) { return !isPopover(view) && view.focused; };
    const auto popoverFocused = [](const View &view) { return isPopover(view) && view.focused; };
    QVERIFY(waitFor([&] { return !m_watcher.registered.isEmpty(); }));
    QVERIFY2(waitFor([&] {
                 const QList<View> shown = views();
                 return shown.size() == 1 && managerFocused(shown.first());
             }),
             qPrintable(describe(views())));
    QVERIFY(!findView(isPopover));

    // A click near the top right corner while the manager window has the focus: the
    // popover is a window of its own (a popup would be part of the manager window, not a
    // window of the compositor's), and takes the focus.
    const QPoint corner(1270, 6);
    QVERIFY(activate(corner));
    QVERIFY2(waitFor([&] { return findView(popoverFocused).has_value(); }), qPrintable(describe(views())));
    const View popover = *findView(isPopover);
    qInfo("sway: activated at %d,%d; popover frame %d,%d %dx%d", corner.x(), corner.y(), popover.frame.x(),
          popover.frame.y(), popover.frame.width(), popover.frame.height());
    saveShot(QStringLiteral("sway-popover"));

    // Escape closes it, and the manager window has the focus again.
    QVERIFY(type({QStringLiteral("-k"), QStringLiteral("Escape")}));
    QVERIFY2(waitFor([&] { return !findView(isPopover); }), qPrintable(describe(views())));
    QVERIFY2(waitFor([&] { return findView(managerFocused).has_value(); }), qPrintable(describe(views())));

    // A second activation closes it.
    QVERIFY2(openPopover(corner), qPrintable(describe(views())));
    QVERIFY(activate(corner));
    QVERIFY2(waitFor([&] { return !findView(isPopover); }), qPrintable(describe(views())));

    // So does turning to another window.
    QVERIFY2(openPopover(corner), qPrintable(describe(views())));
    const View other = *findView([](const View &view) { return !isPopover(view); });
    tool(QStringLiteral("swaymsg"), {QStringLiteral("[con_id=%1] focus").arg(other.id)});
    QVERIFY2(waitFor([&] { return !findView(isPopover); }), qPrintable(describe(views())));

    QCOMPARE(m_app.state(), QProcess::Running);
}

int tst_WaylandSession::cornerGray(const View &view)
{
    const QString file = m_home.filePath(QStringLiteral("screen.png"));
    QFile::remove(file);
    tool(QStringLiteral("grim"), {file});
    const QImage screen(file);
    const QPoint corner = view.frame.bottomLeft() + QPoint(12, -12);
    if (screen.isNull() || !screen.rect().contains(corner))
        return -1;
    return qGray(screen.pixel(corner));
}

// wtype's keyboard joins the seat for each run and leaves it as wtype exits: keys sent
// before the program has taken the new keyboard's keymap, or a release still on its way when
// the keyboard goes, are lost. A pause on either side lets both arrive.
bool tst_WaylandSession::type(const QStringList &keys)
{
    const QStringList paced = QStringList{QStringLiteral("-s"), QStringLiteral("400")} + keys
        + QStringList{QStringLiteral("-s"), QStringLiteral("400")};
    return !tool(QStringLiteral("wtype"), paced).contains(QLatin1String("error"));
}

bool tst_WaylandSession::typeUntil(const QStringList &keys, const View &view, const std::function<bool(int)> &seen,
                                   int &gray)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (!type(keys))
            return false;
        if (QTest::qWaitFor(
                [&] {
                    gray = cornerGray(view);
                    return seen(gray);
                },
                attempt < 3 ? 3000 : launchMs))
            return true;
    }
    return false;
}

void tst_WaylandSession::sheetsLieInsideTheManager()
{
    if (m_app.state() != QProcess::Running)
        QSKIP("the program did not start");
    const auto ours = [](const View &view) { return !isPopover(view); };
    std::optional<View> manager = findView(ours);
    QVERIFY2(manager, qPrintable(describe(views())));
    tool(QStringLiteral("swaymsg"), {QStringLiteral("[con_id=%1] focus").arg(manager->id)});
    QVERIFY2(waitFor([&] { return findView([](const View &view) { return !isPopover(view) && view.focused; }).has_value(); }),
             qPrintable(describe(views())));

    // The first run's guide is open inside the window, over its dimmed content, with the
    // focus: Escape closes it.
    const QStringList escape{QStringLiteral("-k"), QStringLiteral("Escape")};
    const int withGuide = cornerGray(*manager);
    int clear = -1;
    QVERIFY2(typeUntil(escape, *manager, [&](int gray) { return gray > withGuide + 20; }, clear),
             qPrintable(QStringLiteral("the corner stays at %1 (%2 with the guide)").arg(clear).arg(withGuide)));
    saveShot(QStringLiteral("sway-manager"));

    // Ctrl+N: the editor opens inside the window, which stays the program's only one.
    int dimmed = -1;
    QVERIFY2(typeUntil({QStringLiteral("-M"), QStringLiteral("ctrl"), QStringLiteral("-k"), QStringLiteral("n"),
                        QStringLiteral("-m"), QStringLiteral("ctrl")},
                       *manager, [&](int gray) { return gray >= 0 && gray < clear - 20; }, dimmed),
             qPrintable(QStringLiteral("the corner stays at %1 (%2 without a sheet)").arg(dimmed).arg(clear)));
    saveShot(QStringLiteral("sway-editor"));
    const QList<View> withEditor = views();
    QVERIFY2(withEditor.size() == 1 && withEditor.first().id == manager->id && withEditor.first().focused,
             qPrintable(describe(withEditor)));
    QCOMPARE(withEditor.first().frame, manager->frame);

    // The focus goes to another window (the popover); then a launcher starts Quillmere again
    // with a token of the compositor's. The manager comes forward, and the focus is in the
    // editor: Escape closes it.
    QVERIFY2(openPopover(QPoint(1270, 6)), qPrintable(describe(views())));
    QProcess token;
    token.setProcessEnvironment(toolEnvironment());
    token.start(QStringLiteral(ACTIVATION_TOKEN_TOOL), {});
    QVERIFY(token.waitForFinished(launchMs));
    const QString activation = QString::fromUtf8(token.readAllStandardOutput()).trimmed();
    QVERIFY2(token.exitCode() == 0 && !activation.isEmpty(), token.readAllStandardError().constData());
    QProcess second;
    QProcessEnvironment env = m_appEnvironment;
    env.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), activation);
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QStringLiteral(QUILLMERE_EXECUTABLE), {});
    QVERIFY(second.waitForFinished(launchMs));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(waitFor([&] {
                 return findView([&](const View &view) { return view.id == manager->id && view.focused; }).has_value();
             }),
             qPrintable(describe(views())));
    QVERIFY2(waitFor([&] { return !findView(isPopover); }), qPrintable(describe(views())));
    QCOMPARE(views().size(), 1);
    saveShot(QStringLiteral("sway-hand-over"));
    int after = -1;
    QVERIFY2(typeUntil(escape, *manager, [&](int gray) { return gray > dimmed + 20; }, after),
             qPrintable(QStringLiteral("Escape after the hand-over left the editor open: the corner stays at %1").arg(after)));
    QCOMPARE(m_app.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(tst_WaylandSession)
#include "tst_WaylandSession.moc"
