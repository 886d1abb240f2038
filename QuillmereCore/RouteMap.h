#pragma once

#include "Profile.h"
#include "ShareSpec.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// One server on a route diagram.
struct RouteStation
{
    QString host; // as written on the first of its lines; also its identity
    QList<QUuid> shareIDs;

    QString id() const { return host; }
    bool operator==(const RouteStation &) const = default;
};

// Pure operations behind the Routes page and the store's route editing.
namespace RouteMap {

QList<RouteStation> stations(const Profile &route, const QList<ShareSpec> &shares);
Profile toggling(const QUuid &shareID, const Profile &route);
QList<Profile> removing(const QUuid &shareID, const QList<Profile> &routes);
QString nextName(const QList<Profile> &existing);
std::optional<QUuid> activeAfterDeleting(const QUuid &deleted, const std::optional<QUuid> &active);

} // namespace RouteMap
