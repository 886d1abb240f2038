/*
 * Route ids that are saved but not mounted are to be mounted; with unmountOthers, mounted saved
 * shares outside the route are to be unmounted. Ids not among the saved shares are ignored both
 * ways.
 */
#include "ProfilePlan.h"

ProfilePlan ProfilePlan::make(const Profile &route, const QList<ShareSpec> &shares, const QSet<QUuid> &mounted)
{
    QSet<QUuid> known;
    for (const ShareSpec &share : shares)
        known.insert(share.id);

    QList<QUuid> wanted;
    for (const QUuid &id : route.shareIDs) {
        if (known.contains(id))
            wanted.append(id);
    }

    ProfilePlan plan;
    for (const QUuid &id : wanted) {
        if (!mounted.contains(id))
            plan.toMount.append(id);
    }
    if (route.unmountOthers) {
        for (const ShareSpec &share : shares) {
            if (mounted.contains(share.id) && !wanted.contains(share.id))
                plan.toUnmount.append(share.id);
        }
    }
    return plan;
}
