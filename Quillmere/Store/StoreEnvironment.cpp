/*
 * Builds the desktop's StoreEnvironment by filling every service slot of StoreServices with its
 * platform implementation and setting the data folder and settings file paths. The services are
 * held by shared_ptr, so copies of the environment share the same instances rather than creating
 * new ones.
 */
#include "StoreEnvironment.h"

#include "AppIdentity.h"
#include "AutostartLoginItem.h"
#include "CoreServices.h"
#include "DBusNotifier.h"
#include "DesktopNotificationSettings.h"
#include "DialogPasswordPrompt.h"
#include "GioMountTableSource.h"
#include "GioMounter.h"
#include "GioStaleCheck.h"
#include "LinuxSystemEvents.h"
#include "QtDesktop.h"
#include "SecretKeychain.h"
#include "StoreSettings.h"

#include <QCoreApplication>
#include <QStandardPaths>

StoreEnvironment StoreEnvironment::standard()
{
    StoreEnvironment environment;
    environment.services.clock = std::make_shared<SystemClock>();
    environment.services.mounter = std::make_shared<GioMounter>();
    environment.services.keychain = std::make_shared<SecretKeychain>();
    environment.services.notifier = std::make_shared<DBusNotifier>();
    // The login item gets the application id and a command list holding only the path of the
    // running executable.
    environment.services.loginItem = std::make_shared<AutostartLoginItem>(
        AppIdentity::id(), QStringList{QCoreApplication::applicationFilePath()});
    environment.services.mountTable = std::make_shared<GioMountTableSource>();
    environment.services.probe = std::make_shared<TcpServerProbe>();
    environment.services.staleCheck = std::make_shared<GioStaleCheck>();
    environment.services.passwordPrompt = std::make_shared<DialogPasswordPrompt>();
    environment.services.systemEvents = std::make_shared<LinuxSystemEvents>();
    environment.services.desktop = std::make_shared<QtDesktop>();
    environment.services.notificationSettings = std::make_shared<DesktopNotificationSettings>();
    // GenericDataLocation is the shared data root, not a per-application one, so the Quillmere
    // subfolder is added here; writableLocation does not create it.
    environment.dataFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quillmere");
    // Taken from StoreSettings, so the environment and the settings class name the same file.
    environment.settingsFile = StoreSettings::standardFileName();
    return environment;
}
