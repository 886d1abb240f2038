/*
 * Splits a mount source string into host, user and share so a volume can be compared with saved
 * shares. NFS "host:/export" sources take their own path; every other source loses any scheme and
 * leading slashes, then splits at the first slash into an authority and a share path. make joins
 * these with the type name, leaving port, secure and name at their defaults.
 */
#include "MountedVolume.h"

#include "Text.h"

#include "Hashing.h"

namespace {

QString withoutLeadingSlashes(const QString &text)
{
    qsizetype begin = 0;
    while (begin < text.size() && text.at(begin) == QLatin1Char('/'))
        ++begin;
    return text.mid(begin);
}

// An optional sign and at least one ASCII digit, within the 64-bit signed range.
bool isDecimalInteger(QStringView text)
{
    qsizetype digitsStart = 0;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-'))
        digitsStart = 1;
    // A lone sign or empty text has no digits and fails; toLongLong then rejects values beyond the
    // 64-bit range.
    if (digitsStart == text.size())
        return false;
    for (qsizetype i = digitsStart; i < text.size(); ++i) {
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return false;
    }
    bool ok = false;
    static_cast<void>(text.toLongLong(&ok, 10));
    return ok;
}

QString hostOf(const QString &hostPart)
{
    if (hostPart.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostPart.indexOf(QLatin1Char(']'));
        if (close > 0)
            return hostPart.mid(1, close - 1);
    }
    // Exactly one colon with a number after it is a port, so "nas:445" gives "nas"; a bare IPv6
    // address has several colons and "nas:abc" no number, so both come back whole.
    if (hostPart.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = hostPart.indexOf(QLatin1Char(':'));
        if (isDecimalInteger(QStringView(hostPart).mid(colon + 1)))
            return hostPart.left(colon);
    }
    return hostPart;
}

// The kernel's "host:/export", where an IPv6 host is bracketed: "[fe80::1]:/export".
MountedVolume::Source parseNfsSource(const QString &from)
{
    // Brackets keep an IPv6 host's colons: "[fe80::1]:/export" gives host "fe80::1"; without a
    // closing bracket the plain split below is used.
    if (from.startsWith(QLatin1Char('['))) {
        const qsizetype close = from.indexOf(QLatin1Char(']'));
        if (close > 0) {
            QString rest = from.mid(close + 1);
            if (rest.startsWith(QLatin1Char(':')))
                rest.remove(0, 1);
            return {from.mid(1, close - 1), QString(), Text::trimmedSlashes(rest)};
        }
    }
    const qsizetype colon = from.indexOf(QLatin1Char(':'));
    // The caller checked for a colon, so one is found here; the user stays empty.
    return {from.left(colon), QString(), Text::trimmedSlashes(from.mid(colon + 1))};
}

} // namespace

MountedVolume MountedVolume::make(const QString &mountPoint, const QString &fsType, const QString &from)
{
    const Source source = parseSource(from, fsType);
    return {mountPoint, fsType, from, ShareProtocol::fromFsType(fsType), source.host, source.user, source.share};
}

MountedVolume::Source MountedVolume::parseSource(const QString &from, const QString &fsType)
{
    if (fsType == u"nfs" && from.contains(QLatin1Char(':')))
        return parseNfsSource(from);

    QString rest = from;
    const qsizetype schemeEnd = rest.indexOf(QLatin1String("://"));
    if (schemeEnd >= 0)
        rest = rest.mid(schemeEnd + 3);
    rest = withoutLeadingSlashes(rest);

    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    const QString authority = slash < 0 ? rest : rest.left(slash);
    const QString pathPart = slash < 0 ? QString() : rest.mid(slash);

    Source source;
    source.share = Text::trimmedSlashes(Text::percentDecoded(withoutLeadingSlashes(pathPart)));

    QString hostPart = authority;
    // The last "@" ends the user part; from it the user keeps what precedes the first ":" and
    // follows the last ";", so "WORK;alice:pw@nas" gives "alice". Percent-decoding comes after
    // these splits.
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        QString user = authority.left(at).section(QLatin1Char(':'), 0, 0);
        const qsizetype semicolon = user.lastIndexOf(QLatin1Char(';'));
        if (semicolon >= 0)
            user = user.mid(semicolon + 1);
        source.user = Text::percentDecoded(user);
        hostPart = authority.mid(at + 1);
    }
    source.host = Text::percentDecoded(hostOf(hostPart));
    return source;
}

QString MountedVolume::displayName() const
{
    if (!name.isEmpty())
        return name;
    qsizetype end = mountPoint.size();
    // Trailing slashes go but one character stays, so "/mnt/media/" gives "media" and "/" stays
    // "/".
    while (end > 1 && mountPoint.at(end - 1) == QLatin1Char('/'))
        --end;
    const QStringView trimmed = QStringView(mountPoint).left(end);
    if (trimmed == u"/")
        return QStringLiteral("/");
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1).toString();
}

size_t qHash(const MountedVolume &volume, size_t seed)
{
    // Every field the defaulted == compares enters the hash, so equal volumes hash alike.
    seed = qHashMulti(seed, volume.mountPoint, volume.fsType, volume.from, volume.host, volume.user, volume.share,
                      volume.name);
    seed = Hashing::optional(volume.proto ? std::optional<int>(volume.proto->value()) : std::nullopt, seed);
    seed = Hashing::optional(volume.port, seed);
    return Hashing::optional(volume.secure, seed);
}
