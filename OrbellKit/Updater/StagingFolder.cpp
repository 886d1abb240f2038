#include "StagingFolder.h"

#include "Descriptor.h"
#include "OwnedTree.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray prefix = "staged-";
const QByteArray lockSuffix = ".lock";
constexpr int attempts = 8;

// Whether the open file `fd` is still the one named `name` in the open folder `folder`:
// a sweep that took the lock first removed that name.
bool stillNamed(int folder, const QByteArray &name, int fd)
{
    struct stat held;
    struct stat named;
    return ::fstat(fd, &held) == 0 && held.st_nlink > 0
        && ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev
        && named.st_ino == held.st_ino;
}

// Takes the lock `name` of the open folder `folder` when nobody holds it and it is this
// user's own file; its descriptor, or -1.
int takeFreeLock(int folder, const QByteArray &name)
{
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
        || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || !stillNamed(folder, name, fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

StagingFolder::StagingFolder(QString path, QString lockPath, int lock)
    : m_path(std::move(path))
    , m_lockPath(std::move(lockPath))
    , m_lock(lock)
{
}

StagingFolder::~StagingFolder()
{
    if (m_lock >= 0)
        ::close(m_lock);
}

std::unique_ptr<StagingFolder> StagingFolder::make(const QString &root)
{
    std::unique_ptr<StagingFolder> made;
    for (int attempt = 0; attempt < attempts && !made; ++attempt) {
        // Another instance removes the staging folder when it is left empty.
        if (!QDir().mkpath(root))
            break;
        // The lock first, held before the folder exists: a sweep never meets a folder of a
        // live download without its lock.
        QByteArray lockPath = QFile::encodeName(root) + '/' + prefix + "XXXXXX" + lockSuffix;
        const int lock = ::mkostemps(lockPath.data(), int(lockSuffix.size()), O_CLOEXEC);
        if (lock < 0) {
            if (errno == ENOENT)
                continue;
            break;
        }
        const int rootFolder = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const QByteArray lockName = lockPath.mid(lockPath.lastIndexOf('/') + 1);
        const QByteArray folderName = lockName.chopped(lockSuffix.size());
        if (rootFolder < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0 || !stillNamed(rootFolder, lockName, lock)) {
            ::close(lock);
        } else if (::mkdirat(rootFolder, folderName.constData(), 0700) != 0) {
            ::unlinkat(rootFolder, lockName.constData(), 0);
            ::close(lock);
        } else {
            made.reset(new StagingFolder(root + u'/' + QFile::decodeName(folderName), QFile::decodeName(lockPath), lock));
        }
        if (rootFolder >= 0)
            ::close(rootFolder);
    }
    return made;
}

QString StagingFolder::manifestPath() const
{
    return m_path + QStringLiteral("/manifest");
}

bool StagingFolder::remove()
{
    if (m_lock < 0)
        return false;
    const bool removed = OwnedTree::remove(m_path);
    if (removed) {
        const QByteArray lockPath = QFile::encodeName(m_lockPath);
        struct stat held;
        struct stat named;
        if (::fstat(m_lock, &held) == 0 && ::lstat(lockPath.constData(), &named) == 0 && held.st_ino == named.st_ino
            && held.st_dev == named.st_dev)
            ::unlink(lockPath.constData());
    }
    ::close(m_lock);
    m_lock = -1;
    return removed;
}

void StagingFolder::sweep(const QString &root, bool alone, const QString &keep)
{
    const int rootFolder = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (rootFolder < 0)
        return;
    const QStringList names = QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QList<QByteArray> rest;
    for (const QString &entry : names) {
        const QByteArray name = QFile::encodeName(entry);
        if (!name.startsWith(prefix) || !name.endsWith(lockSuffix)) {
            rest.append(name);
            continue;
        }
        const int lock = takeFreeLock(rootFolder, name);
        if (lock < 0)
            continue;
        // Held: no download or install uses this folder, and none can take it up again.
        if (OwnedTree::removeAt(rootFolder, name.chopped(lockSuffix.size())))
            ::unlinkat(rootFolder, name.constData(), 0);
        ::close(lock);
    }
    const QByteArray kept = QFile::encodeName(keep);
    for (const QByteArray &name : std::as_const(rest)) {
        struct stat lock;
        // A download's folder whose lock is still there was left above for its owner.
        const bool guarded = name.startsWith(prefix)
            && ::fstatat(rootFolder, (name + lockSuffix).constData(), &lock, AT_SYMLINK_NOFOLLOW) == 0;
        if (alone && !guarded && name != kept)
            OwnedTree::removeAt(rootFolder, name);
    }
    ::close(rootFolder);
}

QStringList StagingFolder::held(const QString &root, const QString &except)
{
    const Descriptor rootFolder(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const auto names = rootFolder.get() < 0 ? std::nullopt : OwnedTree::namesIn(rootFolder.get());
    QStringList folders;
    for (const QByteArray &name : names.value_or(std::vector<QByteArray>())) {
        const QByteArray folder = name.chopped(std::min(name.size(), lockSuffix.size()));
        if (!name.startsWith(prefix) || !name.endsWith(lockSuffix) || QFile::decodeName(folder) == except)
            continue;
        const Descriptor lock(::openat(rootFolder.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info;
        if (lock.get() < 0 || ::fstat(lock.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        // Shared, so that a sweep meanwhile only skips it.
        if (::flock(lock.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            folders.append(root + u'/' + QFile::decodeName(folder));
    }
    return folders;
}
