/*
 * Reads the developer-mode variables. isOn checks only that a variable is present. folder turns
 * its value into a cleaned absolute path, resolved against the current folder.
 */
#include "DeveloperModes.h"

#include <QDir>
#include <QtGlobal>

namespace DeveloperModes {

bool isOn(const char *variable)
{
    return qEnvironmentVariableIsSet(variable);
}

std::optional<QString> folder(const char *variable)
{
    if (!isOn(variable))
        return std::nullopt;
    const QString value = qEnvironmentVariable(variable);
    if (value.isEmpty())
        return QDir::currentPath();
    return QDir::cleanPath(QDir::current().absoluteFilePath(value));
}

} // namespace DeveloperModes
