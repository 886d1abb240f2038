// Measures the live engine on local servers: 20 kept lines spread over the SMB, WebDAV and
// NFS test servers, mounted and then left idle; the CPU time and peak memory of the
// process over the idle period, the longest event-loop stall, and how long the store
// takes to notice a killed server and to reconnect after its restart.
//
// With --freeze SECONDS [--interval SECONDS] it measures a hung server instead: 8 kept
// lines on the SMB server, which is stopped (SIGSTOP) for that long and then resumed; how
// long the lines take to go out, and from the resume until every line is back.
//
// Run through bench/live-engine, which starts the servers and the session around it.

#include "LiveKit.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTest>

#include <unistd.h>

#include <cstdio>

namespace {

// A snapshot of this process's resource use read from /proc; two snapshots taken around an
// interval give the CPU time spent in it.
struct Usage
{
    double cpuSeconds = 0; // user + system
    // VmHWM from /proc/self/status: the highest resident size the process has reached so far, in
    // KiB, so it never falls between snapshots.
    qint64 peakRssKiB = 0;
    qint64 rssKiB = 0;
    int threads = 0;
};

// Reads /proc/self/stat and /proc/self/status; a file that fails to open, or a stat line too short
// to parse, leaves its fields at zero rather than failing.
Usage usage()
{
    Usage result;
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        // The fields after the command name, which may hold spaces, in parentheses.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // The split starts at the state field, so indices 11 and 12 are utime and stime, both
        // counted in clock ticks; dividing by the tick rate gives seconds: 250 + 50 ticks at 100
        // per second make 3.0 s.
        if (fields.size() > 12) {
            const double ticks = double(::sysconf(_SC_CLK_TCK));
            result.cpuSeconds = (fields.at(11).toDouble() + fields.at(12).toDouble()) / ticks;
        }
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            // simplified() folds the tabs and runs of spaces, so a line such as "VmHWM:  1234 kB"
            // splits into the label, the number and the unit.
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() < 2)
                continue;
            if (parts.first() == "VmHWM:")
                result.peakRssKiB = parts.at(1).toLongLong();
            else if (parts.first() == "VmRSS:")
                result.rssKiB = parts.at(1).toLongLong();
            else if (parts.first() == "Threads:")
                result.threads = parts.at(1).toInt();
        }
    }
    return result;
}

// Prints one line and flushes at once, so each result shows up in order and is not lost in a
// buffer when stdout is a pipe and the process exits early.
void say(const char *format, auto... arguments)
{
    std::printf(format, arguments...);
    std::printf("\n");
    std::fflush(stdout);
}

// Waits by running a nested event loop rather than sleeping, so the store's timers, probes and
// signals keep working while the time passes.
void runFor(int seconds)
{
    QEventLoop loop;
    QTimer::singleShot(std::chrono::seconds(seconds), &loop, &QEventLoop::quit);
    loop.exec();
}

// One "name ms" entry per line, in the order of `lines`; a line with no recorded time shows -1.
QStringList timesOf(const QList<ShareSpec> &lines, const QHash<QUuid, qint64> &times)
{
    QStringList text;
    for (const ShareSpec &spec : lines)
        text << QStringLiteral("%1 %2").arg(spec.name).arg(times.value(spec.id, -1));
    return text;
}

// A folder of a share that the server's own users may read, as a line of its own.
ShareSpec folderLine(const QString &address, const QString &folder, const QString &name)
{
    // mkpath also succeeds when the folder already exists, so a second run reuses it; the
    // permissions give the folder mode 0755.
    QDir(folder).mkpath(name);
    QFile::setPermissions(folder + u'/' + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                    | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                    | QFile::ExeOther);
    return Live::line(address + u'/' + name, QStringLiteral("SMB ") + name, true);
}

// Returns 0 once every line is back within 300 s of the thaw, and 1 otherwise or when a setup step
// fails.
int measureFreeze(LiveDesktop &desktop, int freezeSeconds, int interval)
{
    LiveStore live;
    live->settings().setProbeInterval(interval);
    live->start();
    QList<ShareSpec> lines;
    // Seven folders named line01 to line07 (the number padded to two digits, 7 giving "07"), plus
    // the second share below, make the 8 lines.
    for (int i = 1; i <= 7; ++i)
        lines << folderLine(Live::env("QUILLMERE_TEST_SMB_URL"), Live::env("QUILLMERE_TEST_SMB_DIR"),
                            QStringLiteral("line%1").arg(i, 2, 10, QLatin1Char('0')));
    lines << Live::line(Live::env("QUILLMERE_TEST_SMB_SECOND_URL"), QStringLiteral("SMB archive"), true);
    for (const ShareSpec &spec : std::as_const(lines))
        live->upsert(spec, Live::password());
    // The mounts read the keyring, so the password must land first; a timeout here only prints a
    // warning and the run goes on.
    if (!QTest::qWaitFor([] { return !keyringItems(QStringLiteral("127.0.0.1")).isEmpty(); }, 30000))
        say("measure_live_engine: the keyring did not take the password");
    live->mountAll();
    // A line counts as answering only when it is connected, has a volume and its runtime entry
    // reports health; the idle measurement in main does not require the health check.
    const auto all = [&](auto test) { return std::all_of(lines.cbegin(), lines.cend(), test); };
    const auto answering = [&](const ShareSpec &spec) {
        return live.status(spec) == ShareStatus::Kind::connected && live.volume(spec)
            && live->runtime().value(spec.id).health;
    };
    // Up to 180 s for every line; on a timeout each line's status is printed so the failure can be
    // told apart.
    if (!QTest::qWaitFor([&] { return all(answering); }, 180000)) {
        for (const ShareSpec &spec : std::as_const(lines))
            say("  %s: %s", qPrintable(spec.name), qPrintable(live->status(spec).text()));
        say("measure_live_engine: not every line connected");
        return 1;
    }
    say("probe every %d s: %lld SMB lines connected", interval, qsizetype(lines.size()));

    // Each line's moments, as they come: out (any status but connected) and back.
    QElapsedTimer clock;
    // Milliseconds since the freeze command was sent; only the first moment a line is not
    // connected is kept.
    QHash<QUuid, qint64> out;
    QHash<QUuid, qint64> back;
    // Until the thaw, reconnections are not recorded, so a line that flickers during the freeze
    // does not count as back.
    bool thawed = false;
    // The store is the context object, so the handler is dropped together with the store; it reads
    // the locals by reference, which stay alive until this function returns.
    QObject::connect(live.operator->(), &ShareStore::runtimeChanged, live.operator->(), [&] {
        for (const ShareSpec &spec : std::as_const(lines)) {
            const bool connected = live.status(spec) == ShareStatus::Kind::connected;
            if (!connected && !out.contains(spec.id))
                out[spec.id] = clock.elapsed();
            if (connected && thawed && !back.contains(spec.id))
                back[spec.id] = clock.elapsed();
        }
    });
    // Only the notifications that arrive after this point are counted and printed below.
    const qsizetype noticesBefore = desktop.notifications().received.size();
    // The clock starts before the freeze command, so the times include how long the command took.
    clock.start();
    if (!Live::serverCommand(QStringLiteral("freeze"), QStringLiteral("smb"))) {
        say("measure_live_engine: could not freeze the SMB server");
        return 1;
    }
    const bool allOut = QTest::qWaitFor([&] { return out.size() == lines.size(); }, freezeSeconds * 1000);
    // With no line out the first time shows -1; the last time is printed only when every line went
    // out within the freeze.
    say("freeze to the first line out: %lld ms; to all %lld out: %s", out.isEmpty() ? -1 : *std::min_element(out.cbegin(), out.cend()),
        qsizetype(lines.size()),
        allOut ? qPrintable(QString::number(*std::max_element(out.cbegin(), out.cend())) + QStringLiteral(" ms"))
               : "not within the freeze");
    // Sleeps for the rest of the freeze using whole elapsed seconds: a 60 s freeze with 12.5 s
    // already gone waits max(0, 60 - 12) = 48 s more.
    runFor(int(std::max<qint64>(0, freezeSeconds - clock.elapsed() / 1000)));
    const std::optional<ActivityEvent> down =
        live.first(ActivityEvent::Kind::serverDown, std::nullopt, QStringLiteral("127.0.0.1"));
    say("frozen for %lld ms; the server called down: %s", clock.elapsed(), down ? "yes" : "no");

    if (!Live::serverCommand(QStringLiteral("thaw"), QStringLiteral("smb"))) {
        say("measure_live_engine: could not thaw the SMB server");
        return 1;
    }
    // Times from here on are counted from the thaw; a line that is connected at the thaw, never
    // having gone out or having already come back, counts as back at 0 ms.
    clock.restart();
    thawed = true;
    back.clear();
    for (const ShareSpec &spec : std::as_const(lines)) {
        if (live.status(spec) == ShareStatus::Kind::connected)
            back[spec.id] = 0;
    }
    const bool allBack = QTest::qWaitFor([&] { return back.size() == lines.size(); }, 300000);
    const qint64 allBackMs = back.isEmpty() ? -1 : *std::max_element(back.cbegin(), back.cend());
    // Leaves 3 s for the notifications that follow the last reconnections to arrive before they
    // are counted.
    QTest::qWait(3000);
    say("probe every %d s, frozen %d s: thaw to every line back: %s", interval, freezeSeconds,
        allBack ? qPrintable(QString::number(allBackMs) + QStringLiteral(" ms")) : "not within 300 s");
    say("  each line back (ms after the thaw): %s", qPrintable(timesOf(lines, back).join(QStringLiteral(", "))));
    say("  notices during the freeze and after: %lld",
        desktop.notifications().received.size() - noticesBefore);
    for (qsizetype i = noticesBefore; i < desktop.notifications().received.size(); ++i)
        say("    %s | %s", qPrintable(desktop.notifications().received.at(i).summary),
            qPrintable(desktop.notifications().received.at(i).body));
    // The mounts are removed before returning so they do not outlive the process.
    Live::unmountEverything();
    return allBack ? 0 : 1;
}

// One test server: its label, which also picks out the SMB lines, its share address, the local
// folder where the line folders are made, and how many lines it gets.
struct Server
{
    QString name;
    QString address;
    QString folder;
    int lines = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int idleSeconds = 300;
    const QStringList arguments = app.arguments();
    // Default 300 s, at least 10; a value that is not a number reads as 0 and so becomes 10.
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--idle")); at >= 0 && at + 1 < arguments.size())
        idleSeconds = std::max(10, arguments.at(at + 1).toInt());
    int freezeSeconds = 0;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--freeze")); at >= 0 && at + 1 < arguments.size())
        freezeSeconds = std::max(1, arguments.at(at + 1).toInt());
    int interval = 5;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--interval")); at >= 0 && at + 1 < arguments.size())
        interval = std::max(5, arguments.at(at + 1).toInt());
    // Exit status 2 sets a missing environment apart from a failed measurement, which gives 1.
    if (!Live::haveServers()) {
        say("measure_live_engine: run me through bench/live-engine");
        return 2;
    }

    LiveDesktop desktop;
    if (!desktop.start()) {
        say("measure_live_engine: %s", qPrintable(desktop.error()));
        return 1;
    }
    if (freezeSeconds > 0)
        return measureFreeze(desktop, freezeSeconds, interval);

    LiveStore live;
    live->start();

    // 7 + 7 + 6 folders make the 20 lines that the summary below reports.
    const QList<Server> servers = {
        {QStringLiteral("smb"), Live::env("QUILLMERE_TEST_SMB_URL"), Live::env("QUILLMERE_TEST_SMB_DIR"), 7},
        {QStringLiteral("dav"), Live::env("QUILLMERE_TEST_DAV_URL"), Live::env("QUILLMERE_TEST_DAV_DIR"), 7},
        {QStringLiteral("nfs"), Live::env("QUILLMERE_TEST_NFS_URL"), Live::env("QUILLMERE_TEST_NFS_DIR"), 6},
    };
    // Each line is a folder of its server's share; the servers' own users may read them.
    QList<ShareSpec> lines;
    QList<ShareSpec> smbLines;
    for (const Server &server : servers) {
        for (int i = 1; i <= server.lines; ++i) {
            const QString folder = QStringLiteral("line%1").arg(i, 2, 10, QLatin1Char('0'));
            QDir(server.folder).mkpath(folder);
            QFile::setPermissions(server.folder + u'/' + folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                                    | QFile::ReadGroup | QFile::ExeGroup
                                                                    | QFile::ReadOther | QFile::ExeOther);
            ShareSpec spec = Live::line(server.address + u'/' + folder,
                                        QStringLiteral("%1 %2").arg(server.name.toUpper(), folder), true);
            lines << spec;
            // The SMB lines are kept apart for the kill and restart checks, which touch only that
            // server.
            if (server.name == u"smb")
                smbLines << spec;
        }
    }
    // One keyring item per server, account and protocol: the first line of each protocol
    // makes it, the others update it. A mount reads the keyring, so the items come first.
    const auto itemFor = [](const QString &protocol) {
        const QList<KeyringItem> items = keyringItems(QStringLiteral("127.0.0.1"));
        return std::any_of(items.cbegin(), items.cend(), [&](const KeyringItem &item) {
            return item.attributes.value(QStringLiteral("protocol")) == protocol;
        });
    };
    for (const ShareSpec &spec : std::as_const(lines))
        live->upsert(spec, Live::password());
    if (!QTest::qWaitFor([&] { return itemFor(QStringLiteral("smb")) && itemFor(QStringLiteral("http")); }, 30000))
        say("measure_live_engine: the keyring did not take the passwords");

    // This clock covers the whole mount, from mountAll until every line is connected.
    QElapsedTimer clock;
    clock.start();
    live->mountAll();
    // Here a line counts as connected when its status is connected and it has a volume; runtime
    // health is not checked.
    const auto connected = [&](const QList<ShareSpec> &which) {
        return std::all_of(which.cbegin(), which.cend(), [&](const ShareSpec &spec) {
            return live.status(spec) == ShareStatus::Kind::connected && live.volume(spec);
        });
    };
    if (!QTest::qWaitFor([&] { return connected(lines); }, 180000)) {
        for (const ShareSpec &spec : std::as_const(lines))
            say("  %s: %s", qPrintable(spec.name), qPrintable(live->status(spec).text()));
        say("measure_live_engine: not every line connected");
        Live::unmountEverything();
        return 1;
    }
    say("lines: %lld (SMB 7, WebDAV 7, NFS 6), all connected after %lld ms", qsizetype(lines.size()),
        clock.elapsed());

    // Idle: the loop ticks, probes the three servers every 5 s and checks the 20 volumes.
    // The stall meter's own timer would cost CPU, so it watches a shorter window afterwards.
    const int passesBefore = live.probePasses();
    // The CPU share comes from the difference between two snapshots over the wall time: 1.5 s of
    // CPU over 300 s is 0.5% of one core.
    const Usage before = usage();
    clock.restart();
    runFor(idleSeconds);
    const Usage after = usage();
    const double wall = double(clock.elapsed()) / 1000.0;
    const double cpu = after.cpuSeconds - before.cpuSeconds;
    say("idle %.0f s: CPU %.2f s (%.3f%% of one core), %d probe passes", wall, cpu, 100.0 * cpu / wall,
        live.probePasses() - passesBefore);
    say("memory: peak RSS (VmHWM) %lld KiB, RSS now %lld KiB, threads %d", after.peakRssKiB, after.rssKiB,
        after.threads);

    StallMeter stalls(10);
    stalls.start();
    runFor(30);
    stalls.stop();
    say("over 30 s idle: %s", qPrintable(stalls.describe()));
    // Checked after both the idle period and the stall window; the result decides the exit status.
    const bool stillConnected = connected(lines);
    say("all lines still connected: %s", stillConnected ? "yes" : "no");
    // A QMap keeps the protocols in sorted order; items without a protocol attribute are counted
    // under "(none)".
    QMap<QString, int> items;
    for (const KeyringItem &item : keyringItems(QStringLiteral("127.0.0.1")))
        ++items[item.attributes.value(QStringLiteral("protocol"), QStringLiteral("(none)"))];
    QStringList counts;
    for (auto it = items.cbegin(); it != items.cend(); ++it)
        counts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    say("keyring items for 127.0.0.1 by protocol: %s", qPrintable(counts.join(QStringLiteral(", "))));

    // The SMB server dies and comes back.
    const QString down = QStringLiteral("127.0.0.1 stopped answering");
    const QString up = QStringLiteral("127.0.0.1 is reachable again");
    clock.restart();
    // A failure here returns without unmounting the lines.
    if (!Live::serverCommand(QStringLiteral("kill"), QStringLiteral("smb"))) {
        say("measure_live_engine: could not kill the SMB server");
        return 1;
    }
    const bool noticed = QTest::qWaitFor([&] { return live.count(ActivityEvent::Kind::serverDown, std::nullopt, down) > 0; },
                                         120000);
    const qint64 killToDown = clock.elapsed();
    // After the down event, up to 30 s more for every SMB line to show serverDown; the time
    // printed is still counted from the kill.
    const bool allDown = QTest::qWaitFor(
        [&] {
            return std::all_of(smbLines.cbegin(), smbLines.cend(), [&](const ShareSpec &spec) {
                return live.status(spec) == ShareStatus::Kind::serverDown;
            });
        },
        30000);
    const qint64 killToAllDown = clock.elapsed();
    say("kill to \"%s\": %lld ms%s; to all 7 SMB lines \"Server offline\": %lld ms%s", qPrintable(down), killToDown,
        noticed ? "" : " (not seen)", killToAllDown, allDown ? "" : " (not all)");

    clock.restart();
    if (!Live::serverCommand(QStringLiteral("restart"), QStringLiteral("smb"))) {
        say("measure_live_engine: could not restart the SMB server");
        return 1;
    }
    // How long the restart command itself took, before the wait for the store to see the server
    // again.
    const qint64 restarted = clock.elapsed();
    const bool answered =
        QTest::qWaitFor([&] { return live.count(ActivityEvent::Kind::serverUp, std::nullopt, up) > 0; }, 120000);
    const qint64 restartToUp = clock.elapsed();
    const bool back = QTest::qWaitFor([&] { return connected(smbLines); }, 120000);
    say("restart (server ready after %lld ms) to \"%s\": %lld ms%s; to all 7 SMB lines connected: %lld ms%s",
        restarted, qPrintable(up), restartToUp, answered ? "" : " (not seen)", clock.elapsed(), back ? "" : " (not all)");
    // Notifications travel over the session bus after the log entries.
    const qsizetype notices = std::count_if(live->events().cbegin(), live->events().cend(), [](const ActivityEvent &e) {
        return e.kind == ActivityEvent::Kind::dropped || e.kind == ActivityEvent::Kind::recovered;
    });
    // Every drop or recovery event should bring one notification; the count also includes any that
    // arrived earlier, and a shortfall only prints a warning.
    if (!QTest::qWaitFor([&] { return desktop.notifications().received.size() >= notices; }, 10000))
        say("measure_live_engine: fewer notifications than notices");
    say("drop notices: %lld, recovery notices: %lld, notifications: %lld",
        qsizetype(std::count_if(live->events().cbegin(), live->events().cend(),
                                [](const ActivityEvent &e) { return e.kind == ActivityEvent::Kind::dropped; })),
        qsizetype(std::count_if(live->events().cbegin(), live->events().cend(),
                                [](const ActivityEvent &e) { return e.kind == ActivityEvent::Kind::recovered; })),
        qsizetype(desktop.notifications().received.size()));

    Live::unmountEverything();
    // Success needs the lines still connected after idling, the down event seen and the SMB lines
    // reconnected; the up event and the all-down wait do not affect it.
    return stillConnected && noticed && back ? 0 : 1;
}
