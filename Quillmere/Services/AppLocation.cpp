/*
 * Walks up from the executable's folder to the root looking for CMakeCache.txt. Finding one means
 * a build tree; reaching the root without one means installed.
 */
#include "AppLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace AppLocation {

bool isInstalled(const QString &executablePath)
{
    QDir folder = QFileInfo(executablePath).absoluteDir();
    while (true) {
        if (folder.exists(QStringLiteral("CMakeCache.txt")))
            return false;
        if (!folder.cdUp())
            return true;
    }
}

bool isInstalled()
{
    return isInstalled(QCoreApplication::applicationFilePath());
}

} // namespace AppLocation
