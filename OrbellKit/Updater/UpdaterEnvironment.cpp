/*
 * Builds the updater's environment from the running process: developer mode from environment
 * variables, the application folder holding the program, the helper tool's path, names, cache and
 * settings locations, system version, process id and a quit action. `standard` sets developer mode
 * before `placeProgram`, which skips the kept-copy handling in that mode.
 */
#include "UpdaterEnvironment.h"

#include "Updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

bool UpdaterEnvironment::developerModeRequested()
{
    // Any one of these variables being set is enough; their values are not read.
    for (const char *name : {"QUILLMERE_FLOWTEST", "QUILLMERE_DEMO_DIR", "QUILLMERE_SNAPSHOT_DIR"}) {
        if (qEnvironmentVariableIsSet(name))
            return true;
    }
    return false;
}

void UpdaterEnvironment::placeProgram(const QString &programPath)
{
    bundle = AppBundle::containing(programPath);
    const QString program = QFileInfo(programPath).canonicalFilePath();
    // Only outside developer mode, with no application folder found around the program, and with
    // the program sitting in a "usr/bin" folder.
    if (!bundle && !developerMode && program.endsWith(QStringLiteral("/usr/bin/") + QFileInfo(program).fileName())) {
        // Started from the copy an interrupted install kept beside the application folder.
        const QString keptCopy = QDir::cleanPath(program + QStringLiteral("/../../.."));
        if (const auto restored = Updater::restoreAppFolder(keptCopy)) {
            bundle = AppBundle::at(*restored);
        } else if (const auto taken = Updater::appFolderTaken(keptCopy)) {
            // The kept copy still serves as the bundle, and `takenAppFolder` is set only when it
            // reads as one.
            bundle = AppBundle::readAt(keptCopy);
            if (bundle)
                takenAppFolder = *taken;
        }
    }
    // Where the helper is now: a restore has just moved the program's folder.
    exchangeTool = bundle ? bundle->path() + QStringLiteral("/usr/bin/orbell-exchange")
                          : QFileInfo(programPath).absolutePath() + QStringLiteral("/orbell-exchange");
}

UpdaterEnvironment UpdaterEnvironment::standard()
{
    UpdaterEnvironment environment;
    // Must come before `placeProgram`, which reads `developerMode`.
    environment.developerMode = developerModeRequested();
    environment.placeProgram(QCoreApplication::applicationFilePath());
    environment.executableName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    environment.fallbackName = QCoreApplication::applicationName();
    environment.fallbackVersion = QCoreApplication::applicationVersion();
    environment.cacheRoot = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString name = QCoreApplication::applicationName();
    // For an application named "Foo" this gives "<config>/Foo/Foo.conf".
    environment.settingsFile = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u'/' + name + u'/' + name + QStringLiteral(".conf");
    environment.system = UpdateLogic::SystemVersion::running();
    environment.processId = QCoreApplication::applicationPid();
    environment.quit = [] { QCoreApplication::quit(); };
    return environment;
}
