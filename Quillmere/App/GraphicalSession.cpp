#include "GraphicalSession.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace GraphicalSession {

namespace {

// Qt's X11 switch for sending images through the socket instead of shared memory.
constexpr char sharedImagesSwitch[] = "QT_XCB_NO_MITSHM";

QString variable(const char *name)
{
    return qEnvironmentVariable(name).trimmed();
}

bool waylandSocketExists()
{
    QString socket = variable("WAYLAND_DISPLAY");
    if (socket.isEmpty())
        socket = QStringLiteral("wayland-0");
    if (QDir::isRelativePath(socket)) {
        const QString runtime = variable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return false;
        socket = runtime + QLatin1Char('/') + socket;
    }
    return QFileInfo(socket).exists();
}

} // namespace

bool available()
{
    return !variable("DISPLAY").isEmpty() || !variable("QT_QPA_PLATFORM").isEmpty() || waylandSocketExists();
}

const char *missingMessage()
{
    return "Quillmere needs a graphical session: start it from your desktop, where an X11 or Wayland display is available.\n";
}

SocketImages::SocketImages()
    : m_set(!qEnvironmentVariableIsSet(sharedImagesSwitch))
{
    if (m_set)
        qputenv(sharedImagesSwitch, "1");
}

SocketImages::~SocketImages()
{
    release();
}

void SocketImages::release()
{
    if (m_set)
        qunsetenv(sharedImagesSwitch);
    m_set = false;
}

} // namespace GraphicalSession
