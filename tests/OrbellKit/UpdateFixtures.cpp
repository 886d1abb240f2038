/*
 * Makes the inputs that update tests need and measures what those tests leave behind: Ed25519 key
 * pairs that sign data, fake application folders holding a JSON info file, and zip archives built
 * in two ways. zip and zipFolder write through libarchive. storedZip writes uncompressed entries
 * byte by byte, so names, flags, extra fields and full Unix modes come out exactly as given;
 * rawZip and storedEntries build its input. manifestOf walks a folder through open descriptors
 * into an UpdateManifest and fails on anything but folders, regular files and links, or on a tree
 * that changes while it is read. The last helpers read this process's memory figures from /proc.
 */
#include "UpdateFixtures.h"

#include "Descriptor.h"
#include "OwnedTree.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UpdateFixtures {

KeyPair KeyPair::make()
{
    // libsodium must be initialised before keys are made; repeated calls are harmless, since later
    // ones only report that it is already set up.
    if (sodium_init() < 0)
        qFatal("libsodium");
    KeyPair pair;
    pair.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    pair.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(pair.publicKey.data()),
                        reinterpret_cast<unsigned char *>(pair.secretKey.data()));
    return pair;
}

QString KeyPair::publicBase64() const
{
    return QString::fromLatin1(publicKey.toBase64());
}

QString KeyPair::sign(const QByteArray &data) const
{
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    // Detached signing outputs only the signature, whose length is fixed, so the length pointer is
    // null; the result comes back as Base64 text.
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()),
                         reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return QString::fromLatin1(signature.toBase64());
}

QJsonObject info(const QString &identifier, const QString &version)
{
    return {{QStringLiteral("CFBundleIdentifier"), identifier},
            {QStringLiteral("CFBundleName"), QStringLiteral("Quillmere")},
            {QStringLiteral("CFBundleShortVersionString"), version}};
}

QString makeAppDir(const QString &parent, const QString &name, const QJsonObject &info, const QString &program)
{
    // With parent /tmp/x and name Old, the folder is /tmp/x/Old.AppDir.
    const QString folder = parent + u'/' + name + QStringLiteral(".AppDir");
    QDir().mkpath(folder + QStringLiteral("/usr/bin"));
    // The program is a copy of /bin/true, so running it does nothing and exits 0.
    QFile::copy(QStringLiteral("/bin/true"), folder + QStringLiteral("/usr/bin/") + program);
    QFile appRun(folder + QStringLiteral("/AppRun"));
    appRun.open(QIODevice::WriteOnly);
    appRun.write("#!/bin/sh\nexit 0\n");
    appRun.close();
    // The owner's execute bit makes the AppRun script runnable; the script only exits 0.
    appRun.setPermissions(appRun.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    QFile file(folder + QStringLiteral("/Info.json"));
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(info).toJson());
    return folder;
}

QByteArray zip(const QList<Entry> &entries)
{
    // The archive is written into a fixed 64 MiB buffer. libarchive reports the bytes it used in
    // `used`, and the array is cut to that length at the end.
    QByteArray output(64 * 1024 * 1024, Qt::Uninitialized);
    size_t used = 0;
    archive *writer = archive_write_new();
    archive_write_set_format_zip(writer);
    archive_write_open_memory(writer, output.data(), size_t(output.size()), &used);
    for (const Entry &item : entries) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, item.name.toUtf8().constData());
        // Only the permission bits come from the mode; the file type is set separately in each
        // case below.
        archive_entry_set_perm(entry, mode_t(item.mode));
        switch (item.type) {
        case Entry::Type::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            // The size goes into the header, which must be written before the data can follow.
            archive_entry_set_size(entry, item.content.size());
            break;
        case Entry::Type::folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case Entry::Type::symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink_utf8(entry, item.target.toUtf8().constData());
            break;
        case Entry::Type::hardlink:
            // A hard link entry is typed as a regular file and names its target; it carries no
            // data of its own.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink_utf8(entry, item.target.toUtf8().constData());
            break;
        case Entry::Type::fifo:
            archive_entry_set_filetype(entry, AE_IFIFO);
            break;
        case Entry::Type::device:
            archive_entry_set_filetype(entry, AE_IFCHR);
            break;
        }
        archive_write_header(writer, entry);
        if (item.type == Entry::Type::file && !item.content.isEmpty())
            archive_write_data(writer, item.content.constData(), size_t(item.content.size()));
        archive_entry_free(entry);
    }
    // Closing the writer flushes the zip's central directory into the buffer, so `used` is read
    // only after this.
    archive_write_close(writer);
    archive_write_free(writer);
    output.truncate(qsizetype(used));
    return output;
}

namespace {

quint32 crc32(const QByteArray &data)
{
    // Computes the bitwise CRC-32 that zip uses: start from all ones, and invert at the end. The
    // mask 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, which avoids a
    // branch.
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put16(QByteArray &out, quint16 value)
{
    // Writes little-endian, as zip fields are: 0x1234 becomes the bytes 34 12.
    out.append(char(value & 0xFF)).append(char(value >> 8));
}

void put32(QByteArray &out, quint32 value)
{
    // The low half goes first, which keeps the 32-bit value little-endian too.
    put16(out, quint16(value & 0xFFFF));
    put16(out, quint16(value >> 16));
}

} // namespace

QByteArray rawZip(const QList<QPair<QString, int>> &namesAndModes)
{
    QList<StoredEntry> entries;
    for (const auto &[name, mode] : namesAndModes)
        entries.append({name.toUtf8(), mode, (mode & 0170000) == 0100000 ? QByteArray("x") : QByteArray(), false});
    return storedZip(entries);
}

QByteArray storedZip(const QList<StoredEntry> &entries)
{
    QByteArray out;
    QByteArray directory;
    for (const StoredEntry &entry : entries) {
        const QByteArray &path = entry.name;
        const QByteArray &content = entry.content;
        // Bit 11 of the general-purpose flags marks the name as UTF-8.
        const quint16 flags = entry.markedUtf8 ? 0x0800 : 0;
        // Records where this entry's local header starts; the central directory needs this offset,
        // which is 0 for the first entry.
        const quint32 offset = quint32(out.size());
        const quint32 crc = crc32(content);
        put32(out, 0x04034b50);
        // Writes version needed 10, then the flags, then method 0 (stored), then a time and date
        // left at zero.
        put16(out, 10); put16(out, flags); put16(out, 0); put16(out, 0); put16(out, 0);
        // For a stored entry, the compressed and uncompressed sizes are both the content's size.
        put32(out, crc); put32(out, quint32(content.size())); put32(out, quint32(content.size()));
        put16(out, quint16(path.size())); put16(out, quint16(entry.extra.size()));
        // The local record consists of the header, the name, the extra field and then the raw
        // content.
        out += path + entry.extra + content;
        put32(directory, 0x02014b50);
        // The high byte of version-made-by 0x0314 says Unix. That is what lets readers take the
        // top 16 bits of the external attributes as the entry's Unix mode.
        put16(directory, 0x0314); put16(directory, 10); put16(directory, flags); put16(directory, 0);
        put16(directory, 0); put16(directory, 0);
        put32(directory, crc); put32(directory, quint32(content.size())); put32(directory, quint32(content.size()));
        put16(directory, quint16(path.size())); put16(directory, quint16(entry.extra.size())); put16(directory, 0);
        // After the zero comment length, disk number and internal attributes comes mode << 16,
        // which puts a mode like 0100644, type bits included, into the upper half of the external
        // attributes.
        put16(directory, 0); put16(directory, 0); put32(directory, quint32(entry.mode) << 16); put32(directory, offset);
        directory += path + entry.extra;
    }
    // The central directory starts right after the last local record, and the end record points
    // back to this offset.
    const quint32 start = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50);
    // The end record holds disk numbers 0, the entry count for this disk and in total, the
    // directory's size and offset, and an empty comment.
    put16(out, 0); put16(out, 0);
    put16(out, quint16(entries.size())); put16(out, quint16(entries.size()));
    put32(out, quint32(directory.size())); put32(out, start); put16(out, 0);
    return out;
}

QByteArray unicodePathField(const QByteArray &name, const QByteArray &utf8)
{
    // Its version (1), then the checksum of the name it stands for, then the name.
    QByteArray field;
    put16(field, 0x7075);
    // The data size counts the version byte, the 4-byte checksum and the UTF-8 name, so a 4-byte
    // name gives 9; the 4-byte field header is not included.
    put16(field, quint16(1 + 4 + utf8.size()));
    field.append(char(1));
    put32(field, crc32(name));
    return field + utf8;
}

QList<StoredEntry> storedEntries(const QString &folder, const QString &base)
{
    QList<StoredEntry> entries;
    const QDir root(base);
    // The top folder comes first, named relative to base with a trailing slash, as zip marks
    // folders; /a/b/App with base /a/b gives "App/" with mode 040755.
    entries.append({QFile::encodeName(root.relativeFilePath(folder)) + '/', 040755, {}, false});
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        const QByteArray name = QFile::encodeName(root.relativeFilePath(file.filePath()));
        struct stat status;
        ::lstat(QFile::encodeName(file.filePath()).constData(), &status);
        if (file.isDir()) {
            entries.append({name + '/', int(status.st_mode), {}, false});
        } else {
            QFile content(file.filePath());
            content.open(QIODevice::ReadOnly);
            entries.append({name, int(status.st_mode), content.readAll(), false});
        }
    }
    return entries;
}

QByteArray zipFolder(const QString &folder, const QString &base)
{
    QList<Entry> entries;
    const QDir root(base);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // The top folder's own entry comes first with mode 0755, ahead of everything the iterator
    // finds.
    entries.append({root.relativeFilePath(folder), Entry::Type::folder, {}, 0755, {}});
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        const QString name = root.relativeFilePath(file.filePath());
        struct stat status;
        ::lstat(QFile::encodeName(file.filePath()).constData(), &status);
        // Keeps only the permission, setuid, setgid and sticky bits; the entry type chosen below
        // supplies the file type.
        const int mode = int(status.st_mode & 07777);
        // Links are tested before folders because QFileInfo follows links and would report a link
        // to a folder as a folder.
        if (file.isSymLink()) {
            char target[4096];
            // readlink adds no terminator, so its returned length bounds the target; a failure
            // returns -1 and gives an empty target.
            const ssize_t length = ::readlink(QFile::encodeName(file.filePath()).constData(), target, sizeof target);
            entries.append({name, Entry::Type::symlink, {}, 0777,
                            QFile::decodeName(QByteArray(target, int(std::max<ssize_t>(length, 0))))});
        } else if (file.isDir()) {
            entries.append({name, Entry::Type::folder, {}, mode, {}});
        } else {
            QFile content(file.filePath());
            content.open(QIODevice::ReadOnly);
            entries.append({name, Entry::Type::file, content.readAll(), mode, {}});
        }
    }
    return zip(entries);
}

namespace {

// Far deeper than any tree the stager lets through.
constexpr int maximumDepth = 256;

// Hashes from the descriptor's current position to the end in 64 KiB reads, retrying reads that a
// signal interrupts. The result is the SHA-256 as lowercase hex, or nothing on a read error.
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
    // A tree nested deeper than maximumDepth fails the whole listing instead of recursing further.
    if (depth > maximumDepth)
        return false;
    const auto names = OwnedTree::namesIn(folder);
    if (!names)
        return false;
    for (const QByteArray &name : *names) {
        const QByteArray path = prefix + name;
        struct stat info;
        // AT_SYMLINK_NOFOLLOW makes a link describe itself, so links are recorded and never
        // followed.
        if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        if (S_ISLNK(info.st_mode)) {
            // The buffer is one byte larger than the size reported, so a link that has grown since
            // fills it and fails the length check.
            QByteArray target(qsizetype(info.st_size) + 1, '\0');
            const ssize_t length = ::readlinkat(folder, name.constData(), target.data(), size_t(target.size()));
            if (length != info.st_size)
                return false;
            target.truncate(length);
            manifest.addLink(path, target);
        } else if (S_ISDIR(info.st_mode)) {
            // O_NOFOLLOW and O_DIRECTORY make the open fail if a link has been swapped in. The
            // inode and device comparison then proves this is the same folder that fstatat
            // examined.
            const Descriptor child(::openat(folder, name.constData(),
                                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat opened;
            if (child.get() < 0 || ::fstat(child.get(), &opened) != 0 || opened.st_ino != info.st_ino
                || opened.st_dev != info.st_dev)
                return false;
            // A folder is added before its contents, so each parent comes before its children in
            // the manifest.
            manifest.addFolder(path, opened.st_mode);
            // Children are named with the parent's path plus a slash, so "bin" under "usr" becomes
            // "usr/bin".
            if (!list(child.get(), path + '/', depth + 1, manifest))
                return false;
        } else if (S_ISREG(info.st_mode)) {
            // O_NONBLOCK keeps the open from waiting on a FIFO swapped in meanwhile, and the fstat
            // on the descriptor then insists on a regular file.
            const Descriptor file(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            struct stat opened;
            if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
                return false;
            const auto sum = digest(file.get());
            struct stat after;
            // Written to while it was read: not the tree that was unpacked.
            if (!sum || ::fstat(file.get(), &after) != 0 || after.st_size != opened.st_size)
                return false;
            // The mode and size come from the opened descriptor, the same file that was hashed.
            manifest.addFile(path, opened.st_mode, opened.st_size, *sum);
        } else {
            // Any other type, such as a FIFO, socket or device, fails the whole listing.
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<UpdateManifest> manifestOf(const QString &folder)
{
    // O_NOFOLLOW makes the open fail when `folder` itself is a link.
    const Descriptor root(::open(QFile::encodeName(folder).constData(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info;
    UpdateManifest manifest;
    if (root.get() < 0 || ::fstat(root.get(), &info) != 0)
        return std::nullopt;
    // The root is recorded under the empty path; the empty prefix passed to list leaves top-level
    // names bare.
    manifest.addFolder("", info.st_mode);
    if (!list(root.get(), {}, 0, manifest))
        return std::nullopt;
    return manifest;
}

QStringList listTree(const QString &folder)
{
    QStringList paths;
    const QDir root(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(root.relativeFilePath(it.next()));
    // Sorting lets tests compare listings regardless of the order the iterator visits entries.
    paths.sort();
    return paths;
}

} // namespace UpdateFixtures

namespace UpdateFixtures {

namespace {

// Takes the first number after "Name:" and multiplies it by 1024, so "VmRSS:  123456 kB" gives
// 126418944 bytes. The result is -1 when the file cannot be opened or has no such field.
qint64 statusField(const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The appended colon makes the match exact, so a field name that only starts with `name`
        // is skipped.
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

} // namespace

qint64 residentBytes()
{
    return statusField("VmRSS");
}

qint64 peakResidentBytes()
{
    return statusField("VmHWM");
}

void resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // On Linux, writing 5 to clear_refs resets the peak that VmHWM reports; if the file cannot be
    // opened, the peak stays as it was.
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace UpdateFixtures
