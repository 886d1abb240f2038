// The recorded demo run as a user would start it: `QUILLMERE_DEMO_DIR=<folder> quillmere`
// on a 1920 × 1080 X server of its own, in a network namespace with only loopback where
// the system allows one, with every connection attempt traced.
#include "DemoOutput.h"
#include "Patience.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Tries `unshare -n true`, then `unshare -rn true`, and returns the first prefix whose trial exits
// 0. The `-r` form also maps the user to root in a new user namespace, for systems that refuse an
// unprivileged network namespace. An empty list means neither worked, and the demo runs on the
// host network with only the connect trace watching it.
QStringList isolation()
{
    for (const QStringList &command : {QStringList{QStringLiteral("unshare"), QStringLiteral("-n")},
                                       QStringList{QStringLiteral("unshare"), QStringLiteral("-rn")}}) {
        // QProcess::execute returns -2 when the program can't start and -1 when it crashes, so
        // only a real exit code 0 counts.
        if (QProcess::execute(command.first(), command.mid(1) + QStringList{QStringLiteral("true")}) == 0)
            return command;
    }
    return {};
}

// The tour takes about half a minute on an idle machine; recording and encoding it on a busy
// one takes much longer, and only a run that never ends should fail.
constexpr int demoLimitMs = 10 * 60000;

// What one demo process left behind.
struct Run
{
    // The exit code after a normal exit, and -1 after a crash or a kill, so a killed run never
    // passes for exit code 0 or 1.
    int status = -1;
    bool finished = false;
    QString out;
    QString err;
    // strace's output. It is empty when strace is absent or its file couldn't be read.
    QString connects;
};

} // namespace

// Both tests share one Xvfb server and one scratch folder. The folder keeps the home, runtime and
// trace paths across runs.
class tst_DemoRun : public QObject
{
    Q_OBJECT

    QProcess m_xvfb;
    // ":N", read from Xvfb's display-number line in initTestCase.
    QString m_display;
    QTemporaryDir m_scratch;

    // Chains the isolation prefix, optional strace, `env -i` and the binary, each program
    // executing the next. `env -i` drops the inherited environment, so the app sees only the
    // variables listed here. Every XDG directory points under `home`, so anything the app persists
    // shows up there.
    Run run(const QString &folder)
    {
        const QString home = m_scratch.filePath(QStringLiteral("home"));
        const QString runtime = m_scratch.filePath(QStringLiteral("runtime"));
        QDir().mkpath(home);
        QDir().mkpath(runtime);
        // A runtime directory is expected to be private to its owner (0700), and Qt warns on
        // stderr about other modes.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString trace = m_scratch.filePath(QStringLiteral("connect.trace"));
        // Removing the old trace keeps a previous run's connections out of this run's result, even
        // when strace is absent this time.
        QFile::remove(trace);

        QStringList command = isolation();
        // `-f` follows child processes, `-qq` suppresses attach and exit notices, and `-o` keeps
        // the trace out of the app's stderr.
        if (!QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            command += {QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"),
                        QStringLiteral("trace=connect"), QStringLiteral("-o"), trace};
        command += {QStringLiteral("env"), QStringLiteral("-i"), QStringLiteral("PATH=") + qEnvironmentVariable("PATH"),
                    QStringLiteral("HOME=") + home, QStringLiteral("XDG_CONFIG_HOME=") + home + QStringLiteral("/.config"),
                    QStringLiteral("XDG_DATA_HOME=") + home + QStringLiteral("/.local/share"),
                    QStringLiteral("XDG_CACHE_HOME=") + home + QStringLiteral("/.cache"),
                    QStringLiteral("XDG_STATE_HOME=") + home + QStringLiteral("/.local/state"),
                    QStringLiteral("XDG_RUNTIME_DIR=") + runtime, QStringLiteral("QT_QPA_PLATFORM=xcb"),
                    QStringLiteral("DISPLAY=") + m_display, QStringLiteral("QUILLMERE_DEMO_DIR=") + folder,
                    QStringLiteral(QUILLMERE_BINARY)};

        QProcess demo;
        demo.start(command.first(), command.mid(1));
        Run result;
        // waitForFinished returns false on timeout. The process is then killed and reaped, so its
        // buffered output can still be read.
        result.finished = demo.waitForFinished(demoLimitMs);
        if (!result.finished) {
            demo.kill();
            demo.waitForFinished();
        }
        result.status = demo.exitStatus() == QProcess::NormalExit ? demo.exitCode() : -1;
        result.out = QString::fromLocal8Bit(demo.readAllStandardOutput());
        result.err = QString::fromLocal8Bit(demo.readAllStandardError());
        QFile traced(trace);
        if (traced.open(QIODevice::ReadOnly))
            result.connects = QString::fromLocal8Bit(traced.readAll());
        return result;
    }

private Q_SLOTS:
    // Skips every test when Xvfb is missing. `-displayfd 1` makes the server print its chosen
    // display number on stdout, where QProcess captures it. `-nolisten tcp` keeps X on a Unix
    // socket, which is why the trace expects AF_UNIX.
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            QSKIP("Xvfb (package xvfb) is needed for the demo run");
        // The server picks a free display and writes its number on standard output.
        m_xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                              QStringLiteral("0"), QStringLiteral("1920x1080x24"),
                                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY(m_xvfb.waitForStarted());
        QVERIFY2(QTest::qWaitFor([this] { return m_xvfb.canReadLine(); }, Patience::ms),
                 "Xvfb never said which display it took");
        // A line "99\n" becomes ":99".
        m_display = QLatin1Char(':') + QString::fromLatin1(m_xvfb.readLine()).trimmed();
    }

    void cleanupTestCase()
    {
        if (m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.terminate();
            if (!m_xvfb.waitForFinished(5000))
                m_xvfb.kill();
        }
    }

    // The target "out/demo" doesn't exist yet, so the app has to create nested folders itself.
    void recordsTheTour()
    {
        const QString folder = m_scratch.filePath(QStringLiteral("out/demo"));
        const Run demo = run(folder);
        // Every failure message carries the app's own output.
        const QString log = QStringLiteral("\n--- stdout\n") + demo.out + QStringLiteral("--- stderr\n") + demo.err;
        QVERIFY2(demo.finished, qPrintable(QStringLiteral("the demo did not end within %1 s").arg(demoLimitMs / 1000) + log));
        QVERIFY2(demo.status == 0, qPrintable(QStringLiteral("exit status %1").arg(demo.status) + log));
        QVERIFY2(!demo.out.contains(QStringLiteral("demo failed:")), qPrintable(log));

        // Every anchor the script aims at is found: nothing else is written on standard output.
        QVERIFY2(!demo.out.contains(QStringLiteral("demo: no anchor")), qPrintable(log));
        QVERIFY2(demo.out.trimmed().isEmpty(), qPrintable(log));

        // Hidden entries are listed so a stray dotfile also fails. Sorting by name makes the
        // comparison independent of directory order.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
                 (QStringList{QStringLiteral("captions.json"), QStringLiteral("events.json"),
                              QStringLiteral("project.json"), QStringLiteral("raw.mov")}));
        const QJsonObject events = readDemoFile(folder, QStringLiteral("events.json")).object();
        QCOMPARE(events.value(QStringLiteral("cursor")).toArray().size(), 172);
        const QJsonArray clicks = events.value(QStringLiteral("clicks")).toArray();
        QCOMPARE(clicks.size(), 6);
        // Every click lands on a control inside the recorded stage.
        for (const QJsonValue &click : clicks) {
            // Items 1 and 2 of each click are positions as fractions of the stage, and they must
            // lie strictly between 0 and 1.
            const QJsonArray entry = click.toArray();
            for (int axis : {1, 2})
                QVERIFY2(entry.at(axis).toDouble() > 0 && entry.at(axis).toDouble() < 1,
                         qPrintable(QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact))));
        }
        QCOMPARE(demoCaptions(folder), tourCaptions);
        const QJsonObject project = readDemoFile(folder, QStringLiteral("project.json")).object();
        QCOMPARE(project.value(QStringLiteral("name")).toString(), QStringLiteral("Quillmere demo"));
        // The project is the 1440 × 900 stage, not the 1920 × 1080 screen.
        QCOMPARE(project.value(QStringLiteral("width")).toInt(), 1440);
        QCOMPARE(project.value(QStringLiteral("height")).toInt(), 900);

        // Because every XDG directory sits under this home, an empty folder means no config, data,
        // cache or state was written.
        const QStringList written = QDir(m_scratch.filePath(QStringLiteral("home")))
                                        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QVERIFY2(written.isEmpty(), qPrintable(QStringLiteral("written under HOME: ") + written.join(u' ')));
        // The X connection at least was traced, so the trace saw the whole run.
        QVERIFY(demo.connects.isEmpty() || demo.connects.contains(QStringLiteral("AF_UNIX")));
        // The substring also matches AF_INET6, so IPv6 attempts fail too.
        QVERIFY2(!demo.connects.contains(QStringLiteral("AF_INET")),
                 qPrintable(QStringLiteral("network connections attempted:\n") + demo.connects));

        // The skip comes after every other check, so only the movie check is lost without ffprobe.
        if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
            QSKIP("ffprobe (package ffmpeg) is needed to read the movie back");
        QProcess ffprobe;
        ffprobe.start(QStringLiteral("ffprobe"),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                       QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                       QStringLiteral("stream=codec_name,width,height"), QStringLiteral("-of"),
                       QStringLiteral("csv=p=0"), QDir(folder).filePath(QStringLiteral("raw.mov"))});
        QVERIFY(ffprobe.waitForFinished(5 * 60000));
        // `csv=p=0` prints the bare values, e.g. "h264,1440,900".
        QCOMPARE(QString::fromLatin1(ffprobe.readAllStandardOutput()).trimmed(), QStringLiteral("h264,1440,900"));
    }

    // A plain file stands where the demo folder's parent must be, so creating the folder fails.
    // The app must exit with 1 and print exactly one message.
    void folderBlockedByAFileFails()
    {
        const QString blocker = m_scratch.filePath(QStringLiteral("blocker"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const Run demo = run(blocker + QStringLiteral("/demo"));
        const QString log = QStringLiteral("\n--- stdout\n") + demo.out + QStringLiteral("--- stderr\n") + demo.err;
        QVERIFY2(demo.finished, qPrintable(log));
        QVERIFY2(demo.status == 1, qPrintable(QStringLiteral("exit status %1").arg(demo.status) + log));
        // The curly quotes and the typographic apostrophe must match exactly.
        QCOMPARE(demo.out.trimmed(), QStringLiteral("demo failed: The folder “") + blocker
                     + QStringLiteral("/demo” couldn’t be created."));
    }
};

// The test process itself needs no GUI; only the launched app draws, on Xvfb.
QTEST_GUILESS_MAIN(tst_DemoRun)
#include "tst_DemoRun.moc"
