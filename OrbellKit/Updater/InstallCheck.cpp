#include "InstallCheck.h"

#include "Descriptor.h"
#include "StagingFolder.h"
#include "UpdateLogic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

namespace InstallCheck {

namespace {

// Far beyond any real Info.json.
constexpr qint64 maximumInfoSize = 1024 * 1024;

QString identityOf(const struct stat &info)
{
    return QStringLiteral("%1:%2").arg(quint64(info.st_dev)).arg(quint64(info.st_ino));
}

int openFolder(int at, const QByteArray &path)
{
    return ::openat(at, path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The first `limit` bytes of the regular file `name` of the open folder `folder`, never
// read through a link.
std::optional<QByteArray> readFile(int folder, const char *name, qint64 limit)
{
    const Descriptor fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    QFile file;
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)
        || !file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return std::nullopt;
    return file.read(limit);
}

// The version the app folder open as `folder` holds.
std::optional<QString> versionIn(int folder)
{
    const auto info = readFile(folder, "Info.json", maximumInfoSize);
    const QJsonValue version = info ? QJsonDocument::fromJson(*info).object().value(QStringLiteral("CFBundleShortVersionString"))
                                    : QJsonValue();
    if (!version.isString())
        return std::nullopt;
    return version.toString();
}

// Whether another instance of the app folder `identity` holds a staged copy newer than
// `version`, verified and waiting for its quit.
bool newerWaits(const QString &staging, const QString &identity, const QString &version)
{
    const QString root = QFileInfo(staging).path();
    for (const QString &folder : StagingFolder::held(root, QFileInfo(staging).fileName())) {
        const Descriptor opened(openFolder(AT_FDCWD, QFile::encodeName(folder)));
        if (opened.get() < 0 || readFile(opened.get(), QFile::encodeName(StagingFolder::appFolderRecord).constData(), 64)
                != identity.toUtf8())
            continue;
        // Its version folder: the one folder in it.
        for (const QString &entry : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
            if (UpdateLogic::isNewer(entry, version))
                return true;
        }
    }
    return false;
}

} // namespace

QString folderIdentity(const QString &path)
{
    const Descriptor folder(openFolder(AT_FDCWD, QFile::encodeName(path)));
    struct stat info;
    if (folder.get() < 0 || ::fstat(folder.get(), &info) != 0)
        return {};
    return identityOf(info);
}

bool mayReplace(const QString &appFolder, const QString &identity, const QString &version, const QString &newCopy,
                const QString &staging)
{
    // What stands at the path now, opened once: a link or anything put there since is not
    // the folder the instance ran from.
    const Descriptor app(openFolder(AT_FDCWD, QFile::encodeName(appFolder)));
    const Descriptor copy(openFolder(AT_FDCWD, QFile::encodeName(newCopy)));
    struct stat info;
    if (app.get() < 0 || copy.get() < 0 || ::fstat(app.get(), &info) != 0 || identityOf(info) != identity)
        return false;
    const auto installed = versionIn(app.get());
    const auto offered = versionIn(copy.get());
    return installed == version && offered && UpdateLogic::isNewer(*offered, *installed)
        && !newerWaits(staging, identity, *offered);
}

} // namespace InstallCheck
