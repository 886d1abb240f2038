#pragma once

#include "Profile.h"
#include "ShareSpec.h"

#include <QList>
#include <QSet>
#include <QUuid>

// What switching to a route does.
struct ProfilePlan
{
    QList<QUuid> toMount;   // the route's order
    QList<QUuid> toUnmount; // the saved shares' order

    static ProfilePlan make(const Profile &route, const QList<ShareSpec> &shares, const QSet<QUuid> &mounted);

    bool operator==(const ProfilePlan &) const = default;
};
