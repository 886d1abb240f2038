#include "GraphicalSession.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <wayland-client-core.h>

#include <cstdio>
#include <cstdlib>

namespace GraphicalSession {

namespace {

// Qt's X11 switch for sending images through the socket instead of shared memory.
constexpr char sharedImagesSwitch[] = "QT_XCB_NO_MITSHM";

QString variable(const char *name)
{
    return qEnvironmentVariable(name).trimmed();
}

// The Wayland socket's path, empty where the session names none that exists.
QString waylandSocket()
{
    QString socket = variable("WAYLAND_DISPLAY");
    if (socket.isEmpty())
        socket = QStringLiteral("wayland-0");
    if (QDir::isRelativePath(socket)) {
        const QString runtime = variable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return QString();
        socket = runtime + QLatin1Char('/') + socket;
    }
    return QFileInfo::exists(socket) ? socket : QString();
}

// A socket left behind by a compositor that has gone, or one nothing Wayland listens on:
// Qt would end the process on it without a word of its own.
bool compositorAnswers(const QString &socket)
{
    wl_display *display = wl_display_connect(QFile::encodeName(socket).constData());
    if (!display)
        return false;
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_display_disconnect(display);
    return answered;
}

// Qt's messages while the application object is made, passed on once it stands.
struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};

QtMessageHandler previousHandler = nullptr;
QList<HeldMessage> *heldMessages = nullptr;

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        // Qt's own lines name plugins and paths; the user needs to know what to do.
        std::fputs(unusableMessage(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    heldMessages->append({type, QByteArray(context.category), text});
}

} // namespace

bool available()
{
    if (!variable("DISPLAY").isEmpty() || !variable("QT_QPA_PLATFORM").isEmpty())
        return true;
    const QString socket = waylandSocket();
    return !socket.isEmpty() && compositorAnswers(socket);
}

const char *missingMessage()
{
    return "Quillmere needs a graphical session: start it from your desktop, where an X11 or Wayland display is available.\n";
}

const char *unusableMessage()
{
    return "Quillmere could not open a window on this display: check that the display is running and that "
           "Qt's Wayland and X11 support (qt6-wayland, qt6-qpa-plugins) is installed.\n";
}

PlatformStart::PlatformStart()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && variable("DISPLAY").isEmpty() && !waylandSocket().isEmpty()) {
        m_chosen = QByteArrayLiteral("wayland");
        qputenv("QT_QPA_PLATFORM", m_chosen);
    }
    heldMessages = new QList<HeldMessage>;
    previousHandler = qInstallMessageHandler(holdMessage);
    m_held = true;
}

PlatformStart::~PlatformStart()
{
    release();
}

void PlatformStart::release()
{
    if (!m_held)
        return;
    m_held = false;
    // Programs started from Quillmere choose their own platform.
    if (!m_chosen.isEmpty())
        qunsetenv("QT_QPA_PLATFORM");
    qInstallMessageHandler(previousHandler);
    const QList<HeldMessage> held = std::move(*heldMessages);
    delete heldMessages;
    heldMessages = nullptr;
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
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
