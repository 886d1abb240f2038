#include "OwnedTree.h"

#include "Descriptor.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace OwnedTree {

namespace {

bool removeEntry(int folder, const char *name, int depth);

// Empties the open folder `fd`, which this user owns.
bool emptyFolder(int fd, int depth)
{
    // The names first: removing while reading may skip entries.
    const auto names = namesIn(fd);
    if (!names)
        return false;
    bool all = true;
    for (const QByteArray &name : *names)
        all = removeEntry(fd, name.constData(), depth + 1) && all;
    return all;
}

bool removeEntry(int folder, const char *name, int depth)
{
    if (depth > maximumDepth)
        return false;
    // Opened once, without following a link: the open folder is the one checked and the
    // one emptied, whatever takes its name meanwhile.
    const Descriptor child(::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (child.get() < 0) {
        if (errno == ENOENT)
            return true;
        if (errno != ENOTDIR && errno != ELOOP)
            return false;
        // A file or a link: unlinkat removes the entry itself and never what a link names.
        struct stat info;
        if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT;
        if (S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
            return false;
        return ::unlinkat(folder, name, 0) == 0 || errno == ENOENT;
    }
    struct stat info;
    if (::fstat(child.get(), &info) != 0 || info.st_uid != ::geteuid())
        return false;
    if (!emptyFolder(child.get(), depth))
        return false;
    // Only the folder emptied above: should another have taken its name, that one stays.
    struct stat now;
    if (::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != info.st_dev
        || now.st_ino != info.st_ino)
        return false;
    return ::unlinkat(folder, name, AT_REMOVEDIR) == 0;
}

} // namespace

std::optional<std::vector<QByteArray>> namesIn(int folder)
{
    const int listing = ::dup(folder);
    if (listing < 0)
        return std::nullopt;
    DIR *stream = ::fdopendir(listing);
    if (!stream) {
        ::close(listing);
        return std::nullopt;
    }
    std::vector<QByteArray> names;
    while (const dirent *entry = ::readdir(stream)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(stream);
    return names;
}

bool removeAt(int folder, const QByteArray &name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.contains('/'))
        return false;
    return removeEntry(folder, name.constData(), 0);
}

bool remove(const QString &path)
{
    const QFileInfo info(path);
    const QByteArray name = QFile::encodeName(info.fileName());
    const Descriptor parent(::open(QFile::encodeName(info.absolutePath()).constData(),
                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0)
        return errno == ENOENT;
    return removeAt(parent.get(), name);
}

bool isPrivateGroup(gid_t group, uid_t owner)
{
    std::vector<char> buffer(16384);
    struct group entry;
    struct group *found = nullptr;
    while (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1 << 24))
        buffer.resize(buffer.size() * 2);
    if (!found)
        return false;
    std::vector<char> ownerBuffer(16384);
    struct passwd ownerEntry;
    struct passwd *ownerFound = nullptr;
    while (::getpwuid_r(owner, &ownerEntry, ownerBuffer.data(), ownerBuffer.size(), &ownerFound) == ERANGE
           && ownerBuffer.size() < (1 << 24))
        ownerBuffer.resize(ownerBuffer.size() * 2);
    if (!ownerFound)
        return false;
    // Listed members: none, or the owner alone.
    int members = ownerFound->pw_gid == group ? 1 : 0;
    if (found->gr_mem[0]) {
        if (std::strcmp(found->gr_mem[0], ownerFound->pw_name) != 0 || found->gr_mem[1])
            return false;
        ++members;
    }
    // Primary members: none but the owner, on the whole accounts database.
    std::vector<char> accountBuffer(16384);
    struct passwd account;
    struct passwd *next = nullptr;
    bool alone = true;
    ::setpwent();
    for (;;) {
        const int failed = ::getpwent_r(&account, accountBuffer.data(), accountBuffer.size(), &next);
        if (failed == ERANGE && accountBuffer.size() < (1 << 24)) {
            accountBuffer.resize(accountBuffer.size() * 2);
            continue;
        }
        if (failed != 0 || !next)
            break;
        // Where accounts cannot be listed, the owner's own entry above still counts.
        if (next->pw_gid == group && next->pw_uid != owner)
            alone = false;
    }
    ::endpwent();
    // A group nobody belongs to is no one's own: such groups serve programs.
    return alone && members > 0;
}

Parent parentOf(const QString &path)
{
    const Descriptor parent(::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info;
    if (parent.get() < 0 || ::fstat(parent.get(), &info) != 0)
        return Parent::Missing;
    // Where each user has a group of their own, folders are made writable by that group:
    // nobody else is in it.
    if ((info.st_mode & S_IWOTH) || ((info.st_mode & S_IWGRP) && !isPrivateGroup(info.st_gid, info.st_uid)))
        return Parent::Shared;
    return info.st_uid == ::geteuid() ? Parent::Private : Parent::Foreign;
}

bool isPrivateParent(const QString &path)
{
    return parentOf(path) == Parent::Private;
}

bool isOwnFolder(const QString &path)
{
    const Descriptor folder(::open(QFile::encodeName(path).constData(),
                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat info;
    return folder.get() >= 0 && ::fstat(folder.get(), &info) == 0 && info.st_uid == ::geteuid();
}

} // namespace OwnedTree
