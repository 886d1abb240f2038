#include "UpdateStager.h"

#include "AppBundle.h"
#include "OwnedTree.h"
#include "UpdateFeed.h"
#include "ZipUnpacker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace UpdateStager {

namespace {

UpdateError fileError(const QString &description)
{
    return {UpdateError::downloadFailedPrefix() + description};
}

void clearAll(const QString &root)
{
    const QFileInfoList entries = QDir(root).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries)
        OwnedTree::remove(entry.absoluteFilePath());
}

} // namespace

bool isInside(const QString &path, const QString &root)
{
    const QString resolvedRoot = QFileInfo(root).canonicalFilePath();
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return !resolvedRoot.isEmpty() && resolved.startsWith(resolvedRoot + u'/');
}

int createArchive(const QString &root)
{
    const QByteArray folder = QFile::encodeName(root);
    const int anonymous = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (anonymous >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return anonymous;
    // A file system without unnamed files: a fresh name, made here alone, gone at once.
    QByteArray name = folder + "/update-XXXXXX.zip";
    const int named = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (named >= 0)
        ::unlink(name.constData());
    return named;
}

Result stage(int archive, const QString &version, const QString &root)
{
    if (!UpdateFeed::isSafeVersion(version))
        return UpdateError{UpdateError::notUnpacked()};

    clearAll(root);
    const QString unpackFolder = root + u'/' + version;
    if (!QDir().mkpath(unpackFolder))
        return fileError(QStringLiteral("The folder “%1” couldn’t be created.").arg(unpackFolder));

    const bool unpacked = ZipUnpacker::unpack(archive, unpackFolder);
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
