#include "UpdateStager.h"

#include "AppBundle.h"
#include "UpdateFeed.h"
#include "ZipUnpacker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace UpdateStager {

namespace {

UpdateError fileError(const QString &description)
{
    return {UpdateError::downloadFailedPrefix() + description};
}

// Removes everything in `root` but the archive; links are removed, never followed.
void clearAllBut(const QString &root, const QString &archivePath)
{
    const QString archive = QFileInfo(archivePath).absoluteFilePath();
    const QFileInfoList entries = QDir(root).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.absoluteFilePath() == archive)
            continue;
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

} // namespace

bool isInside(const QString &path, const QString &root)
{
    const QString resolvedRoot = QFileInfo(root).canonicalFilePath();
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return !resolvedRoot.isEmpty() && resolved.startsWith(resolvedRoot + u'/');
}

Result stage(const QString &archivePath, const QString &version, const QString &root)
{
    if (!UpdateFeed::isSafeVersion(version)) {
        QFile::remove(archivePath);
        return UpdateError{UpdateError::notUnpacked()};
    }

    clearAllBut(root, archivePath);
    const QString unpackFolder = root + u'/' + version;
    if (!QDir().mkpath(unpackFolder)) {
        QFile::remove(archivePath);
        return fileError(QStringLiteral("The folder “%1” couldn’t be created.").arg(unpackFolder));
    }

    const bool unpacked = ZipUnpacker::unpack(archivePath, unpackFolder);
    QFile::remove(archivePath);
    if (!unpacked)
        return UpdateError{UpdateError::notUnpacked()};

    const QFileInfoList entries = QDir(unpackFolder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (!entry.fileName().endsWith(AppBundle::suffix))
            continue;
        if (entry.isSymLink() || !entry.isDir() || !isInside(entry.absoluteFilePath(), root))
            return UpdateError{UpdateError::notThisApp()};
        return entry.absoluteFilePath();
    }
    return UpdateError{UpdateError::noApp()};
}

} // namespace UpdateStager
