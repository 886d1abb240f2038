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

namespace UpdateManifest {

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
bool list(int folder, const QByteArray &prefix, int depth, std::vector<QByteArray> &records)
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
            records.push_back("l " + QByteArray::number(qint64(length)) + ' ' + target + ' ' + path);
        } else if (S_ISDIR(info.st_mode)) {
            const Descriptor child(::openat(folder, name.constData(),
                                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat opened;
            if (child.get() < 0 || ::fstat(child.get(), &opened) != 0 || opened.st_ino != info.st_ino
                || opened.st_dev != info.st_dev)
                return false;
            records.push_back("d " + octal(opened.st_mode) + ' ' + path);
            if (!list(child.get(), path + '/', depth + 1, records))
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
            records.push_back("f " + octal(opened.st_mode) + ' ' + QByteArray::number(qint64(opened.st_size)) + ' '
                              + path);
            // As sha256sum --zero writes it for find's "./" names, unescaped.
            records.push_back(*sum + "  ./" + path);
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<QByteArray> of(const QString &folder)
{
    const Descriptor root(::open(QFile::encodeName(folder).constData(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    std::vector<QByteArray> records;
    if (root.get() < 0 || !list(root.get(), {}, 0, records))
        return std::nullopt;
    // Bytewise, as sort orders them in the C locale.
    std::sort(records.begin(), records.end());
    QByteArray text;
    for (const QByteArray &record : records)
        text += record + '\0';
    return text;
}

bool write(const QString &folder, const QString &path)
{
    const auto records = of(folder);
    if (!records)
        return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(*records) == records->size() && file.commit();
}

} // namespace UpdateManifest
