#include "UpdaterEnvironment.h"

#include "Updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

bool UpdaterEnvironment::developerModeRequested()
{
    for (const char *name : {"QUILLMERE_FLOWTEST", "QUILLMERE_DEMO_DIR", "QUILLMERE_SNAPSHOT_DIR"}) {
        if (qEnvironmentVariableIsSet(name))
            return true;
    }
    return false;
}

UpdaterEnvironment UpdaterEnvironment::standard()
{
    UpdaterEnvironment environment;
    environment.developerMode = developerModeRequested();
    environment.bundle = AppBundle::main();
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    if (!environment.bundle && !environment.developerMode
        && program.endsWith(QStringLiteral("/usr/bin/") + QFileInfo(program).fileName())) {
        // Started from the copy an interrupted install kept beside the application folder.
        if (const auto restored = Updater::restoreAppFolder(QDir::cleanPath(program + QStringLiteral("/../../.."))))
            environment.bundle = AppBundle::at(*restored);
    }
    environment.executableName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    environment.exchangeTool = QCoreApplication::applicationDirPath() + QStringLiteral("/orbell-exchange");
    environment.fallbackName = QCoreApplication::applicationName();
    environment.fallbackVersion = QCoreApplication::applicationVersion();
    environment.cacheRoot = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString name = QCoreApplication::applicationName();
    environment.settingsFile = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u'/' + name + u'/' + name + QStringLiteral(".conf");
    environment.system = UpdateLogic::SystemVersion::running();
    environment.processId = QCoreApplication::applicationPid();
    environment.quit = [] { QCoreApplication::quit(); };
    return environment;
}
