#include "LiveScreen.h"
#include "Patience.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t xServer = 0;

// A display number no X server on the machine holds. The live tests run in a PID namespace
// of their own, where the servers of other tests are invisible: Xvfb would take their lock
// files for stale ones and steal the lowest display, so it starts high and skips every
// display whose lock or socket exists.
int freeDisplay()
{
    for (int display = 64; display < 512; ++display) {
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(display))
            && !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)))
            return display;
    }
    return 511;
}

} // namespace

namespace LiveScreen {

std::optional<int> startXvfb(const QString &size)
{
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    const std::string display = ":" + std::to_string(freeDisplay());
    const std::string screen = size.toStdString();
    xServer = fork();
    if (xServer == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
               "tcp", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // The server writes its number and then, in a write of its own, a newline; when that
    // second write finds the pipe closed it gives up and exits. On a busy machine this
    // process can read between the two, so it reads up to the newline before closing.
    std::string number;
    char c = 0;
    for (;;) {
        const ssize_t got = read(fds[0], &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty())
        return std::nullopt;
    return std::atoi(number.c_str());
}

void stopXvfb()
{
    if (xServer > 0) {
        kill(xServer, SIGTERM);
        waitpid(xServer, nullptr, 0);
        xServer = 0;
    }
}

bool startWindowManager(QProcess &windowManager)
{
    windowManager.start(QStringLiteral("openbox"), {});
    return windowManager.waitForStarted()
        && QTest::qWaitFor(
               [] {
                   return output(QStringLiteral("xprop"), {QStringLiteral("-root"),
                                                           QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                       .contains(QStringLiteral("window id"));
               },
               10000);
}

bool isManagerWindow(const XWindow &window)
{
    return window.geometry.width() >= 880 && window.geometry.height() >= 520;
}

QString output(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(Patience::ms);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QList<XWindow> quillmereWindows()
{
    QList<XWindow> windows;
    const QStringList ids = output(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                               QStringLiteral("--class"), QStringLiteral("quillmere")})
                                .split(u'\n', Qt::SkipEmptyParts);
    for (const QString &id : ids) {
        const QString info = output(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
        const auto field = [&](const QString &label) {
            const qsizetype at = info.indexOf(label);
            return at < 0 ? -1 : info.mid(at + label.size()).section(u'\n', 0, 0).trimmed().toInt();
        };
        if (!info.contains(QStringLiteral("IsViewable")))
            continue;
        XWindow window;
        window.id = id;
        window.name = info.section(u'"', 1, 1);
        window.geometry = QRect(field(QStringLiteral("Absolute upper-left X:")),
                                field(QStringLiteral("Absolute upper-left Y:")), field(QStringLiteral("Width:")),
                                field(QStringLiteral("Height:")));
        windows.append(window);
    }
    return windows;
}

std::optional<XWindow> findWindow(const WindowMatch &matches)
{
    for (const XWindow &window : quillmereWindows())
        if (matches(window))
            return window;
    return std::nullopt;
}

QImage grab(const QRect &area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

QImage grabWindow(const WindowMatch &which)
{
    const std::optional<XWindow> window = findWindow(which);
    return window ? grab(window->geometry) : QImage();
}

QImage grabSheet(const QSize &size)
{
    const std::optional<XWindow> manager = findWindow(isManagerWindow);
    if (!manager)
        return {};
    QRect area(QPoint(), size);
    area.moveCenter(manager->geometry.center());
    return grab(area);
}

void saveShot(const QImage &image, const QString &shot)
{
    if (const QByteArray shots = qgetenv("QUILLMERE_TEST_SHOTS"); !shots.isEmpty())
        image.save(QString::fromLocal8Bit(shots) + QStringLiteral("/live-") + shot + QStringLiteral(".png"));
}

bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

bool click(const QRect &on, int button)
{
    const QPoint centre = on.center();
    return xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                    QStringLiteral("click"), QString::number(button)});
}

bool keys(const WindowMatch &to, const QString &sequence)
{
    const std::optional<XWindow> window = findWindow(to);
    return window
        && xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window->id, QStringLiteral("key"),
                    QStringLiteral("--clearmodifiers"), sequence});
}

// A window that has only just mapped may not be the window manager's yet, so the key is
// sent again until the window is gone, each time after a longer wait: a busy machine may
// take many seconds to close it.
bool closeWindow(const WindowMatch &which)
{
    QDeadlineTimer limit(60000);
    for (int wait = 1500; !limit.hasExpired(); wait *= 2) {
        if (!findWindow(which))
            return true;
        keys(which, QStringLiteral("alt+F4"));
        if (QTest::qWaitFor([&] { return !findWindow(which); }, int(std::min<qint64>(wait, limit.remainingTime()))))
            return true;
    }
    return !findWindow(which);
}

QProcessEnvironment userEnvironment(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

} // namespace LiveScreen
