/*
 * Finds and reads app folders. `main` starts from the running program's path, `containing` climbs
 * from its `usr/bin` to the folder above, `at` insists on the ".AppDir" name, and `readAt`
 * resolves links and parses Info.json. Each step yields nothing when the folder is missing, the
 * file cannot be read, or its JSON is not an object, so callers get a whole bundle or none.
 */
#include "AppBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

AppBundle::AppBundle(QString path, QJsonObject info)
    : m_path(std::move(path))
    , m_info(std::move(info))
{
}

std::optional<AppBundle> AppBundle::at(const QString &path)
{
    // A path that does not exist canonicalizes to empty text, which fails the suffix test.
    if (!QFileInfo(path).canonicalFilePath().endsWith(suffix))
        return std::nullopt;
    return readAt(path);
}

std::optional<AppBundle> AppBundle::readAt(const QString &path)
{
    const QString folder = QFileInfo(path).canonicalFilePath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return std::nullopt;
    QFile file(folder + u'/' + infoFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return AppBundle(folder, document.object());
}

std::optional<AppBundle> AppBundle::containing(const QString &executablePath)
{
    const QString executable = QFileInfo(executablePath).canonicalFilePath();
    if (executable.isEmpty())
        return std::nullopt;
    QDir folder = QFileInfo(executable).absoluteDir();
    // For example, /opt/X.AppDir/usr/bin/prog yields bin, then usr, then /opt/X.AppDir.
    if (folder.dirName() != u"bin" || !folder.cdUp() || folder.dirName() != u"usr" || !folder.cdUp())
        return std::nullopt;
    return at(folder.absolutePath());
}

std::optional<AppBundle> AppBundle::main()
{
    return containing(QCoreApplication::applicationFilePath());
}

std::optional<QString> AppBundle::text(const QString &key) const
{
    // A missing key gives an undefined value, which is not a string.
    const QJsonValue value = m_info.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}
