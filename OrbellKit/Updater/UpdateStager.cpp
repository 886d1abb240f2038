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
#include <sys/stat.h>
#include <unistd.h>

namespace UpdateStager {

namespace {

UpdateError fileError(const QString &description)
{
    return {UpdateError::downloadFailedPrefix() + description};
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

Result stage(int archive, const QString &version, const QString &folder)
{
    if (!UpdateFeed::isSafeVersion(version))
        return UpdateError{UpdateError::notUnpacked()};
    // Nothing of a tree too deep for the removal walk is written: it could never be
    // cleared away again. Nor of one with a name no text can hold as it is.
    const auto survey = ZipUnpacker::survey(archive);
    if (!survey)
        return UpdateError{UpdateError::notUnpacked()};
    if (!survey->namesAreUtf8)
        return UpdateError{UpdateError::nameNotUtf8()};
    if (survey->depth > maximumEntryDepth)
        return UpdateError{UpdateError::tooDeep(maximumEntryDepth)};

    const QString unpackFolder = folder + u'/' + version;
    if (::mkdir(QFile::encodeName(unpackFolder).constData(), 0700) != 0)
        return fileError(QStringLiteral("The folder “%1” couldn’t be created.").arg(unpackFolder));

    const auto written = ZipUnpacker::unpack(archive, unpackFolder);
    if (!written)
        return UpdateError{UpdateError::notUnpacked()};

    const QFileInfoList entries = QDir(unpackFolder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (!entry.fileName().endsWith(AppBundle::suffix))
            continue;
        if (entry.isSymLink() || !entry.isDir() || !isInside(entry.absoluteFilePath(), folder))
            return UpdateError{UpdateError::notThisApp()};
        return Staged{entry.absoluteFilePath(), written->below(QFile::encodeName(entry.fileName()))};
    }
    return UpdateError{UpdateError::noApp()};
}

} // namespace UpdateStager
