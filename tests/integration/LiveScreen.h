#pragma once

// The real X session of the live window tests: an Xvfb server on a display of its own, and
// what a user sees and does on it (mapped windows, the screen, the pointer and the keys),
// through the X tools a desktop has (xdotool, xwininfo).

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

#include <QTest>

#include <cstdio>
#include <functional>
#include <optional>

namespace LiveScreen {

// Starts Xvfb at `size` on a free display; the display's number, or none.
std::optional<int> startXvfb(const QString &size = QStringLiteral("1280x800x24"));
void stopXvfb();

// Starts openbox on this display and waits until it manages windows.
bool startWindowManager(QProcess &windowManager);

struct XWindow
{
    QString id;
    QString name;
    QRect geometry;
};
using WindowMatch = std::function<bool(const XWindow &)>;

bool isManagerWindow(const XWindow &window);

// A program's standard output (waits up to 10 s).
QString output(const QString &program, const QStringList &arguments);

// Quillmere's mapped windows, the tray icon's included.
QList<XWindow> quillmereWindows();
std::optional<XWindow> findWindow(const WindowMatch &matches);

// What the screen shows in `area`; in the matching window, or nothing when none is mapped.
QImage grab(const QRect &area);
QImage grabWindow(const WindowMatch &which);
// A sheet lies inside the manager window, centred over its dimmed content: what the screen
// shows where a sheet of `size` stands, or nothing while the manager window is not mapped.
QImage grabSheet(const QSize &size);
// Keeps `image` as live-<shot>.png in $QUILLMERE_TEST_SHOTS, when that is set.
void saveShot(const QImage &image, const QString &shot);

// This process's environment for a program run as a user whose home is `home`, on this
// display.
QProcessEnvironment userEnvironment(const QString &home);

bool xdotool(const QStringList &arguments);
bool click(const QRect &on, int button = 1);
// Raises the matching window and types `sequence` into it.
bool keys(const WindowMatch &to, const QString &sequence);
// Closes the matching window as its close button would: through the window manager
// (Alt+F4), which asks the program to close it.
bool closeWindow(const WindowMatch &which);

// Runs the window test `Test` as a QApplication on a display of its own. Outside live-run
// (`live` false) it runs without one, so that its tests can say why they skip.
template<typename Test>
int exec(bool live, const char *name, int argc, char *argv[])
{
    if (!live) {
        QCoreApplication app(argc, argv);
        Test test;
        return QTest::qExec(&test, argc, argv);
    }
    const std::optional<int> display = startXvfb();
    if (!display) {
        std::fprintf(stderr, "%s: Xvfb did not start\n", name);
        return 1;
    }
    qputenv("DISPLAY", ":" + QByteArray::number(*display));
    qputenv("QT_QPA_PLATFORM", "xcb");
    int status = 0;
    {
        QApplication app(argc, argv);
        Test test;
        status = QTest::qExec(&test, argc, argv);
    }
    stopXvfb();
    return status;
}

} // namespace LiveScreen
