/*
 * Scans a process table for processes of the current user holding something under a folder,
 * reading only the table's links and map files. under() walks the numeric entries and keeps those
 * whose directory belongs to the real user id. It then checks the working folder, the open
 * descriptors and the memory map, in that order, stopping at the first hit. Paths are compared as
 * encoded bytes after the folder is cleaned.
 */
#include "OpenFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>

namespace {

struct DirCloser
{
    void operator()(DIR *dir) const { closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

bool isUnder(const QByteArray &path, const QByteArray &folder)
{
    // Matches the folder itself or a path below it: /mnt/a holds /mnt/a/x but not /mnt/ab.
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == '/');
}

std::optional<QByteArray> linkAt(int dir, const char *name)
{
    char target[PATH_MAX];
    const ssize_t length = readlinkat(dir, name, target, sizeof target);
    // readlinkat adds no NUL, and a result that fills the buffer may be cut short, so it is
    // rejected.
    if (length <= 0 || length >= ssize_t(sizeof target))
        return std::nullopt;
    return QByteArray(target, length);
}

bool numeric(const char *name)
{
    // Only all-digit names are process ids or descriptor numbers; an empty name is not.
    if (!*name)
        return false;
    for (const char *c = name; *c; ++c) {
        if (!std::isdigit(static_cast<unsigned char>(*c)))
            return false;
    }
    return true;
}

bool fdsUnder(int process, const QByteArray &folder)
{
    const int fds = openat(process, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fds < 0)
        return false;
    const DirPtr list(fdopendir(fds));
    // fdopendir takes over fds on success, so fds is closed by hand only when that fails.
    if (!list) {
        close(fds);
        return false;
    }
    while (const dirent *entry = readdir(list.get())) {
        if (!numeric(entry->d_name))
            continue;
        if (const std::optional<QByteArray> target = linkAt(dirfd(list.get()), entry->d_name);
            target && isUnder(*target, folder))
            return true;
    }
    return false;
}

// A mapped file's path ends its line in the process's map.
bool mapsUnder(int process, const QByteArray &folder)
{
    const int maps = openat(process, "maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return false;
    QFile file;
    if (!file.open(maps, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        close(maps);
        return false;
    }
    const QByteArray needle = folder + '/';
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype at = line.indexOf(needle);
        // The path field follows whitespace, so the match must begin right after a space; folder
        // plus a slash keeps /mnt/ab from matching /mnt/a.
        if (at > 0 && line.at(at - 1) == ' ')
            return true;
    }
    return false;
}

} // namespace

bool OpenFiles::under(const QString &folder, const QString &processTable)
{
    const QByteArray wanted = QFile::encodeName(QDir::cleanPath(folder));
    const DirPtr table(opendir(QFile::encodeName(processTable).constData()));
    // An unreadable table or an empty folder answers false.
    if (!table || wanted.isEmpty())
        return false;
    const uid_t self = getuid();
    while (const dirent *entry = readdir(table.get())) {
        if (!numeric(entry->d_name))
            continue;
        const int process = openat(dirfd(table.get()), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (process < 0)
            continue;
        struct stat owner = {};
        // A process whose table directory belongs to another user is skipped without being read.
        const bool ours = fstat(process, &owner) == 0 && owner.st_uid == self;
        bool holds = false;
        if (ours) {
            const std::optional<QByteArray> cwd = linkAt(process, "cwd");
            holds = (cwd && isUnder(*cwd, wanted)) || fdsUnder(process, wanted) || mapsUnder(process, wanted);
        }
        close(process);
        if (holds)
            return true;
    }
    return false;
}
