/*
 * Stages a downloaded archive. stage checks the version name and surveys the archive, so that a
 * refused archive writes nothing. It then creates FOLDER/VERSION, unpacks into it and takes the
 * first top-level entry, by name, ending in the app suffix. Each ZipUnpacker refusal maps to its
 * own sentence, and createArchive provides the unnamed file for one download.
 */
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

// Which rule the archive broke, for the user.
UpdateError refused(ZipUnpacker::Refusal refusal, const QString &folder)
{
    using Refusal = ZipUnpacker::Refusal;
    switch (refusal) {
    case Refusal::unreadable:
        return {UpdateError::notAZipArchive()};
    case Refusal::tooManyEntries:
        // The figures shown are those of a default Limits.
        return {UpdateError::tooManyEntries(ZipUnpacker::Limits{}.maxEntries)};
    case Refusal::tooLarge:
        return {UpdateError::tooLarge(ZipUnpacker::Limits{}.maxBytes)};
    case Refusal::nameNotUtf8:
        return {UpdateError::nameNotUtf8()};
    case Refusal::nameOutside:
        return {UpdateError::nameOutside()};
    case Refusal::notFileFolderOrLink:
        return {UpdateError::notFileFolderOrLink()};
    case Refusal::linkOutside:
        return {UpdateError::linkOutside()};
    case Refusal::linkTargetNotKept:
        return {UpdateError::linkTargetNotKept()};
    case Refusal::inTheWay:
        return {UpdateError::entryInTheWay()};
    case Refusal::notWritten:
        // A writing failure, like any value not listed, is reported with the unpack folder.
        break;
    }
    return {UpdateError::notWritten(folder)};
}

} // namespace

bool isInside(const QString &path, const QString &root)
{
    const QString resolvedRoot = QFileInfo(root).canonicalFilePath();
    const QString resolved = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so a missing root or path is
    // never inside. The added “/” keeps out the root itself and siblings such as “/a/bc” for
    // “/a/b”.
    return !resolvedRoot.isEmpty() && resolved.startsWith(resolvedRoot + u'/');
}

int createArchive(const QString &root)
{
    const QByteArray folder = QFile::encodeName(root);
    const int anonymous = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // O_TMPFILE makes a file with no name in the folder. Only these three errors, which mean the
    // file system or kernel lacks that flag, fall back to a named file; any other failure returns
    // -1.
    if (anonymous >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return anonymous;
    // A file system without unnamed files: a fresh name, made here alone, gone at once.
    QByteArray name = folder + "/update-XXXXXX.zip";
    // The 4 keeps the “.zip” suffix while the six X's are replaced. The name is removed right
    // after creation, leaving only the open descriptor.
    const int named = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (named >= 0)
        ::unlink(name.constData());
    return named;
}

Result stage(int archive, const QString &version, const QString &folder)
{
    // version becomes a path component below, so it is checked before any path is built.
    if (!UpdateFeed::isSafeVersion(version))
        return UpdateError{UpdateError::notUnpacked()};
    // Nothing of a tree too deep for the removal walk is written: it could never be
    // cleared away again. Nor of one with a name no text can hold as it is.
    const QString unpackFolder = folder + u'/' + version;
    // The survey reads the archive without writing, so every refusal up to the depth check leaves
    // the disk untouched.
    const auto surveyed = ZipUnpacker::survey(archive);
    if (const auto *refusal = std::get_if<ZipUnpacker::Refusal>(&surveyed))
        return refused(*refusal, unpackFolder);
    const ZipUnpacker::Survey &survey = std::get<ZipUnpacker::Survey>(surveyed);
    if (!survey.namesAreUtf8)
        return UpdateError{UpdateError::nameNotUtf8()};
    if (survey.depth > maximumEntryDepth)
        return UpdateError{UpdateError::tooDeep(maximumEntryDepth)};

    // mkdir fails if the folder already exists, so one folder is never unpacked into twice, and
    // mode 0700 keeps it to the user while unpacking.
    if (::mkdir(QFile::encodeName(unpackFolder).constData(), 0700) != 0)
        return fileError(QStringLiteral("The folder “%1” couldn’t be created.").arg(unpackFolder));

    const auto unpacked = ZipUnpacker::unpack(archive, unpackFolder);
    if (const auto *refusal = std::get_if<ZipUnpacker::Refusal>(&unpacked))
        return refused(*refusal, unpackFolder);
    const UpdateManifest &written = std::get<UpdateManifest>(unpacked);

    const QFileInfoList entries = QDir(unpackFolder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // Entries are sorted by name and only the first with the app suffix counts. A link, a
    // non-folder or an entry resolving outside folder refuses the update rather than trying the
    // next one.
    for (const QFileInfo &entry : entries) {
        if (!entry.fileName().endsWith(AppBundle::suffix))
            continue;
        if (entry.isSymLink() || !entry.isDir() || !isInside(entry.absoluteFilePath(), folder))
            return UpdateError{UpdateError::notThisApp()};
        // The manifest is cut to the app folder's records, named relative to it.
        return Staged{entry.absoluteFilePath(), written.below(QFile::encodeName(entry.fileName()))};
    }
    return UpdateError{UpdateError::noApp()};
}

} // namespace UpdateStager
