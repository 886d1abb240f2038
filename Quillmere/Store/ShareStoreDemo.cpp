// A fixed, self-consistent set of lines for the developer modes. Once loaded, the store
// writes no file, saves no password, leaves the settings alone and touches no server.

#include "ShareStore.h"


#include <cmath>

namespace {

const QString StudioHost = QStringLiteral("studio-nas.local");
const QString StudioUser = QStringLiteral("maya");
const QString OfficeHost = QStringLiteral("fs01.corp.example.com");
const QString OfficeAccount = QStringLiteral("CORP;maya");
const QString ArchiveHost = QStringLiteral("10.20.0.8");
const QString DropHost = QStringLiteral("drop.example.net");
const QString PublicSource = QStringLiteral("//GUEST:@den-pc.local/Public");
// Every demo mount point is this prefix plus the last part of a path, as in /media/Projects.
const QString MountBase = QStringLiteral("/media/");
// A decimal terabyte in bytes, which sized multiplies by.
constexpr double Terabyte = 1e12;

QString leafOf(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // This gives the last non-empty part of the path, so "exports/archive" gives "archive" and
    // "drop/" gives "drop". A path that is empty or only slashes gives an empty string.
    return parts.isEmpty() ? QString() : parts.last();
}

QString smbSource(const ShareSpec &spec)
{
    // The source reads "//user@host/path". With an empty user it begins "//@".
    return QStringLiteral("//") + spec.user + QLatin1Char('@') + spec.host + QLatin1Char('/') + spec.path;
}

MountedVolume vol(const ShareSpec &spec, const QString &fsType)
{
    // The mount point comes from the path's last part, as in "/media/" + "Media" for the Media
    // Library line.
    return MountedVolume::make(MountBase + leafOf(spec.path), fsType, smbSource(spec));
}

VolumeHealth sized(double totalTB, double freeTB)
{
    // sized(8, 3.1) gives 8e12 total bytes and 3.1e12 free. The cast drops any fraction of a byte.
    return VolumeHealth::healthy(static_cast<qint64>(totalTB * Terabyte), static_cast<qint64>(freeTB * Terabyte));
}

ReachabilityTracker hist(const QDateTime &now, double base, double jitter, int count, const QSet<int> &gaps)
{
    // Two failures and forty samples are the same numbers the engine gives its trackers as
    // TrackerFailures and TrackerHistory.
    ReachabilityTracker tracker(2, 40);
    // Samples are 15 seconds apart. With count 40, the first is 600 seconds before now and the
    // last is 15 seconds before now.
    const QDateTime start = now.addSecs(-qint64(count) * 15);
    for (int i = 0; i < count; ++i) {
        std::optional<double> ms;
        if (!gaps.contains(i))
            ms = std::max(base + jitter * std::sin(0.7 * i) + 0.5 * jitter * std::cos(1.9 * i), 0.4);
        // An index in gaps records no latency, which the tracker counts as no answer.
        tracker.record(ms, start.addSecs(qint64(i) * 15));
    }
    return tracker;
}

ShareSpec demoShare(const QString &name, ShareProtocol proto, const QString &host, const QString &path,
                    const QString &user, bool askEveryTime, bool keepConnected)
{
    // Each demo line has a fresh id and no port of its own.
    return ShareSpec::make(QUuid::createUuid(), name, proto, host, std::nullopt, path, user, askEveryTime, keepConnected);
}

} // namespace

void ShareStore::loadDemo()
{
    // Demo mode is set before anything else, so the calls below and any they lead to find the flag
    // set. In that mode markConnected, refreshMounts and performMount return at once.
    m_demoMode = true;
    using Event = LinkMachine::Event;

    const ShareSpec projects = demoShare(QStringLiteral("Projects"), ShareProtocol::smb, StudioHost,
                                         QStringLiteral("Projects"), StudioUser, false, true);
    const ShareSpec media = demoShare(QStringLiteral("Media Library"), ShareProtocol::smb, StudioHost,
                                      QStringLiteral("Media"), StudioUser, false, true);
    const ShareSpec finance = demoShare(QStringLiteral("Finance"), ShareProtocol::smb, OfficeHost,
                                        QStringLiteral("Finance"), OfficeAccount, false, true);
    const ShareSpec backups = demoShare(QStringLiteral("Backups"), ShareProtocol::smb, StudioHost,
                                        QStringLiteral("Backups"), StudioUser, false, false);
    const ShareSpec archive = demoShare(QStringLiteral("Cold Archive"), ShareProtocol::nfs, ArchiveHost,
                                        QStringLiteral("exports/archive"), QString(), false, true);
    const ShareSpec drop = demoShare(QStringLiteral("Client Drop"), ShareProtocol::webdavs, DropHost,
                                     QStringLiteral("drop"), StudioUser, true, false);
    // Six lines are saved, and the routes below refer to them by id, so they must exist first.
    setShares({projects, media, finance, backups, archive, drop});

    const auto set = [this](const ShareSpec &share, const QList<Event> &events, const std::optional<MountedVolume> &volume,
                            const std::optional<VolumeHealth> &health) {
        // Each line gets a fresh runtime whose backoff starts at 5 seconds and stops at 300.
        ShareRuntime runtime{LinkMachine(share.keepConnected, Backoff{5.0, 300.0})};
        // The events go to the machine directly, not through apply, so the actions it returns are
        // dropped: no mount starts and no log entry or notice is made.
        for (const Event &event : events)
            runtime.machine.handle(event, scheduleNow());
        runtime.volume = volume;
        runtime.health = health;
        setRuntime(share.id, runtime);
    };
    // A server that answers followed by a mount that appears is what brings a line to connected.
    // Finance then loses both and keeps no volume. Archive goes stale and keeps its volume, and
    // drop gets no events at all.
    const QList<Event> up{Event::server(true), Event::mountAppeared()};
    set(projects, up, vol(projects, QStringLiteral("smbfs")), sized(8, 3.1));
    set(media, up, vol(media, QStringLiteral("smbfs")), sized(8, 0.9));
    set(backups, up, vol(backups, QStringLiteral("smbfs")), sized(4, 0.35));
    set(finance, up + QList<Event>{Event::server(false), Event::mountDisappeared()}, std::nullopt, std::nullopt);
    set(archive, up + QList<Event>{Event::mountStale()},
        MountedVolume::make(MountBase + QStringLiteral("archive"), QStringLiteral("nfs"),
                            ArchiveHost + QStringLiteral(":/exports/archive")),
        sized(20, 6));
    set(drop, {}, std::nullopt, std::nullopt);

    // The histories end now, so each server's newest sample is 15 seconds old.
    const QDateTime historyEnd = now();
    // Finance's nine newest samples (31 to 39) have no answer, archive misses two in the middle,
    // and the other two histories answer every time.
    m_servers = {
        {projects.serverKey(), hist(historyEnd, 2.4, 1.1, 40, {})},
        {finance.serverKey(), hist(historyEnd, 38, 9, 40, {31, 32, 33, 34, 35, 36, 37, 38, 39})},
        {archive.serverKey(), hist(historyEnd, 6, 2.5, 40, {17, 18})},
        {drop.serverKey(), hist(historyEnd, 84, 18, 40, {})},
    };
    // m_servers is assigned directly rather than through a setter, so the change is published
    // here.
    publish(&ShareStore::serversChanged);

    // This volume is held by no line, so save finds it among m_otherVolumes and can make a line of
    // it.
    m_otherVolumes = {MountedVolume::make(MountBase + QStringLiteral("Public"), QStringLiteral("smbfs"), PublicSource)};
    publish(&ShareStore::otherVolumesChanged);

    const Profile studio{QUuid::createUuid(), QStringLiteral("Studio"), QStringLiteral("building.2"),
                         {projects.id, media.id, backups.id, archive.id}, false};
    const Profile home{QUuid::createUuid(), QStringLiteral("Home"), QStringLiteral("house"), {media.id, drop.id}, true};
    const Profile vpn{QUuid::createUuid(), QStringLiteral("VPN"), QStringLiteral("lock.shield"),
                      {finance.id, projects.id, drop.id}, false};
    setProfiles({studio, home, vpn});
    // Studio is made active, which matches the log entry below about switching to that route.
    setActiveProfileID(studio.id);

    using Kind = ActivityEvent::Kind;
    // One instant is used for every entry, so each age is counted from the same time.
    const QDateTime at = now();
    const QString lostFinance = QStringLiteral("Lost connection to ") + finance.displayURL();
    const auto entry = [&at](qint64 age, Kind kind, const std::optional<QString> &name, const QString &message) {
        // An age of 60 places the entry one minute before at, and 86400 places it one day before.
        return ActivityEvent{QUuid::createUuid(), at.addSecs(-age), kind, name, message};
    };
    // Entries are listed newest first, with ages rising from one minute to 27 hours.
    setEvents({
        entry(60, Kind::dropped, finance.name, lostFinance),
        entry(72, Kind::serverDown, std::nullopt, OfficeHost + QStringLiteral(" stopped answering")),
        entry(240, Kind::dropped, archive.name, QStringLiteral("The file system stopped answering")),
        entry(2280, Kind::recovered, projects.name, QStringLiteral("Back online")),
        entry(2286, Kind::serverUp, std::nullopt, StudioHost + QStringLiteral(" is reachable again")),
        entry(2340, Kind::info, std::nullopt, QStringLiteral("Computer woke from sleep")),
        entry(9720, Kind::mounted, backups.name, QStringLiteral("Mounted at /media/Backups")),
        entry(9900, Kind::profile, std::nullopt, QStringLiteral("Switched to the Studio route")),
        entry(9960, Kind::mounted, media.name, QStringLiteral("Mounted at /media/Media")),
        entry(9972, Kind::mounted, projects.name, QStringLiteral("Mounted at /media/Projects")),
        entry(86400, Kind::unmounted, drop.name, QStringLiteral("Ejected")),
        entry(90000, Kind::failed, drop.name, QStringLiteral("The server didn’t accept the user name or password.")),
        entry(91800, Kind::recovered, finance.name, QStringLiteral("Back online")),
        entry(92040, Kind::dropped, finance.name, lostFinance),
        entry(97200, Kind::info, std::nullopt, QStringLiteral("Network changed")),
    });
}

void ShareStore::demoProbe(ShareSpec spec, std::optional<double> latency)
{
    // Outside demo mode a simulated probe is ignored.
    if (!m_demoMode)
        return;
    const QString key = spec.serverKey();
    // A server with no tracker yet starts with a fresh one, which has two failures and forty
    // samples.
    ReachabilityTracker tracker = m_servers.value(key, ReachabilityTracker(2, 40));
    // No latency counts as no answer. The result is true when the server comes back, false when it
    // is marked down, and empty when nothing changed.
    const std::optional<bool> change = tracker.record(latency, now());
    if (change) {
        if (*change)
            log(ActivityEvent::Kind::serverUp, std::nullopt, serverLabel(spec) + QStringLiteral(" is reachable again"));
        else
            log(ActivityEvent::Kind::serverDown, std::nullopt, serverLabel(spec) + QStringLiteral(" stopped answering"));
        // The log is saved only when an entry was added.
        saveEvents();
    }
    // The tracker is a copy, so it is written back on every call, even with no change, to keep the
    // new sample.
    m_servers.insert(key, tracker);
    publish(&ShareStore::serversChanged);
    // With no change the lines are not told anything.
    if (!change)
        return;
    // The loops run over a copy of the lines taken once, before apply runs for any of them.
    const QList<ShareSpec> shares = m_shares;
    for (const ShareSpec &share : shares) {
        // Every line whose server key matches gets the server's new state.
        if (share.serverKey() == key)
            apply(LinkMachine::Event::server(*change), share.id);
    }
    // A demo server that answers again answers for its volumes too: no health check runs
    // in the demo to tell its lines so.
    for (const ShareSpec &share : shares) {
        const ShareRuntime *runtime = runtimeOf(share.id);
        if (*change && share.serverKey() == key && runtime && runtime->volume)
            apply(LinkMachine::Event::mountResponsive(), share.id);
    }
}

void ShareStore::demoMounted(ShareSpec spec, double totalTB, double freeTB)
{
    if (!m_demoMode)
        return;
    QString leaf = leafOf(spec.path);
    // A path with no last part falls back to the line's name, so the mount point becomes "/media/"
    // followed by that name.
    if (leaf.isEmpty())
        leaf = spec.name;
    // A line with no runtime records no volume. The log entry is still made, and apply returns
    // early for it.
    if (ShareRuntime *runtime = runtimeOf(spec.id)) {
        runtime->volume = MountedVolume::make(MountBase + leaf, spec.proto.fsTypeName(), smbSource(spec));
        runtime->health = sized(totalTB, freeTB);
        // The busy flag is cleared here because no real mount will finish and clear it.
        runtime->busy = false;
        publish(&ShareStore::runtimeChanged);
    }
    // The message uses the same mount point as the volume recorded just above.
    log(ActivityEvent::Kind::mounted, spec.name, QStringLiteral("Mounted at ") + MountBase + leaf);
    saveEvents();
    // A demonstration volume answers at once: its sizes are known already.
    apply(LinkMachine::Event::mountSucceeded(), spec.id);
    apply(LinkMachine::Event::mountResponsive(), spec.id);
}

void ShareStore::forgetDemoVolume(const QUuid &id)
{
    // No demo check is made here, since both callers check first.
    if (ShareRuntime *runtime = runtimeOf(id)) {
        runtime->volume.reset();
        runtime->health.reset();
        publish(&ShareStore::runtimeChanged);
    }
}

void ShareStore::demoDropped(ShareSpec spec)
{
    if (!m_demoMode)
        return;
    // The volume and health are cleared before the machine hears that the mount is gone. Any drop
    // entry or notice comes from the actions apply carries out.
    forgetDemoVolume(spec.id);
    apply(LinkMachine::Event::mountDisappeared(), spec.id);
}

void ShareStore::demoEjected(ShareSpec spec)
{
    if (!m_demoMode)
        return;
    // An eject clears the volume and is logged here. No event goes to the machine.
    forgetDemoVolume(spec.id);
    log(ActivityEvent::Kind::unmounted, spec.name, QStringLiteral("Ejected"));
    saveEvents();
}

void ShareStore::clearDemo()
{
    // Outside demo mode the user's real lines are left alone.
    if (!m_demoMode)
        return;
    // Lines, routes, events and found volumes are emptied, but demo mode stays on, so the demo
    // guards keep returning early.
    setShares({});
    setProfiles({});
    setEvents({});
    m_otherVolumes.clear();
    publish(&ShareStore::otherVolumesChanged);
    // No route remains, so none is active.
    setActiveProfileID(std::nullopt);
}

const QList<DiscoveredServer> &ShareStore::demoStations()
{
    // The list is built once, on the first call. The returned reference stays valid for the rest
    // of the program.
    static const QList<DiscoveredServer> stations{
        {QStringLiteral("Studio NAS"), ShareProtocol::smb, StudioHost, 445},
        {QStringLiteral("Den PC"), ShareProtocol::smb, QStringLiteral("den-pc.local"), 445},
        {QStringLiteral("Render Box"), ShareProtocol::afp, QStringLiteral("render-box.local"), 548},
        {QStringLiteral("Storage Box"), ShareProtocol::webdav, QStringLiteral("storage-box.local"), 5005},
    };
    return stations;
}
