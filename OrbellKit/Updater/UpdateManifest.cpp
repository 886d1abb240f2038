#include "UpdateManifest.h"

#include "Descriptor.h"
#include "OwnedTree.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Far deeper than any tree the stager lets through.
constexpr int maximumDepth = 256;

QByteArray octal(mode_t mode)
{
    return QByteArray::number(uint(mode & 07777), 8);
}

std::optional<QByteArray> digest(int fd)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char piece[65536];
    for (;;) {
        const ssize_t read = ::read(fd, piece, sizeof piece);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            return hash.result().toHex();
        hash.addData(QByteArrayView(piece, read));
    }
}

// The records below the open folder `folder`, whose entries are named `prefix` + name.
bool list(int folder, const QByteArray &prefix, int depth, UpdateManifest &manifest)
{
    if (depth > maximumDepth)
        return false;
    const auto names = OwnedTree::namesIn(folder);
    if (!names)
        return false;
    for (const QByteArray &name : *names) {
        const QByteArray path = prefix + name;
        struct stat info;
        if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        if (S_ISLNK(info.st_mode)) {
            QByteArray target(qsizetype(info.st_size) + 1, '\0');
            const ssize_t length = ::readlinkat(folder, name.constData(), target.data(), size_t(target.size()));
            if (length != info.st_size)
                return false;
            target.truncate(length);
            manifest.addLink(path, target);
        } else if (S_ISDIR(info.st_mode)) {
            const Descriptor child(::openat(folder, name.constData(),
                                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat opened;
            if (child.get() < 0 || ::fstat(child.get(), &opened) != 0 || opened.st_ino != info.st_ino
                || opened.st_dev != info.st_dev)
                return false;
            manifest.addFolder(path, opened.st_mode);
            if (!list(child.get(), path + '/', depth + 1, manifest))
                return false;
        } else if (S_ISREG(info.st_mode)) {
            const Descriptor file(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            struct stat opened;
            if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
                return false;
            const auto sum = digest(file.get());
            struct stat after;
            // Written to while it was read: not the tree that was unpacked.
            if (!sum || ::fstat(file.get(), &after) != 0 || after.st_size != opened.st_size)
                return false;
            manifest.addFile(path, opened.st_mode, opened.st_size, *sum);
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

void UpdateManifest::addFolder(const QByteArray &path, mode_t mode)
{
    m_entries[path] = {'d', mode, 0, {}};
}

void UpdateManifest::addFile(const QByteArray &path, mode_t mode, qint64 size, const QByteArray &sha256Hex)
{
    m_entries[path] = {'f', mode, size, sha256Hex};
}

void UpdateManifest::addLink(const QByteArray &path, const QByteArray &target)
{
    m_entries[path] = {'l', 0, target.size(), target};
}

UpdateManifest UpdateManifest::below(const QByteArray &folder) const
{
    const QByteArray prefix = folder + '/';
    UpdateManifest inside;
    for (auto it = m_entries.lower_bound(prefix); it != m_entries.end() && it->first.startsWith(prefix); ++it)
        inside.m_entries.emplace(it->first.mid(prefix.size()), it->second);
    return inside;
}

QByteArray UpdateManifest::text() const
{
    // As find prints them (see the install script's listing), and the digests as
    // sha256sum --zero writes them for find's "./" names, unescaped.
    std::vector<QByteArray> records;
    for (const auto &[path, entry] : m_entries) {
        switch (entry.kind) {
        case 'd':
            records.push_back("d " + octal(entry.mode) + ' ' + path);
            break;
        case 'f':
            records.push_back("f " + octal(entry.mode) + ' ' + QByteArray::number(entry.size) + ' ' + path);
            records.push_back(entry.digestOrTarget + "  ./" + path);
            break;
        default:
            records.push_back("l " + QByteArray::number(entry.size) + ' ' + entry.digestOrTarget + ' ' + path);
        }
    }
    std::sort(records.begin(), records.end());
    QByteArray text;
    for (const QByteArray &record : records)
        text += record + '\0';
    return text;
}

bool UpdateManifest::write(const QString &path) const
{
    const QByteArray records = text();
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(records) == records.size() && file.commit();
}

std::optional<UpdateManifest> UpdateManifest::of(const QString &folder)
{
    const Descriptor root(::open(QFile::encodeName(folder).constData(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    UpdateManifest manifest;
    if (root.get() < 0 || !list(root.get(), {}, 0, manifest))
        return std::nullopt;
    return manifest;
}
