#include "UpdaterEnvironment.h"

#include <QCoreApplication>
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
    environment.bundle = AppBundle::main();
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
    environment.developerMode = developerModeRequested();
    return environment;
}
