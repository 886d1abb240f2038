// What the user does to routes, lines and the signal log.

#include "ShareStore.h"

#include "Motion.h"
#include "ProfilePlan.h"
#include "RouteMap.h"
#include "SignalLog.h"

#include <algorithm>

// Carries out what the user does to routes (Profile values), lines (ShareSpec values) and the
// activity log. Each change copies the store's list, edits the copy and hands it to a setter,
// mostly inside withMotion so the change is animated. Switching routes asks ProfilePlan which
// lines to eject and which to mount, given the ones mounted now. Mounting, ejecting and reading
// the mount table go through the engine's mount, unmount and refreshMounts. Saving a line with a
// password starts a keychain save, and m_passwordSaves counts it so that password reads wait for
// it to finish.
void ShareStore::activate(Profile route)
{
    setActiveProfileID(route.id);
    // This holds the ids of the lines mounted before anything changes, and it is the plan's only
    // view of the mount table.
    QSet<QUuid> mounted;
    for (const ShareSpec &spec : std::as_const(m_shares)) {
        if (isMounted(spec))
            mounted.insert(spec.id);
    }
    const ProfilePlan plan = ProfilePlan::make(route, m_shares, mounted);
    // The switch is logged and saved before any eject or mount starts, so it comes ahead of their
    // own log entries.
    log(ActivityEvent::Kind::profile, std::nullopt, QStringLiteral("Switched to the %1 route").arg(route.name));
    saveEvents();
    showToast(QStringLiteral("Route: ") + route.name,
              QStringLiteral("point.topleft.down.to.point.bottomright.curvepath"), ToastTint::blue);
    // Ejects run before mounts, each with force false, so unmount picks a plain eject unless the
    // line is stale. Each id is looked up again, and a line deleted since the plan was made is
    // skipped.
    for (const QUuid &id : plan.toUnmount) {
        if (const std::optional<ShareSpec> spec = specWithID(id))
            unmount(*spec, false);
    }
    for (const QUuid &id : plan.toMount) {
        if (const std::optional<ShareSpec> spec = specWithID(id))
            mount(*spec);
    }
}

void ShareStore::addProfile()
{
    // A new route gets a fresh id, a name from RouteMap::nextName over the existing routes, no
    // lines and the flag false. It is appended at the end of the list.
    const Profile route{QUuid::createUuid(), RouteMap::nextName(m_profiles), QStringLiteral("building.2"), {}, false};
    withMotion(Motion::spring(), [&] { setProfiles(m_profiles + QList<Profile>{route}); });
}

void ShareStore::deleteProfile(QUuid id)
{
    const auto found = std::find_if(m_profiles.cbegin(), m_profiles.cend(),
                                    [&](const Profile &route) { return route.id == id; });
    // An unknown id changes nothing and shows no toast.
    if (found == m_profiles.cend())
        return;
    // The name is copied now because the iterator into m_profiles is not used once setProfiles
    // replaces the list.
    const QString name = found->name;
    // The new active route is worked out from the deleted id and the current one while the route
    // is still in the list.
    setActiveProfileID(RouteMap::activeAfterDeleting(id, m_activeProfileID));
    withMotion(Motion::spring(), [&] {
        QList<Profile> remaining = m_profiles;
        remaining.removeIf([&](const Profile &route) { return route.id == id; });
        setProfiles(remaining);
    });
    showToast(QStringLiteral("Deleted the “%1” route").arg(name), QStringLiteral("trash"), ToastTint::ink2);
}

void ShareStore::toggle(ShareSpec spec, QUuid routeID)
{
    const auto found = std::find_if(m_profiles.cbegin(), m_profiles.cend(),
                                    [&](const Profile &route) { return route.id == routeID; });
    if (found == m_profiles.cend())
        return;
    // The position is taken outside the animated block, and only that one route is replaced by
    // RouteMap::toggling's result.
    const qsizetype index = found - m_profiles.cbegin();
    withMotion(Motion::snappy(), [&] {
        QList<Profile> routes = m_profiles;
        routes[index] = RouteMap::toggling(spec.id, routes.at(index));
        setProfiles(routes);
    });
}

void ShareStore::upsert(ShareSpec spec, std::optional<QString> password)
{
    // The keychain gets the password only when it is non-empty, the line does not ask every time,
    // and the store is not in demo mode.
    if (password && !password->isEmpty() && !spec.askEveryTime && !m_demoMode) {
        const QUuid id = spec.id;
        // The counter goes up before the save starts, and passwordSaved lowers it. Reads waiting
        // in m_readsAfterSave run only when it reaches zero, so two saves in flight leave it at 2
        // until both answer.
        ++m_passwordSaves[id];
        services().keychain->save(*password, spec, this, [this, id](bool) { passwordSaved(id); });
    }
    // This is taken before the list changes, and it picks "Saved" or "Added" and whether a found
    // mount is claimed.
    const bool existed = specWithID(spec.id).has_value();
    withMotion(Motion::spring(), [&] {
        QList<ShareSpec> shares = m_shares;
        const auto found = std::find_if(shares.begin(), shares.end(),
                                        [&](const ShareSpec &saved) { return saved.id == spec.id; });
        // An existing line is replaced where it stands, so its place in the list is kept.
        if (found != shares.end())
            *found = spec;
        else
            shares.append(spec);
        setShares(shares);
    });
    // The mount table is read again so that the saved line can claim a volume that is already
    // mounted before isMounted is asked.
    refreshMounts();
    // A new line that takes a mount made elsewhere is connected as if the user had
    // connected it: the next start brings it back when the mount is gone by then.
    if (!existed && isMounted(spec))
        markConnected(spec, true);
    showToast((existed ? QStringLiteral("Saved “%1”") : QStringLiteral("Added “%1”")).arg(spec.name),
              QStringLiteral("checkmark.circle.fill"), ToastTint::blue);
}

void ShareStore::deleteShare(ShareSpec spec)
{
    withMotion(Motion::spring(), [&] {
        QList<ShareSpec> shares = m_shares;
        shares.removeIf([&](const ShareSpec &saved) { return saved.id == spec.id; });
        setShares(shares);
    });
    // The line is also taken out of every route, so no route keeps an id that has no line.
    setProfiles(RouteMap::removing(spec.id, m_profiles));
    // The line leaves the saved list of connected lines, which start reads to decide what to bring
    // back.
    markConnected(spec, false);
    showToast(QStringLiteral("Removed “%1” from Quillmere").arg(spec.name), QStringLiteral("trash"), ToastTint::ink2);
}

void ShareStore::setKeepConnected(ShareSpec spec, bool on)
{
    const auto found = std::find_if(m_shares.cbegin(), m_shares.cend(),
                                    [&](const ShareSpec &saved) { return saved.id == spec.id; });
    if (found == m_shares.cend())
        return;
    const qsizetype index = found - m_shares.cbegin();
    withMotion(Motion::snappy(), [&] {
        QList<ShareSpec> shares = m_shares;
        // Only the one line's flag changes, and the copy replaces the whole list.
        shares[index].keepConnected = on;
        setShares(shares);
        // The running machine is told at once. apply also copies spec->keepConnected into it on
        // every event.
        if (ShareRuntime *runtime = runtimeOf(spec.id)) {
            runtime->machine.setKeepConnected(on);
            publish(&ShareStore::runtimeChanged);
        }
    });
}

void ShareStore::open(ShareSpec spec)
{
    const ShareRuntime *runtime = runtimeOf(spec.id);
    // A line with a volume opens its mount point, and one without is connected as the user's own
    // connect.
    if (runtime && runtime->volume)
        services().desktop->openFolder(runtime->volume->mountPoint);
    else
        mount(spec);
}

void ShareStore::copyAddress(ShareSpec spec)
{
    services().desktop->copyText(spec.displayURL());
    showToast(QStringLiteral("Address copied"), QStringLiteral("doc.on.doc.fill"), ToastTint::blue);
}

namespace {

// The line that reaches `volume` the way it was mounted: through its port and, for
// WebDAV, over TLS when it was.
ShareSpec lineFor(const MountedVolume &volume)
{
    // An unknown protocol counts as SMB. Secure WebDAV becomes webdavs so that the line reconnects
    // over TLS.
    ShareProtocol proto = volume.proto.value_or(ShareProtocol::smb);
    if (proto == ShareProtocol::webdav && volume.secure.value_or(false))
        proto = ShareProtocol::webdavs;
    std::optional<int> port = volume.port;
    // A port equal to the protocol's default is dropped. For example, WebDAV on its default port
    // is stored with no port, and any other port is kept.
    if (port == proto.defaultPort())
        port.reset();
    // The line gets an empty name and a fresh id, does not ask every time, and is kept connected.
    return ShareSpec::make(QUuid::createUuid(), QString(), proto, volume.host, port, volume.share, volume.user, false,
                           true);
}

} // namespace

void ShareStore::save(MountedVolume volume)
{
    // Only a volume no line claims: a second press before the list caught up finds it
    // claimed. A second mount of a share that has a line is still unclaimed, and its new
    // line takes it.
    const bool unclaimed =
        std::any_of(m_otherVolumes.cbegin(), m_otherVolumes.cend(),
                    [&volume](const MountedVolume &other) { return other.mountPoint == volume.mountPoint; });
    if (!unclaimed)
        return;
    // No password is passed, so nothing is written to the keychain. Inside upsert, refreshMounts
    // lets the new line take the volume.
    upsert(lineFor(volume), std::nullopt);
}

void ShareStore::applyRetention()
{
    // SignalLog::prune drops the entries that retention() no longer allows, measured from now().
    setEvents(SignalLog::prune(m_events, retention(), now()));
    saveEvents();
}

void ShareStore::clearEvents()
{
    // The cleared log is saved too, so the entries do not come back at the next load.
    withMotion(Motion::spring(), [&] { setEvents({}); });
    saveEvents();
}

void ShareStore::clearEvents(const QSet<QUuid> &ids)
{
    QList<ActivityEvent> kept = m_events;
    // Ids that match no entry are ignored. An empty set keeps every entry, but the log is still
    // saved.
    kept.removeIf([&ids](const ActivityEvent &event) { return ids.contains(event.id); });
    withMotion(Motion::spring(), [&] { setEvents(kept); });
    saveEvents();
}
