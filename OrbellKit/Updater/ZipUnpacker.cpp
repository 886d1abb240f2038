#include "ZipUnpacker.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Archive = std::unique_ptr<archive, decltype(&archive_read_free)>;

constexpr mode_t permissionBits = 0777;

enum class Kind { missing, folder, other };

Kind kindAt(const QByteArray &path)
{
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
        return Kind::missing;
    return S_ISDIR(info.st_mode) ? Kind::folder : Kind::other;
}

// Creates the folders leading to `relative` below `root`, never following a link.
bool makeParents(const QString &root, const QString &relative)
{
    QStringList parts = relative.split(u'/');
    parts.removeLast();
    QString path = root;
    for (const QString &part : parts) {
        path += u'/' + part;
        const QByteArray native = QFile::encodeName(path);
        switch (kindAt(native)) {
        case Kind::folder:
            break;
        case Kind::other:
            return false;
        case Kind::missing:
            if (::mkdir(native.constData(), 0755) != 0)
                return false;
        }
    }
    return true;
}

bool writeFile(archive *reader, const QByteArray &path, mode_t mode, qint64 &budget)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          (mode & permissionBits) | S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    char buffer[65536];
    bool ok = true;
    while (ok) {
        const la_ssize_t read = archive_read_data(reader, buffer, sizeof buffer);
        if (read == 0)
            break;
        budget -= read;
        ok = read > 0 && budget >= 0 && ::write(fd, buffer, size_t(read)) == read;
    }
    return ::close(fd) == 0 && ok;
}

bool writeEntry(archive *reader, archive_entry *entry, const QString &root, qint64 &budget)
{
    if (archive_entry_hardlink(entry))
        return false;
    const QString name = ZipUnpacker::cleanEntryName(QString::fromUtf8(archive_entry_pathname(entry)));
    if (name.isEmpty() || !makeParents(root, name))
        return false;
    const QByteArray path = QFile::encodeName(root + u'/' + name);
    const mode_t mode = archive_entry_perm(entry);
    switch (archive_entry_filetype(entry)) {
    case AE_IFDIR:
        if (kindAt(path) == Kind::folder)
            return true;
        return ::mkdir(path.constData(), (mode & permissionBits) | S_IRWXU) == 0;
    case AE_IFREG:
        return writeFile(reader, path, mode, budget);
    case AE_IFLNK: {
        const QString target = QString::fromUtf8(archive_entry_symlink(entry));
        return ZipUnpacker::linkStaysInside(name, target)
            && ::symlink(QFile::encodeName(target).constData(), path.constData()) == 0;
    }
    default:
        return false;
    }
}

// Links that resolve, through other links, to a place outside the folder.
bool everyLinkInside(const QString &root)
{
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    QDirIterator it(root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (!info.isSymLink())
            continue;
        const QString resolved = info.canonicalFilePath();
        if (!resolved.isEmpty() && resolved != canonicalRoot
            && !resolved.startsWith(canonicalRoot + u'/'))
            return false;
    }
    return true;
}

// A reader of the zip archive in the open file `archive`, from its start.
Archive openArchive(int archive)
{
    Archive reader(archive_read_new(), &archive_read_free);
    archive_read_support_format_zip(reader.get());
    if (::lseek(archive, 0, SEEK_SET) != 0 || archive_read_open_fd(reader.get(), archive, 65536) != ARCHIVE_OK)
        return Archive(nullptr, &archive_read_free);
    return reader;
}

} // namespace

QString ZipUnpacker::cleanEntryName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(QChar(0)))
        return {};
    QStringList parts;
    for (const QString &part : name.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"..")
            return {};
        if (part != u".")
            parts.append(part);
    }
    return parts.join(u'/');
}

bool ZipUnpacker::linkStaysInside(const QString &entry, const QString &target)
{
    // The folder a link belongs to is the top-level folder that holds it (the application
    // folder). Decided on the text alone, so a target that does not exist yet, or one that
    // only escapes once a link along its way is followed, is judged the same way: the
    // target may climb out of the link's own folders, but never above the top-level folder,
    // and once it goes down it never climbs again ("a/../b" would go up from wherever the
    // link "a" leads).
    if (target.isEmpty() || target.startsWith(u'/') || target.contains(QChar(0)))
        return false;
    const qsizetype depth = entry.count(u'/') - 1; // folders between the top and the link
    if (depth < 0)
        return false;
    qsizetype climbs = 0;
    bool descended = false;
    for (const QString &part : target.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part == u"..") {
            if (descended || ++climbs > depth)
                return false;
        } else {
            descended = true;
        }
    }
    return true;
}

bool ZipUnpacker::unpack(const QString &zipPath, const QString &folder, Limits limits)
{
    const int archive = ::open(QFile::encodeName(zipPath).constData(), O_RDONLY | O_CLOEXEC);
    if (archive < 0)
        return false;
    const bool unpacked = unpack(archive, folder, limits);
    ::close(archive);
    return unpacked;
}

std::optional<int> ZipUnpacker::depth(int archive)
{
    const Archive reader = openArchive(archive);
    if (!reader)
        return std::nullopt;
    int deepest = 0;
    archive_entry *entry = nullptr;
    int status;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        const QString name = cleanEntryName(QString::fromUtf8(archive_entry_pathname(entry)));
        deepest = std::max(deepest, int(name.count(u'/')) + 1);
    }
    if (status != ARCHIVE_EOF)
        return std::nullopt;
    return deepest;
}

bool ZipUnpacker::unpack(int archive, const QString &folder, Limits limits)
{
    const Archive reader = openArchive(archive);
    if (!reader)
        return false;

    qint64 budget = limits.maxBytes;
    qint64 entries = 0;
    archive_entry *entry = nullptr;
    int status;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        if (++entries > limits.maxEntries || !writeEntry(reader.get(), entry, folder, budget))
            return false;
    }
    return status == ARCHIVE_EOF && everyLinkInside(folder);
}
