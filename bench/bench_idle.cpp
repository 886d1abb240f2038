// What Quillmere costs while it sits idle, measured on the real program: Xvfb with a window
// manager and no tray host (so the manager window opens at launch), a private HOME holding
// 0, 5 or 20 lines to loopback ports, and per case the process's CPU time and wake-ups over
// the sample period: the window open, the window closed to the background, and the welcome
// guide open.
//
//   bench_idle [--seconds N] [--settle N] [--binary PATH]
//
// --seconds (or QUILLMERE_BENCH_SECONDS) is the sample period per case, 60 s by default;
// --binary measures another build of the program, for figures before and after a change.
//
// CPU % is of one core, from /proc/<pid>/stat (clock ticks) and, finer, from each thread's
// schedstat; wake-ups are the threads' voluntary context switches. A loaded machine inflates
// both several times: read the load averages printed with the figures.
#include "StopProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QUuid>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

namespace {

QTextStream out(stdout);

// Children die with the benchmark, however it ends.
void dieWithParent()
{
    // Runs in the forked child before exec, through setChildProcessModifier, so the kernel sends
    // that child SIGTERM when its parent goes, even if the benchmark is killed before its
    // destructor can stop it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
}


// Gives the first three fields of /proc/loadavg, the 1, 5 and 15 minute load averages, or "?" when
// the file cannot be opened; measure prints it before and after each case.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// Whole contents of a /proc file, or an empty array when it cannot be opened, as when the thread
// or process has ended; the callers then parse zeros.
QByteArray readProc(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One thread's counters.
struct ThreadCounters
{
    // Cumulative nanoseconds this thread has spent on a CPU, the first field of its schedstat.
    qint64 runNs = 0;
    // Cumulative voluntary context switches from the thread's status file, counted as wake-ups:
    // each is the thread blocking and later being woken.
    qint64 voluntary = 0;
};

// CPU time and wake-ups of one process, accumulated thread by thread: a thread that ends
// takes its context-switch counts with it, so the threads are read every second.
class ProcessMeter
{
public:
    explicit ProcessMeter(qint64 pid)
        : m_pid(pid)
    {
    }

    // Takes the baseline: the current per-thread counters become the zero point, so sample adds
    // only what happens from now on, and the whole-process ticks are kept for ticksElapsed.
    void start()
    {
        m_threads = threads();
        m_runNs = 0;
        m_wakeups = 0;
        m_startTicks = ticks();
    }

    // Adds each thread's growth since the previous reading. A thread not seen before has no entry
    // in m_threads, so value() gives zeros and its whole count is added; a thread with 3 switches
    // at its first sighting adds 3. A thread that has ended is absent from now, and whatever it
    // did after the last sample is lost.
    void sample()
    {
        const QHash<QString, ThreadCounters> now = threads();
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            const ThreadCounters before = m_threads.value(it.key());
            m_runNs += it->runNs - before.runNs;
            m_wakeups += it->voluntary - before.voluntary;
        }
        // The new readings become the baseline, so the next sample counts only growth after this
        // one and ended threads drop out.
        m_threads = now;
    }

    // User plus system clock ticks since start, read from /proc when called rather than at the
    // last sample; measure divides by sysconf(_SC_CLK_TCK) to get seconds.
    double ticksElapsed() const { return double(ticks() - m_startTicks); }
    // Nanoseconds summed from schedstat deltas, as seconds: 1.5e8 ns gives 0.15.
    double runSeconds() const { return double(m_runNs) / 1e9; }
    qint64 wakeups() const { return m_wakeups; }

private:
    // utime + stime of the whole process, dead threads included.
    qint64 ticks() const
    {
        const QByteArray stat = readProc(QStringLiteral("/proc/%1/stat").arg(m_pid));
        // The command name may hold spaces; the fields count from its closing parenthesis.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        // Counting the state field after the parenthesis as index 0, indices 11 and 12 are the
        // stat fields utime and stime; a short or empty read, as when the process has gone, yields
        // 0.
        if (fields.size() < 13)
            return 0;
        return fields.at(11).toLongLong() + fields.at(12).toLongLong();
    }

    // One entry per directory under /proc/<pid>/task, keyed by thread id; a thread that ends
    // between the listing and the reads gets empty reads, so its counters come out 0.
    QHash<QString, ThreadCounters> threads() const
    {
        QHash<QString, ThreadCounters> found;
        const QString tasks = QStringLiteral("/proc/%1/task").arg(m_pid);
        for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            ThreadCounters counters;
            // schedstat holds space-separated numbers whose first is time on a CPU in nanoseconds;
            // on an empty read value(0) returns an empty array, which converts to 0.
            counters.runNs = readProc(tasks + QLatin1Char('/') + tid + QStringLiteral("/schedstat"))
                                 .split(' ')
                                 .value(0)
                                 .toLongLong();
            const QByteArray status = readProc(tasks + QLatin1Char('/') + tid + QStringLiteral("/status"));
            // The field stays 0 if no line matches; nonvoluntary_ctxt_switches does not match
            // because it starts with "non".
            for (const QByteArray &line : status.split('\n')) {
                if (line.startsWith("voluntary_ctxt_switches:"))
                    counters.voluntary = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            }
            found.insert(tid, counters);
        }
        return found;
    }

    qint64 m_pid;
    QHash<QString, ThreadCounters> m_threads;
    qint64 m_runNs = 0;
    qint64 m_wakeups = 0;
    qint64 m_startTicks = 0;
};

// Owns the display server, the window manager and the program under test; startDisplay must
// succeed before run, since every child process gets its DISPLAY from m_display.
class IdleBench
{
public:
    // seconds is the sample period per case, settle the wait after a launch before sampling
    // begins.
    IdleBench(const QString &binary, int seconds, int settle)
        : m_binary(binary)
        , m_seconds(seconds)
        , m_settle(settle)
    {
    }

    // Stops the program first, then the window manager, then the server both of them draw on.
    ~IdleBench()
    {
        stopProcess(m_app);
        stopProcess(m_windowManager);
        stopProcess(m_server);
    }

    bool startDisplay()
    {
        // All four are needed: the display server, the window manager, xdotool to find and close
        // windows, and xprop to tell when the manager is running.
        for (const char *tool : {"Xvfb", "openbox", "xdotool", "xprop"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                out << tool << " is missing: run scripts/install-deps" << Qt::endl;
                return false;
            }
        }
        // m_dir holds every private HOME written by writeHome; without it nothing can be prepared.
        if (!m_dir.isValid())
            return false;
        // The server picks a free display and writes its number to its standard output.
        m_server.setChildProcessModifier(dieWithParent);
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                                QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1600x1000x24")});
        // Waits until the server prints a line, its display number through -displayfd 1, or stops
        // running; a server that exits leaves no line, so the number is empty and this returns
        // false.
        if (!m_server.waitForStarted(10000)
            || !QTest::qWaitFor([&] { return m_server.canReadLine() || m_server.state() != QProcess::Running; }, 20000))
            return false;
        const QByteArray number = m_server.readLine().trimmed();
        if (number.isEmpty())
            return false;
        // A line "99" gives ":99".
        m_display = QStringLiteral(":") + QString::fromLatin1(number);

        m_windowManager.setChildProcessModifier(dieWithParent);
        m_windowManager.setProcessEnvironment(displayEnvironment());
        m_windowManager.setStandardOutputFile(QProcess::nullDevice());
        m_windowManager.setStandardErrorFile(QProcess::nullDevice());
        m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        // A started process is not yet managing windows: only when the root window carries
        // _NET_SUPPORTING_WM_CHECK do the program's windows get a manager that handles Alt+F4.
        return m_windowManager.waitForStarted(10000) && QTest::qWaitFor([&] { return windowManagerReady(); }, 20000);
    }

    // Each line count is launched twice: once with the guide marked seen, measured with the window
    // open and again after closing it, then on a fresh home with the guide due, where two visible
    // windows are awaited before measuring.
    void run(const QList<int> &lineCounts)
    {
        out << m_binary << ": idle on Xvfb, " << m_seconds << " s per case after " << m_settle
            << " s settling; CPU % of one core" << Qt::endl;
        // Same field widths as the rows measure prints; the negative width left-aligns the case
        // name.
        out << QStringLiteral("%1  %2  %3  %4  %5  %6")
                   .arg(QStringLiteral("lines"), 5)
                   .arg(QStringLiteral("case"), -13)
                   .arg(QStringLiteral("cpu % stat"), 10)
                   .arg(QStringLiteral("cpu % run"), 10)
                   .arg(QStringLiteral("wake-ups/s"), 10)
                   .arg(QStringLiteral("load average"))
            << Qt::endl;
        for (const int lines : lineCounts) {
            // When the launch or the window wait fails, its message has been printed and the case
            // is skipped, but stopProcess below still runs.
            if (launch(lines, true) && waitForWindows(1)) {
                QTest::qWait(m_settle * 1000);
                measure(lines, QStringLiteral("window open"));
                if (closeManagerWindow()) {
                    // After closing, the settling wait is at most 5 s, or m_settle if shorter.
                    QTest::qWait(qMin(m_settle, 5) * 1000);
                    measure(lines, QStringLiteral("window hidden"));
                } else {
                    out << "could not close the window" << Qt::endl;
                }
            }
            // Stopped before the next launch, which writes a different home and starts m_app
            // again.
            stopProcess(m_app);
            if (launch(lines, false) && waitForWindows(2)) {
                QTest::qWait(m_settle * 1000);
                measure(lines, QStringLiteral("guide open"));
            }
            stopProcess(m_app);
        }
    }

private:
    // System environment pointed at the Xvfb display; dropping WAYLAND_DISPLAY keeps Qt and the
    // tools from choosing a Wayland session of the desktop this runs in.
    QProcessEnvironment displayEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    // True once xprop prints a window id for the property on the root window; a failure or timeout
    // gives false and qWaitFor asks again.
    bool windowManagerReady() const
    {
        QProcess xprop;
        xprop.setProcessEnvironment(displayEnvironment());
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        xprop.waitForFinished(5000);
        return xprop.readAllStandardOutput().contains("window id");
    }

    // Runs xdotool on the private display for up to 10 s and returns its standard output; a failed
    // run returns an empty string.
    QString xdotool(const QStringList &arguments) const
    {
        QProcess tool;
        tool.setProcessEnvironment(displayEnvironment());
        tool.start(QStringLiteral("xdotool"), arguments);
        tool.waitForFinished(10000);
        return QString::fromUtf8(tool.readAllStandardOutput());
    }

    // Ids of the program's mapped windows, found by process id, one per output line; empty parts
    // are dropped, so no output means an empty list.
    QStringList visibleWindows() const
    {
        return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                        QString::number(m_app.processId())})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Waits up to 30 s. The wait ends early if the program exits, but the state check then returns
    // false and points at the log in its home.
    bool waitForWindows(int count)
    {
        if (QTest::qWaitFor([&] { return visibleWindows().size() >= count || m_app.state() != QProcess::Running; },
                            30000)
            && m_app.state() == QProcess::Running)
            return true;
        out << "Quillmere did not show its window: " << m_home.path() << "/quillmere.log" << Qt::endl;
        return false;
    }

    // As a user closes it: through the window manager, which asks the program (Alt+F4).
    bool closeManagerWindow()
    {
        // Up to five tries: each activates the first visible window, with --sync waiting until it
        // is active, sends Alt+F4, then allows 2 s for every window to vanish. No visible window
        // counts as closed.
        for (int attempt = 0; attempt < 5; ++attempt) {
            const QStringList windows = visibleWindows();
            if (windows.isEmpty())
                return true;
            xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), windows.first(),
                     QStringLiteral("key"), QStringLiteral("alt+F4")});
            if (QTest::qWaitFor([&] { return visibleWindows().isEmpty(); }, 2000))
                return true;
        }
        return false;
    }

    // A fresh HOME with `lines` lines, none kept connected, to loopback ports where nothing
    // is expected to listen; the guide is still due unless `guideSeen`.
    void writeHome(int lines, bool guideSeen)
    {
        // The directory name comes from the count and the guide state, e.g. home-5-seen; it is
        // removed first so nothing from an earlier case remains.
        m_home = QDir(m_dir.filePath(QStringLiteral("home-%1-%2").arg(lines).arg(guideSeen ? "seen" : "due")));
        m_home.removeRecursively();
        m_home.mkpath(QStringLiteral(".config/Quillmere"));
        m_home.mkpath(QStringLiteral(".local/share/Quillmere"));
        m_home.mkpath(QStringLiteral(".cache"));
        m_home.mkpath(QStringLiteral("runtime"));
        // The runtime directory is owner-only (0700), as the XDG base directory specification
        // requires for XDG_RUNTIME_DIR.
        QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QJsonArray shares;
        for (int i = 0; i < lines; ++i) {
            shares.append(QJsonObject{
                {QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                {QStringLiteral("name"), QStringLiteral("Line %1").arg(i + 1)},
                {QStringLiteral("proto"), QStringLiteral("smb")},
                {QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                {QStringLiteral("port"), 47100 + i},
                {QStringLiteral("path"), QStringLiteral("share%1").arg(i + 1)},
                {QStringLiteral("user"), QStringLiteral("ann")},
                {QStringLiteral("askEveryTime"), false},
                {QStringLiteral("keepConnected"), false},
            });
        }
        // The lines go with an empty profiles array; if a file cannot be opened nothing is written
        // and no error is reported.
        QFile sharesFile(m_home.filePath(QStringLiteral(".local/share/Quillmere/shares.json")));
        if (sharesFile.open(QIODevice::WriteOnly))
            sharesFile.write(QJsonDocument(QJsonObject{{QStringLiteral("shares"), shares},
                                                       {QStringLiteral("profiles"), QJsonArray()}})
                                 .toJson());
        // With the guide seen, the welcome is marked as shown; otherwise only an empty General
        // group is written.
        QFile settings(m_home.filePath(QStringLiteral(".config/Quillmere/Quillmere.conf")));
        if (settings.open(QIODevice::WriteOnly))
            settings.write(guideSeen ? "[General]\nqm.didShowWelcome=true\n" : "[General]\n");
    }

    // Writes a fresh home, then starts the program with HOME and every XDG directory inside it, so
    // its settings, data and cache come only from what writeHome wrote.
    bool launch(int lines, bool guideSeen)
    {
        writeHome(lines, guideSeen);
        QProcessEnvironment env = displayEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral(".cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("runtime")));
        // Keeps GLib settings in memory instead of the desktop's settings store.
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        // A session of its own: no bus shared with the desktop this runs in, no tray host.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        // Removed from the inherited environment so a value set in the shell cannot change how the
        // measured program runs.
        for (const char *mode : {"QUILLMERE_REDUCE_MOTION", "QUILLMERE_SNAPSHOT_DIR", "QUILLMERE_DEMO_DIR",
                                 "QUILLMERE_FLOWTEST_DIR"})
            env.remove(QString::fromLatin1(mode));
        m_app.setProcessEnvironment(env);
        m_app.setChildProcessModifier(dieWithParent);
        // Merged channels plus the output file put both streams into quillmere.log in that home,
        // the path printed when a case fails.
        m_app.setProcessChannelMode(QProcess::MergedChannels);
        m_app.setStandardOutputFile(m_home.filePath(QStringLiteral("quillmere.log")));
        m_app.start(m_binary, {});
        if (m_app.waitForStarted(10000))
            return true;
        out << "could not start " << m_binary << Qt::endl;
        return false;
    }

    // Samples the running program once a second for m_seconds, or until it exits, and prints one
    // row.
    void measure(int lines, const QString &what)
    {
        if (m_app.state() != QProcess::Running) {
            out << "Quillmere ended early: " << m_home.path() << "/quillmere.log" << Qt::endl;
            return;
        }
        const QString loadBefore = loadAverage();
        ProcessMeter meter(m_app.processId());
        meter.start();
        QElapsedTimer elapsed;
        elapsed.start();
        // Each wait is at most 1 s and shrinks to what remains, so 60 s gives 60 samples; sampling
        // every second keeps short-lived threads counted.
        while (elapsed.elapsed() < m_seconds * 1000 && m_app.state() == QProcess::Running) {
            QTest::qWait(int(qMin<qint64>(1000, m_seconds * 1000 - elapsed.elapsed())));
            meter.sample();
        }
        // The actual elapsed time, so the rates stay right if the program ended early or a wait
        // overran.
        const double seconds = elapsed.elapsed() / 1000.0;
        const double tick = double(sysconf(_SC_CLK_TCK));
        // stat column: ticks, divided by ticks per second and by seconds; 30 ticks at 100 per
        // second over 60 s gives 0.500 %. The run column uses schedstat time the same way, then
        // wake-ups per second and the load averages before and after.
        out << QStringLiteral("%1  %2  %3  %4  %5  %6 → %7")
                   .arg(lines, 5)
                   .arg(what, -13)
                   .arg(100.0 * meter.ticksElapsed() / tick / seconds, 10, 'f', 3)
                   .arg(100.0 * meter.runSeconds() / seconds, 10, 'f', 3)
                   .arg(double(meter.wakeups()) / seconds, 10, 'f', 2)
                   .arg(loadBefore, loadAverage())
            << Qt::endl;
    }

    QString m_binary;
    int m_seconds;
    int m_settle;
    QTemporaryDir m_dir;
    QDir m_home;
    QProcess m_server;
    QProcess m_windowManager;
    QProcess m_app;
    QString m_display;
};

// The value after name as a positive integer, else fallback; "--seconds 0", "--seconds x" or the
// name given last all give the fallback.
int argument(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    bool ok = false;
    const int value = at >= 0 ? args.value(at + 1).toInt(&ok) : 0;
    return ok && value > 0 ? value : fallback;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool fromEnvironment = false;
    // The variable counts only when set and positive, and --seconds on the command line overrides
    // it.
    const int environmentSeconds = qEnvironmentVariableIntValue("QUILLMERE_BENCH_SECONDS", &fromEnvironment);
    const int seconds = argument(args, QStringLiteral("--seconds"),
                                 fromEnvironment && environmentSeconds > 0 ? environmentSeconds : 60);
    // Settling defaults to 20 s, or to the sample period if that is shorter.
    const int settle = argument(args, QStringLiteral("--settle"), qMin(20, seconds));
    const qsizetype binaryAt = args.indexOf(QStringLiteral("--binary"));
    const QString given = binaryAt >= 0 ? args.value(binaryAt + 1) : QString();
    // QUILLMERE_BINARY is supplied at compile time; a --binary with nothing after it falls back to
    // it.
    const QString binary = given.isEmpty() ? QStringLiteral(QUILLMERE_BINARY) : given;
    IdleBench bench(binary, seconds, settle);
    if (!bench.startDisplay()) {
        out << "could not start Xvfb and openbox" << Qt::endl;
        return 1;
    }
    bench.run({0, 5, 20});
    return 0;
}
