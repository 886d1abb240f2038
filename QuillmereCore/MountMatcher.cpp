/*
 * Decides which mounted volume belongs to which saved share. Both sides reduce to a key of
 * protocol family, host and path, normalised so that letter case, Unicode form and local service
 * suffixes don't matter. sameConnection then checks port and TLS wherever the volume reports them.
 * assign first gives each share the volume at the mount point it held before, then hands the
 * remaining volumes to unmatched shares in order, never giving one mount point to two shares.
 */
#include "MountMatcher.h"

#include "Text.h"

#include <QSet>

namespace MountMatcher {

namespace {

// What a share and a volume must agree on: protocol family, host key and path key.
struct MatchKey
{
    QString family;
    QString host;
    QString path;

    bool operator==(const MatchKey &) const = default;
};

size_t qHash(const MatchKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.family, key.host, key.path);
}

MatchKey shareKey(const ShareSpec &share)
{
    return {share.proto.fsTypeName(), normalizeHost(share.host), normalizePath(share.path)};
}

std::optional<MatchKey> volumeKey(const MountedVolume &volume)
{
    if (!volume.proto)
        return std::nullopt;
    return MatchKey{volume.proto->fsTypeName(), normalizeHost(volume.host), normalizePath(volume.share)};
}

// Where the table knows a volume's port, a share takes it only through its own port;
// where it knows whether WebDAV runs over TLS, a secure share takes only a secure volume.
bool sameConnection(const ShareSpec &share, const MountedVolume &volume)
{
    if (volume.port && *volume.port != share.effectivePort())
        return false;
    if (volume.secure && share.proto == ShareProtocol::webdavs && !*volume.secure)
        return false;
    return true;
}

} // namespace

QString normalizeHost(const QString &host)
{
    static const QStringList suffixes = {
        QStringLiteral("._smb._tcp.local"),     QStringLiteral("._afpovertcp._tcp.local"),
        QStringLiteral("._nfs._tcp.local"),     QStringLiteral("._webdav._tcp.local"),
        QStringLiteral(".local"),
    };
    QString key = Text::trimmed(host.normalized(QString::NormalizationForm_C).toLower(), QStringLiteral(".[]"));
    // The service suffixes are tested before the bare .local, so "nas._smb._tcp.local" loses its
    // whole suffix and not just .local; only the first match is chopped.
    for (const QString &suffix : suffixes) {
        if (key.endsWith(suffix)) {
            key.chop(suffix.size());
            break;
        }
    }
    return key;
}

QString normalizePath(const QString &path)
{
    // Case is folded after normalisation, so paths that differ only in case or Unicode composition
    // share a key.
    return Text::trimmed(path.normalized(QString::NormalizationForm_C), QStringLiteral("/")).toLower();
}

bool matches(const ShareSpec &share, const MountedVolume &volume)
{
    const std::optional<MatchKey> key = volumeKey(volume);
    return key && *key == shareKey(share) && sameConnection(share, volume);
}

bool remounts(const ShareSpec &share, const MountedVolume &volume)
{
    // A volume that reports no user, or a protocol without users, counts as the same account.
    const bool sameAccount = !share.proto.supportsUser() || volume.user.isEmpty() || volume.user == share.user;
    return sameAccount && matches(share, volume);
}

bool sameShare(const ShareSpec &a, const ShareSpec &b)
{
    // Unlike matches, this also compares the exact protocol and port, so two shares on different
    // ports, or of protocols sharing a family, are different.
    return a.proto == b.proto && a.effectivePort() == b.effectivePort() && shareKey(a) == shareKey(b)
        && (!a.proto.supportsUser() || a.user == b.user);
}

QHash<QUuid, MountedVolume> assign(const QList<ShareSpec> &shares, const QList<MountedVolume> &volumes,
                                   const QHash<QUuid, QString> &held)
{
    // Each volume's key is computed once; a share then looks only at the volumes under its own key,
    // in table order, which gives the same result as testing every pair.
    QHash<MatchKey, QList<qsizetype>> candidates;
    for (qsizetype i = 0; i < volumes.size(); ++i) {
        if (std::optional<MatchKey> key = volumeKey(volumes.at(i)))
            candidates[*key].append(i);
    }

    QHash<QUuid, MountedVolume> assigned;
    QSet<QString> usedMountPoints;
    for (const ShareSpec &share : shares) {
        const auto kept = held.constFind(share.id);
        // A share with no held mount point gets no bucket here and waits for the second pass.
        const auto bucket = kept == held.constEnd() ? candidates.constEnd() : candidates.constFind(shareKey(share));
        if (bucket == candidates.constEnd())
            continue;
        for (const qsizetype index : bucket.value()) {
            const MountedVolume &volume = volumes.at(index);
            // The first pass only reclaims the mount point recorded for this share, so a share
            // keeps its volume even when an earlier share in the list would also match it.
            if (volume.mountPoint == *kept && !usedMountPoints.contains(volume.mountPoint)
                && sameConnection(share, volume)) {
                assigned.insert(share.id, volume);
                usedMountPoints.insert(volume.mountPoint);
                break;
            }
        }
    }
    // In the second pass, each unassigned share, in share order, takes the first unused matching
    // volume in table order.
    for (const ShareSpec &share : shares) {
        if (assigned.contains(share.id))
            continue;
        const auto bucket = candidates.constFind(shareKey(share));
        if (bucket == candidates.constEnd())
            continue;
        for (const qsizetype index : bucket.value()) {
            const MountedVolume &volume = volumes.at(index);
            if (usedMountPoints.contains(volume.mountPoint) || !sameConnection(share, volume))
                continue;
            assigned.insert(share.id, volume);
            usedMountPoints.insert(volume.mountPoint);
            break;
        }
    }
    return assigned;
}

} // namespace MountMatcher
