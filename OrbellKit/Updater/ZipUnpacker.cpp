#include "ZipUnpacker.h"

#include "Descriptor.h"
#include "UnpackedModes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <locale.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Archive = std::unique_ptr<archive, decltype(&archive_read_free)>;
using Refusal = ZipUnpacker::Refusal;

constexpr mode_t permissionBits = 0777;

enum class Kind { missing, folder, other };

Kind kindAt(const QByteArray &path)
{
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
        return Kind::missing;
    return S_ISDIR(info.st_mode) ? Kind::folder : Kind::other;
}

// One entry's name as the archive stores it. The reader converts names to the locale's
// character set, normalizes those that say they are UTF-8 and takes some from an extra
// field instead; the writer takes them from here, and never from the reader.
struct RawName
{
    QByteArray bytes;
    bool markedUtf8 = false;
};

quint16 le16(const char *p)
{
    return quint16(quint8(p[0]) | quint8(p[1]) << 8);
}

quint32 le32(const char *p)
{
    return quint32(le16(p)) | quint32(le16(p + 2)) << 16;
}

quint64 le64(const char *p)
{
    return quint64(le32(p)) | quint64(le32(p + 4)) << 32;
}

std::optional<QByteArray> readAt(int fd, qint64 offset, qint64 length)
{
    if (offset < 0 || length < 0)
        return std::nullopt;
    QByteArray bytes(length, Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        const ssize_t read = ::pread(fd, bytes.data() + done, size_t(length - done), offset + done);
        if (read <= 0)
            return std::nullopt;
        done += read;
    }
    return bytes;
}

constexpr quint32 endSignature = 0x06054b50;
constexpr quint32 zip64LocatorSignature = 0x07064b50;
constexpr quint32 zip64EndSignature = 0x06064b50;
constexpr quint32 centralSignature = 0x02014b50;
constexpr quint32 localSignature = 0x04034b50;
constexpr quint16 utf8Flag = 0x0800;
constexpr qint64 endSize = 22;
constexpr qint64 centralSize = 46;
constexpr qint64 localSize = 30;

// Where each entry's local header starts, from the central directory, in file order: the
// order in which the reader meets the entries. Refused past `maxEntries`.
std::variant<std::vector<quint64>, Refusal> localHeaders(int fd, qint64 maxEntries)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return Refusal::unreadable;
    const qint64 size = info.st_size;
    const qint64 tailStart = std::max<qint64>(0, size - endSize - 65535);
    const auto tail = readAt(fd, tailStart, size - tailStart);
    if (!tail)
        return Refusal::unreadable;
    qint64 end = tail->size() - endSize;
    while (end >= 0 && le32(tail->constData() + end) != endSignature)
        --end;
    if (end < 0)
        return Refusal::unreadable;
    const char *record = tail->constData() + end;
    quint64 count = le16(record + 10);
    quint64 directorySize = le32(record + 12);
    quint64 directoryOffset = le32(record + 16);
    const qint64 locator = tailStart + end - 20;
    if (const auto found = locator >= 0 ? readAt(fd, locator, 20) : std::nullopt;
        found && le32(found->constData()) == zip64LocatorSignature) {
        const auto zip64 = readAt(fd, qint64(le64(found->constData() + 8)), 56);
        if (!zip64 || le32(zip64->constData()) != zip64EndSignature)
            return Refusal::unreadable;
        count = le64(zip64->constData() + 32);
        directorySize = le64(zip64->constData() + 40);
        directoryOffset = le64(zip64->constData() + 48);
    }
    if (directoryOffset > quint64(size) || directorySize > quint64(size) - directoryOffset)
        return Refusal::unreadable;
    const auto directory = readAt(fd, qint64(directoryOffset), qint64(directorySize));
    if (!directory)
        return Refusal::unreadable;
    if (count > quint64(maxEntries))
        return Refusal::tooManyEntries;
    std::vector<quint64> offsets;
    qint64 at = 0;
    for (quint64 i = 0; i < count; ++i) {
        if (at + centralSize > directory->size() || le32(directory->constData() + at) != centralSignature)
            return Refusal::unreadable;
        const char *header = directory->constData() + at;
        const qint64 nameLength = le16(header + 28);
        const qint64 extraLength = le16(header + 30);
        const qint64 next = at + centralSize + nameLength + extraLength + le16(header + 32);
        if (next > directory->size())
            return Refusal::unreadable;
        quint64 offset = le32(header + 42);
        if (offset == 0xFFFFFFFF) {
            // The zip64 field holds the sizes first, each only when its short form is full.
            qint64 extra = at + centralSize + nameLength;
            const qint64 extraEnd = extra + extraLength;
            while (extra + 4 <= extraEnd && le16(directory->constData() + extra) != 0x0001)
                extra += 4 + le16(directory->constData() + extra + 2);
            qint64 field = extra + 4 + (le32(header + 24) == 0xFFFFFFFF ? 8 : 0) + (le32(header + 20) == 0xFFFFFFFF ? 8 : 0);
            if (extra + 4 > extraEnd || field + 8 > extraEnd)
                return Refusal::unreadable;
            offset = le64(directory->constData() + field);
        }
        offsets.push_back(offset);
        at = next;
    }
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    return offsets;
}

// The name of every entry, as stored in its local header (where the reader meets it), in
// the order the reader meets them; refused past `maxEntries`.
std::variant<std::vector<RawName>, Refusal> rawNames(int fd, qint64 maxEntries)
{
    const auto offsets = localHeaders(fd, maxEntries);
    if (const auto *refusal = std::get_if<Refusal>(&offsets))
        return *refusal;
    std::vector<RawName> names;
    for (const quint64 offset : std::get<std::vector<quint64>>(offsets)) {
        const auto header = readAt(fd, qint64(offset), localSize);
        if (!header || le32(header->constData()) != localSignature)
            return Refusal::unreadable;
        const auto name = readAt(fd, qint64(offset) + localSize, le16(header->constData() + 26));
        if (!name)
            return Refusal::unreadable;
        names.push_back({*name, (le16(header->constData() + 6) & utf8Flag) != 0});
    }
    return names;
}

// The reader converts every name and link target to the character set of the thread's
// locale, and stops at what that set cannot hold: under "C", at every name beyond ASCII.
// The names it makes are never used (RawName), so a UTF-8 locale for this thread while it
// reads keeps it going, whatever locale the process runs in.
class Utf8ThreadLocale
{
public:
    Utf8ThreadLocale()
        : m_locale(::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr)))
        , m_previous(m_locale ? ::uselocale(m_locale) : locale_t(nullptr))
    {
    }
    ~Utf8ThreadLocale()
    {
        if (m_locale) {
            ::uselocale(m_previous);
            ::freelocale(m_locale);
        }
    }
    Utf8ThreadLocale(const Utf8ThreadLocale &) = delete;
    Utf8ThreadLocale &operator=(const Utf8ThreadLocale &) = delete;

private:
    locale_t m_locale;
    locale_t m_previous;
};

// A failed creation: another entry, a link or a file stands in the way, or the disk
// refused.
Refusal creationFailed()
{
    return errno == EEXIST || errno == ELOOP || errno == ENOTDIR ? Refusal::inTheWay : Refusal::notWritten;
}

// Creates the folders leading to `relative` below `root`, never following a link, each
// with the mode 0755, and lists them.
std::optional<Refusal> makeParents(const QString &root, const QString &relative, UpdateManifest &written)
{
    QStringList parts = relative.split(u'/');
    parts.removeLast();
    QString path = root;
    QByteArray name;
    for (const QString &part : parts) {
        path += u'/' + part;
        name += (name.isEmpty() ? QByteArray() : QByteArray("/")) + part.toUtf8();
        const QByteArray native = QFile::encodeName(path);
        switch (kindAt(native)) {
        case Kind::folder:
            break;
        case Kind::other:
            return Refusal::inTheWay;
        case Kind::missing:
            if (::mkdir(native.constData(), 0700) != 0)
                return creationFailed();
            if (::chmod(native.constData(), 0755) != 0)
                return Refusal::notWritten;
            written.addFolder(name, 0755);
        }
    }
    return std::nullopt;
}

// Gives the open folder or file `fd` the mode for what it is, whatever the umask.
std::optional<mode_t> giveMode(int fd, mode_t archived, UnpackedModes &modes)
{
    struct stat made;
    if (::fstat(fd, &made) != 0)
        return std::nullopt;
    const mode_t mode = modes.of(made, archived);
    if (::fchmod(fd, mode) != 0)
        return std::nullopt;
    return mode;
}

std::optional<Refusal> writeFile(archive *reader, const QByteArray &path, const QByteArray &relative, mode_t archived,
                                 UnpackedModes &modes, qint64 &budget, UpdateManifest &written)
{
    const Descriptor fd(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0)
        return creationFailed();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char buffer[65536];
    qint64 size = 0;
    for (;;) {
        const la_ssize_t read = archive_read_data(reader, buffer, sizeof buffer);
        if (read == 0)
            break;
        if (read < 0)
            return Refusal::unreadable;
        budget -= read;
        if (budget < 0)
            return Refusal::tooLarge;
        if (::write(fd.get(), buffer, size_t(read)) != read)
            return Refusal::notWritten;
        hash.addData(QByteArrayView(buffer, read));
        size += read;
    }
    const auto mode = giveMode(fd.get(), archived, modes);
    if (!mode)
        return Refusal::notWritten;
    written.addFile(relative, *mode, size, hash.result().toHex());
    return std::nullopt;
}

// The folder `path`, made for the entries inside it or here, takes its own entry's mode.
std::optional<Refusal> writeFolder(const QByteArray &path, const QByteArray &relative, mode_t archived,
                                   UnpackedModes &modes, UpdateManifest &written)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return Refusal::notWritten;
    const Descriptor folder(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0)
        return creationFailed();
    const auto mode = giveMode(folder.get(), archived, modes);
    if (!mode)
        return Refusal::notWritten;
    written.addFolder(relative, *mode);
    return std::nullopt;
}

std::optional<Refusal> writeEntry(archive *reader, archive_entry *entry, const RawName &raw, const QString &root,
                                  UnpackedModes &modes, qint64 &budget, UpdateManifest &written)
{
    if (archive_entry_hardlink(entry))
        return Refusal::notFileFolderOrLink;
    // Valid UTF-8 comes back from text unchanged, byte for byte.
    const QString name = ZipUnpacker::cleanEntryName(QString::fromUtf8(raw.bytes));
    if (name.isEmpty())
        return Refusal::nameOutside;
    if (const auto refusal = makeParents(root, name, written))
        return refusal;
    const QByteArray path = QFile::encodeName(root + u'/' + name);
    const QByteArray relative = name.toUtf8();
    const mode_t archived = archive_entry_perm(entry) & permissionBits;
    switch (archive_entry_filetype(entry)) {
    case AE_IFDIR:
        return writeFolder(path, relative, archived, modes, written);
    case AE_IFREG:
        return writeFile(reader, path, relative, archived, modes, budget, written);
    case AE_IFLNK: {
        // The reader converts a target like a name, and its stored bytes are not to be had:
        // only a target that no conversion changes is written.
        const QByteArray target(archive_entry_symlink(entry) ? archive_entry_symlink(entry) : "");
        const bool unchanged = raw.markedUtf8 ? std::all_of(target.begin(), target.end(), [](char c) { return uchar(c) < 0x80; })
                                              : target.isValidUtf8();
        if (!unchanged)
            return Refusal::linkTargetNotKept;
        if (!ZipUnpacker::linkStaysInside(name, QString::fromUtf8(target)))
            return Refusal::linkOutside;
        if (::symlink(target.constData(), path.constData()) != 0)
            return creationFailed();
        written.addLink(relative, target);
        return std::nullopt;
    }
    default:
        return Refusal::notFileFolderOrLink;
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
    const Descriptor archive(::open(QFile::encodeName(zipPath).constData(), O_RDONLY | O_CLOEXEC));
    return archive.get() >= 0 && std::holds_alternative<UpdateManifest>(unpack(archive.get(), folder, limits));
}

std::variant<ZipUnpacker::Survey, ZipUnpacker::Refusal> ZipUnpacker::survey(int archive)
{
    const auto names = rawNames(archive, Limits{}.maxEntries);
    if (const auto *refusal = std::get_if<Refusal>(&names))
        return *refusal;
    Survey survey;
    for (const RawName &name : std::get<std::vector<RawName>>(names)) {
        survey.namesAreUtf8 = survey.namesAreUtf8 && name.bytes.isValidUtf8();
        const QString clean = cleanEntryName(QString::fromUtf8(name.bytes));
        survey.depth = std::max(survey.depth, int(clean.count(u'/')) + 1);
    }
    return survey;
}

ZipUnpacker::Result ZipUnpacker::unpack(int archive, const QString &folder, Limits limits)
{
    const auto listed = rawNames(archive, limits.maxEntries);
    if (const auto *refusal = std::get_if<Refusal>(&listed))
        return *refusal;
    const std::vector<RawName> &names = std::get<std::vector<RawName>>(listed);
    // Said before the reader stops at one, which it may do wherever a name claims to be UTF-8.
    if (!std::all_of(names.begin(), names.end(), [](const RawName &name) { return name.bytes.isValidUtf8(); }))
        return Refusal::nameNotUtf8;
    const Utf8ThreadLocale locale;
    const Archive reader = openArchive(archive);
    if (!reader)
        return Refusal::unreadable;

    // The reader meets the entries in the order of `names`: the entries' own names are
    // written, whatever the reader makes of them.
    UpdateManifest written;
    UnpackedModes modes(::geteuid());
    qint64 budget = limits.maxBytes;
    size_t entries = 0;
    archive_entry *entry = nullptr;
    int status;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        if (qint64(++entries) > limits.maxEntries)
            return Refusal::tooManyEntries;
        if (entries > names.size())
            return Refusal::unreadable;
        if (const auto refusal = writeEntry(reader.get(), entry, names[entries - 1], folder, modes, budget, written))
            return *refusal;
    }
    if (status != ARCHIVE_EOF || entries != names.size())
        return Refusal::unreadable;
    if (!everyLinkInside(folder))
        return Refusal::linkOutside;
    return written;
}
