/*
 * Reads the kernel's mountinfo text and keeps only network file systems, in table order. Each line
 * is split into space-separated fields and kept only when its leading numbers, its "-" separator
 * and a listed file-system type all check out. Kernel escapes are undone before a type, mount
 * point or source is used.
 */
#include "MountTable.h"

#include <QByteArrayView>
#include <QFile>
#include <QHash>

namespace MountTable {

namespace {

// Kernel network file systems under the type names the rest of the program uses.
// GIO's own FUSE mount ("fuse.gvfsd-fuse") is deliberately absent: it is not a volume.
const QHash<QByteArray, QString> &presentedTypes()
{
    // Keys are compared after unescaping; a type missing here drops the whole line in parseLine.
    static const QHash<QByteArray, QString> types = {
        {QByteArrayLiteral("cifs"), QStringLiteral("smbfs")},
        {QByteArrayLiteral("smb3"), QStringLiteral("smbfs")},
        {QByteArrayLiteral("nfs"), QStringLiteral("nfs")},
        {QByteArrayLiteral("nfs4"), QStringLiteral("nfs")},
        {QByteArrayLiteral("davfs"), QStringLiteral("webdav")},
        {QByteArrayLiteral("fuse.davfs"), QStringLiteral("webdav")},
        {QByteArrayLiteral("fuse.afpfs"), QStringLiteral("afpfs")},
    };
    return types;
}

bool isOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

// The kernel writes space, tab, newline and backslash (and on newer kernels "#") as "\ooo".
QByteArray unescaped(QByteArrayView field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Three octal digits must follow the backslash, so index i + 3 must exist; "\040" becomes
        // one space byte, and a backslash without three octal digits is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && isOctalDigit(field[i + 1])
            && isOctalDigit(field[i + 2]) && isOctalDigit(field[i + 3])) {
            out += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

QList<QByteArrayView> split(QByteArrayView text, char separator)
{
    QList<QByteArrayView> parts;
    qsizetype start = 0;
    // Running to i == size lets the end close the last part, so "a  b" gives "a", "", "b", an
    // empty text gives one empty part, and a trailing separator gives a trailing empty part.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == separator) {
            parts.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

bool isNumber(QByteArrayView field)
{
    if (field.isEmpty())
        return false;
    for (const char c : field) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool isDeviceNumber(QByteArrayView field)
{
    const qsizetype colon = field.indexOf(':');
    // colon > 0 needs a major number; "98:0" passes, while ":0" and "98:" fail because isNumber
    // rejects an empty side.
    return colon > 0 && isNumber(field.first(colon)) && isNumber(field.sliced(colon + 1));
}

// An SMB mount's "port=" option, when the kernel lists one.
std::optional<int> portOption(QByteArrayView options)
{
    // Only the first "port=" decides: "port=445" gives 445, while "port=0" or "port=x" gives none
    // even if a later option would parse.
    for (const QByteArrayView option : split(options, ',')) {
        if (!option.startsWith("port="))
            continue;
        bool ok = false;
        const int port = option.sliced(5).toInt(&ok);
        return ok && port > 0 && port <= 65535 ? std::optional<int>(port) : std::nullopt;
    }
    return std::nullopt;
}

// "36 35 98:0 /root /mount/point rw,noatime master:1 - type source super,options"
std::optional<MountedVolume> parseLine(QByteArrayView line)
{
    const QList<QByteArrayView> fields = split(line, ' ');
    constexpr qsizetype fixedFields = 6;
    // Six fixed fields, the separator, type, source and super options make at least ten; the empty
    // line after the final newline fails here.
    if (fields.size() < fixedFields + 4)
        return std::nullopt;
    if (!isNumber(fields[0]) || !isNumber(fields[1]) || !isDeviceNumber(fields[2]))
        return std::nullopt;

    qsizetype separator = -1;
    // Optional fields such as "master:1" vary in number, so the separator is searched for from the
    // seventh field on.
    for (qsizetype i = fixedFields; i < fields.size(); ++i) {
        if (fields[i] == "-") {
            separator = i;
            break;
        }
    }
    if (separator < 0 || fields.size() < separator + 4)
        return std::nullopt;

    const auto type = presentedTypes().constFind(unescaped(fields[separator + 1]));
    if (type == presentedTypes().constEnd())
        return std::nullopt;
    // The mount point goes through the local file-name encoding, while the source is read as
    // UTF-8.
    const QString mountPoint = QFile::decodeName(unescaped(fields[4]));
    if (mountPoint.isEmpty())
        return std::nullopt;
    const QString source = QString::fromUtf8(unescaped(fields[separator + 2]));
    MountedVolume volume = MountedVolume::make(mountPoint, type.value(), source);
    // Only SMB volumes get a port, read from the super options after type and source.
    if (type.value() == u"smbfs")
        volume.port = portOption(fields[separator + 3]);
    return volume;
}

} // namespace

const QSet<QString> &networkTypes()
{
    static const QSet<QString> types = {
        QStringLiteral("smbfs"), QStringLiteral("afpfs"), QStringLiteral("nfs"),
        QStringLiteral("webdav"), QStringLiteral("cifs"),
    };
    return types;
}

QList<MountedVolume> parseMountInfo(const QByteArray &text)
{
    QList<MountedVolume> volumes;
    for (const QByteArrayView line : split(text, '\n')) {
        if (std::optional<MountedVolume> volume = parseLine(line))
            volumes.append(*volume);
    }
    return volumes;
}

QList<MountedVolume> networkVolumes()
{
    // Reading the table asks nothing of the mounted file systems, so a dead server cannot block it.
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    // An unreadable table gives an empty list, the same as a table with no network volumes.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parseMountInfo(file.readAll());
}

} // namespace MountTable
