/*
 * Route operations with no state: the editing helpers return changed copies and leave their inputs
 * untouched.
 */
#include "RouteMap.h"

#include "MountMatcher.h"

#include <QSet>

namespace RouteMap {

QList<RouteStation> stations(const Profile &route, const QList<ShareSpec> &shares)
{
    const QSet<QUuid> members(route.shareIDs.cbegin(), route.shareIDs.cend());
    QList<RouteStation> result;
    QStringList keys; // host key of each station, index for index
    // Stations follow the saved shares' order, not the route's; shares whose hosts normalize alike
    // join the first one's station, which keeps that host as written.
    for (const ShareSpec &share : shares) {
        if (!members.contains(share.id))
            continue;
        const QString key = MountMatcher::normalizeHost(share.host);
        const qsizetype index = keys.indexOf(key);
        if (index >= 0) {
            result[index].shareIDs.append(share.id);
        } else {
            keys.append(key);
            result.append(RouteStation{share.host, {share.id}});
        }
    }
    return result;
}

Profile toggling(const QUuid &shareID, const Profile &route)
{
    Profile changed = route;
    // Toggling off removes every copy of the id; toggling on appends it at the end.
    if (changed.shareIDs.contains(shareID))
        changed.shareIDs.removeAll(shareID);
    else
        changed.shareIDs.append(shareID);
    return changed;
}

QList<Profile> removing(const QUuid &shareID, const QList<Profile> &routes)
{
    QList<Profile> changed = routes;
    for (Profile &route : changed)
        route.shareIDs.removeAll(shareID);
    return changed;
}

QString nextName(const QList<Profile> &existing)
{
    QSet<QString> taken;
    for (const Profile &route : existing)
        taken.insert(route.name.toLower());

    static const QStringList candidates = {
        QStringLiteral("Office"), QStringLiteral("Home"),   QStringLiteral("VPN"),
        QStringLiteral("Studio"), QStringLiteral("Travel"),
    };
    // Names compare ignoring case, so an existing "office" takes "Office".
    for (const QString &name : candidates) {
        if (!taken.contains(name.toLower()))
            return name;
    }

    // Past the five candidates, numbering starts at the route count plus one: with six routes it
    // tries "Route 7", then 8, until one is free.
    qsizetype n = existing.size() + 1;
    while (taken.contains(QStringLiteral("route %1").arg(n)))
        ++n;
    return QStringLiteral("Route %1").arg(n);
}

std::optional<QUuid> activeAfterDeleting(const QUuid &deleted, const std::optional<QUuid> &active)
{
    // Only deleting the active route clears the choice; any other deletion keeps it.
    if (active && *active == deleted)
        return std::nullopt;
    return active;
}

} // namespace RouteMap
