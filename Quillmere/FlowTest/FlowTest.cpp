/*
 * Runs scripted end-to-end checks against the store's demo data when QUILLMERE_FLOWTEST is set,
 * then ends the process. flows saves a draft, then waits 0.08 on the store's clock. afterFirstSave
 * then runs lineChecks, then routeChecks, then logChecks, but logChecks runs only if the demo
 * routes were found. finish writes and prints the report and calls the exit callback. Every check
 * goes through step, which records a ✓ or ✗ line and counts failures. m_line and m_countBefore
 * carry the saved line and the starting count across the stages.
 */
#include "FlowTest.h"

#include "ShareDraft.h"
#include "ShareStore.h"
#include "SignalLog.h"

#include <QDir>
#include <QSaveFile>
#include <QTimeZone>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

// Surrounding spaces, a port, a space in the path and a trailing slash test the address parsing.
// Later checks expect the name "Renders 2026" and port 10445.
const QString FlowTest::sampleAddress = QStringLiteral("  smb://maya@studio-nas.local:10445/Renders 2026/ ");

namespace {

// The name the line is renamed to in the edit check. Every later lookup by name uses it.
const QString Renders = QStringLiteral("Renders");

// Linear scan of the store's whole event list.
bool hasEvent(const ShareStore &store, ActivityEvent::Kind kind, const QString &shareName)
{
    for (const ActivityEvent &event : store.events()) {
        if (event.kind == kind && event.shareName == shareName)
            return true;
    }
    return false;
}

// Returns a copy of the first profile with that name, or nullopt when none matches.
std::optional<Profile> routeNamed(const ShareStore &store, const QString &name)
{
    for (const Profile &route : store.profiles()) {
        if (route.name == name)
            return route;
    }
    return std::nullopt;
}

std::optional<Profile> routeWithID(const ShareStore &store, const QUuid &id)
{
    for (const Profile &route : store.profiles()) {
        if (route.id == id)
            return route;
    }
    return std::nullopt;
}

} // namespace

void FlowTest::run()
{
    // Without the variable, nothing is loaded or scheduled.
    if (!qEnvironmentVariableIsSet("QUILLMERE_FLOWTEST"))
        return;
    ShareStore &store = ShareStore::shared();
    store.loadDemo();
    // The callback flushes stdout before std::exit so the printed report is not lost in a buffer.
    auto *test = new FlowTest(store, qEnvironmentVariable("QUILLMERE_FLOWTEST"), [](int status) {
        std::fflush(stdout);
        std::exit(status);
    });
    // Deferred until the event loop runs. With the store as context, the call is dropped if the
    // store is destroyed first.
    QTimer::singleShot(0, &store, [test] { test->flows(); });
}

FlowTest::FlowTest(ShareStore &store, const QString &folder, Exit exit)
    : m_store(store)
    , m_folder(folder)
    , m_exit(std::move(exit))
{
}

void FlowTest::step(bool ok, const QString &label)
{
    m_lines.append((ok ? QStringLiteral("✓ ") : QStringLiteral("✗ ")) + label);
    if (!ok)
        ++m_failed;
}

void FlowTest::flows()
{
    // Taken before the save, so the add check counts relative to whatever the demo data holds.
    m_countBefore = m_store.shares().size();
    ShareDraft draft;
    draft.address = sampleAddress;
    draft.askEveryTime = false;
    draft.keepConnected = true;
    step(draft.verdict().isReady(), QStringLiteral("address bar parses a pasted address with port, space and trailing slash"));

    const std::optional<ShareSpec> line = draft.spec(QUuid::createUuid());
    // Without a spec, nothing else can run: one failure is recorded and the report is written at
    // once.
    if (!line) {
        step(false, QStringLiteral("draft produced a spec"));
        finish();
        return;
    }
    m_line = *line;
    m_store.upsert(m_line, QStringLiteral("kept-out-of-store"));
    // The line checks wait for this tick of the store's clock rather than running straight after
    // upsert.
    m_store.services().clock->after(0.08, &m_store, [this] { afterFirstSave(); });
}

void FlowTest::afterFirstSave()
{
    lineChecks();
    // finish runs on both branches, so the exit callback is always reached.
    if (routeChecks())
        logChecks();
    finish();
}

void FlowTest::lineChecks()
{
    using Kind = ShareStatus::Kind;
    ShareStore &store = m_store;
    const ShareSpec &line = m_line;
    // Queries the store on every call, because each store call below changes the line's status.
    const auto status = [&] { return store.status(line); };

    const std::optional<ShareSpec> added = store.share(QStringLiteral("Renders 2026"));
    step(store.shares().size() == m_countBefore + 1 && added && added->port == 10445,
         QStringLiteral("Save adds one line with its port"));
    step(store.toast() && store.toast()->text == QStringLiteral("Added “Renders 2026”"),
         QStringLiteral("toast confirms the add"));
    step(status().kind == Kind::idle && status().continuity() == LineContinuity::dotted,
         QStringLiteral("new line starts dotted (not mounted)"));

    // Reusing line.id makes upsert replace the line, so the count must stay at one above the
    // start.
    ShareDraft edit = ShareDraft::editing(line);
    edit.name = Renders;
    const std::optional<ShareSpec> renamed = edit.spec(line.id);
    if (renamed)
        store.upsert(*renamed, std::nullopt);
    const std::optional<ShareSpec> named = store.share(Renders);
    step(renamed && store.shares().size() == m_countBefore + 1 && named && named->id == line.id,
         QStringLiteral("Edit renames in place"));

    store.mount(line);
    step(status().kind == Kind::connecting && status().continuity() == LineContinuity::dashed,
         QStringLiteral("Connect shows a dashed line while mounting"));
    store.demoMounted(line, 8.0, 3.1);
    step(status().kind == Kind::connected && store.isMounted(line), QStringLiteral("mount completes → solid line"));
    step(!store.events().isEmpty() && store.events().first().kind == ActivityEvent::Kind::mounted,
         QStringLiteral("signal log records the connection"));

    // One answered probe, then one missed probe (nullopt). The checks expect a single miss to keep
    // the line connected and a second miss to report the server down.
    store.demoProbe(line, 2.2);
    store.demoProbe(line, std::nullopt);
    step(status().kind == Kind::connected, QStringLiteral("one missed check is noise"));
    store.demoProbe(line, std::nullopt);
    step(status().kind == Kind::serverDown && status().continuity() == LineContinuity::broken,
         QStringLiteral("two missed checks → broken line"));
    const std::optional<QString> stamp = store.gapStamp(line);
    step(stamp && stamp->startsWith(QStringLiteral("▼ ")), QStringLiteral("broken line carries a drop time stamp"));
    step(hasEvent(store, ActivityEvent::Kind::dropped, Renders), QStringLiteral("drop logged"));

    // Tearing down the mount while the server is down must keep the serverDown status.
    store.demoDropped(line);
    step(status().kind == Kind::serverDown,
         QStringLiteral("mount torn down while server is down: still waiting for the server"));
    store.demoProbe(line, 2.4);
    step(status().kind == Kind::connecting, QStringLiteral("server answers → reconnect starts at once"));
    store.demoMounted(line, 8.0, 3.1);
    step(status().kind == Kind::connected && hasEvent(store, ActivityEvent::Kind::recovered, Renders),
         QStringLiteral("reconnected and recovery logged"));

    // Here an unexpected drop with keepConnected on must give the waiting status. A pass is
    // appended directly as a ✓ line, which report counts as passed. A failure includes the status
    // text.
    store.demoDropped(line);
    if (status().kind == Kind::waiting)
        m_lines.append(QStringLiteral("✓ unexpected drop schedules a retry"));
    else
        step(false, QStringLiteral("unexpected drop schedules a retry (%1)").arg(status().text()));

    store.setKeepConnected(line, false);
    const std::optional<ShareSpec> kept = store.share(Renders);
    step(status().kind == Kind::idle && kept && !kept->keepConnected,
         QStringLiteral("Keep connected off → line goes idle, no retry"));

    // Restores keepConnected before mounting and ejecting. The check expects a user eject to end
    // idle even with keepConnected on.
    store.setKeepConnected(line, true);
    store.mount(line);
    store.demoMounted(line, 8.0, 3.1);
    store.unmount(line, false);
    store.demoEjected(line);
    step(status().kind == Kind::idle, QStringLiteral("Eject → idle (no automatic reconnect)"));
}

// False when the demo routes are missing: the run ends there.
bool FlowTest::routeChecks()
{
    using Kind = ShareStatus::Kind;
    ShareStore &store = m_store;
    const ShareSpec &line = m_line;

    const std::optional<Profile> home = routeNamed(store, QStringLiteral("Home"));
    const std::optional<Profile> studio = routeNamed(store, QStringLiteral("Studio"));
    if (!home || !studio) {
        step(false, QStringLiteral("demo routes present"));
        return false;
    }

    // Records which lines were mounted before the switch, so the ejected ones can be told apart
    // from lines that were never mounted.
    QSet<QUuid> mountedBefore;
    for (const ShareSpec &spec : store.shares()) {
        if (store.isMounted(spec))
            mountedBefore.insert(spec.id);
    }
    store.activate(*home);
    step(store.activeProfileID() == home->id, QStringLiteral("route switch makes Home active"));

    int ejected = 0;
    bool allIdle = true;
    for (const ShareSpec &spec : store.shares()) {
        // Only lines that were mounted and are not on Home count. With none, allIdle stays true
        // and the label shows 0.
        if (mountedBefore.contains(spec.id) && !home->shareIDs.contains(spec.id)) {
            ++ejected;
            allIdle = allIdle && store.status(spec).kind == Kind::idle;
        }
    }
    step(allIdle, QStringLiteral("Home ejects the lines not on it (%1)").arg(ejected));
    const std::optional<ShareSpec> clientDrop = store.share(QStringLiteral("Client Drop"));
    step(clientDrop && store.status(*clientDrop).kind == Kind::connecting, QStringLiteral("Home connects its own lines"));

    // Takes the first profile event in list order. The earlier mount check reads first() as the
    // latest entry.
    std::optional<ActivityEvent> switched;
    for (const ActivityEvent &event : store.events()) {
        if (event.kind == ActivityEvent::Kind::profile) {
            switched = event;
            break;
        }
    }
    step(switched && switched->message == QStringLiteral("Switched to the Home route"),
         QStringLiteral("route switch logged"));

    // Two toggles of the same route: the first must add the line, the second must remove it.
    store.toggle(line, studio->id);
    std::optional<Profile> studioNow = routeWithID(store, studio->id);
    step(studioNow && studioNow->shareIDs.contains(line.id), QStringLiteral("chip puts a line on a route"));
    store.toggle(line, studio->id);
    studioNow = routeWithID(store, studio->id);
    step(studioNow && !studioNow->shareIDs.contains(line.id), QStringLiteral("chip takes it off again"));

    // Treats the last profile as the one just added. The checks expect its name to be none of the
    // three demo names.
    store.addProfile();
    const std::optional<Profile> newRoute =
        store.profiles().isEmpty() ? std::nullopt : std::optional<Profile>(store.profiles().last());
    const QString newName = newRoute ? newRoute->name : QString();
    const QStringList demoNames{QStringLiteral("Studio"), QStringLiteral("Home"), QStringLiteral("VPN")};
    step(newRoute && !demoNames.contains(newName), QStringLiteral("new route gets an unused name (%1)").arg(newName));

    // Makes the new route active before deleting it, so the check covers the active ID being
    // cleared.
    if (newRoute) {
        store.setActiveProfileID(newRoute->id);
        store.deleteProfile(newRoute->id);
    }
    step(newRoute && !store.activeProfileID() && !routeWithID(store, newRoute->id),
         QStringLiteral("deleting the active route clears it"));

    // Puts the line on Home first, so deleting it must also take it off a route.
    store.toggle(line, home->id);
    store.deleteShare(line);
    bool lineGone = true;
    for (const ShareSpec &spec : store.shares())
        lineGone = lineGone && spec.id != line.id;
    for (const Profile &route : store.profiles())
        lineGone = lineGone && !route.shareIDs.contains(line.id);
    step(lineGone, QStringLiteral("remove line → gone from routes too"));

    // Runs only when the store lists other mounted volumes. It passes if any share then has the
    // volume's host, with the volume's share name as its path.
    if (!store.otherVolumes().isEmpty()) {
        const MountedVolume volume = store.otherVolumes().first();
        store.save(volume);
        bool adopted = false;
        for (const ShareSpec &spec : store.shares())
            adopted = adopted || (spec.host == volume.host && spec.path == volume.share);
        step(adopted, QStringLiteral("Save to Quillmere adopts a file-manager mount"));
    }
    return true;
}

void FlowTest::logChecks()
{
    using Kind = ShareStatus::Kind;
    ShareStore &store = m_store;

    QList<ActivityEvent> drops;
    for (const ActivityEvent &event : store.events()) {
        if (SignalLog::includes(SignalLog::Filter::drops, event.kind))
            drops.append(event);
    }
    // Starts false on an empty list, so the check fails if there are no drop entries at all.
    bool allDrops = !drops.isEmpty();
    for (const ActivityEvent &event : drops)
        allDrops = allDrops && SignalLog::marker(event.kind) == SignalLog::Marker::drop;
    step(allDrops, QStringLiteral("Drops filter only shows ▼ entries"));

    qsizetype grouped = 0;
    // The per-day group sizes must add up to the total; an entry lost or repeated by grouping
    // changes the sum.
    for (const SignalLog::Day &day : SignalLog::byDay(store.events(), QTimeZone::systemTimeZone()))
        grouped += day.events.size();
    step(grouped == store.events().size(), QStringLiteral("day grouping keeps every entry"));

    store.clearEvents();
    step(store.events().isEmpty(), QStringLiteral("Clear empties the log"));

    // Seven statuses that must fall into exactly four distinct continuities.
    const QList<ShareStatus> statuses{
        ShareStatus::of(Kind::connected), ShareStatus::of(Kind::connecting), ShareStatus::waiting(std::nullopt),
        ShareStatus::of(Kind::serverDown), ShareStatus::of(Kind::stale),     ShareStatus::failed(std::nullopt),
        ShareStatus::of(Kind::idle),
    };
    QList<LineContinuity> continuities;
    for (const ShareStatus &each : statuses) {
        if (!continuities.contains(each.continuity()))
            continuities.append(each.continuity());
    }
    step(continuities.size() == 4, QStringLiteral("statuses map onto solid/dashed/broken/dotted"));
}

QString FlowTest::report() const
{
    // Passed is every line minus the failures. For example, 30 lines with 2 failures gives "28
    // passed, 2 failed".
    return m_lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n%1 passed, %2 failed\n").arg(m_lines.size() - m_failed).arg(m_failed);
}

// Writes flow.txt through QSaveFile, which replaces the file only on commit. If the file can't be
// opened, the report is still printed. The exit status is 0 only with no failures.
void FlowTest::finish()
{
    const QString text = report();
    QDir().mkpath(m_folder);
    QSaveFile file(QDir(m_folder).filePath(QStringLiteral("flow.txt")));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.toUtf8());
        file.commit();
    }
    const QByteArray printed = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(printed.constData(), 1, size_t(printed.size()), stdout);
    std::fflush(stdout);
    m_exit(m_failed == 0 ? 0 : 1);
}
