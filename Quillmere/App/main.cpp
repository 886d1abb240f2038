#include "AppDelegate.h"
#include "ApplicationAppearance.h"
#include "AppIdentity.h"
#include "DesktopColorScheme.h"
#include "DeveloperModes.h"
#include "GraphicalSession.h"
#include "QuillmereApp.h"
#include "ShareStore.h"
#include "SingleInstance.h"
#include "TrayIcons.h"

#include <QApplication>
#include <QDBusConnection>

#include <cstdio>

namespace {

bool developerMode()
{
    return DeveloperModes::isOn(DeveloperModes::flowTest) || DeveloperModes::isOn(DeveloperModes::demo)
        || DeveloperModes::isOn(DeveloperModes::snapshot);
}

} // namespace

int main(int argc, char *argv[])
{
    // A developer mode writes nothing outside its folder. The desktop's settings are read
    // from memory: the settings backend would otherwise keep a file under the user's runtime
    // or cache folder as soon as anything, the colour scheme first, is read.
    if (developerMode())
        qputenv("GSETTINGS_BACKEND", "memory");
    if (!GraphicalSession::available()) {
        std::fputs(GraphicalSession::missingMessage(), stderr);
        return 1;
    }
    GraphicalSession::SocketImages socketImages;
    GraphicalSession::PlatformStart platformStart;
    QApplication app(argc, argv);
    platformStart.release();
    socketImages.release();
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLMERE_VERSION));
    QApplication::setDesktopFileName(AppIdentity::id());
    QApplication::setWindowIcon(TrayIcons::application());
    // Closing a window never quits: Quillmere lives in the tray, and the developer modes
    // close their windows as they go.
    QApplication::setQuitOnLastWindowClosed(false);

    // One Quillmere per session; the developer modes run beside it.
    SingleInstance instance(AppIdentity::id(), QDBusConnection::sessionBus());
    if (!developerMode()) {
        switch (instance.claim()) {
        case SingleInstance::Role::secondary:
            return 0;
        case SingleInstance::Role::unanswered:
            std::fputs("Quillmere is already running but did not answer. Quit it and try again.\n", stderr);
            return 1;
        case SingleInstance::Role::primary:
        case SingleInstance::Role::alone:
            break;
        }
    }

    ApplicationAppearance::follow(std::make_shared<DesktopColorScheme>());
    QuillmereApp shell(ShareStore::shared());
    AppDelegate delegate(shell, ShareStore::shared());
    QObject::connect(&instance, &SingleInstance::showRequested, &delegate, &AppDelegate::reopen);
    delegate.applicationDidFinishLaunching();
    return QApplication::exec();
}
