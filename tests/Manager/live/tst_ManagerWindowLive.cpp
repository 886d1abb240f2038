// The manager window end to end: a real X server (Xvfb) with a window manager (openbox),
// both started and stopped by this test; the window runs in a process of its own, twice,
// as the application would across a restart.
#include "Patience.h"
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Starts one Xvfb server and one openbox for all rows in initTestCase and stops them in
// cleanupTestCase; each row then runs the probe program twice, "first" and then "second", against
// the same settings file, so the second run sees only what the first run saved.
class tst_ManagerWindowLive : public QObject
{
    Q_OBJECT

private:
    // Holds the authority file, the runtime directory and each row's home directory, all removed
    // together when the test object goes.
    QTemporaryDir m_dir;
    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
    QString m_authority;
    // Names the home directory below m_dir; each row sets its own, so a row never finds a frame
    // saved by another row.
    QString m_home = QStringLiteral("home");
    // Reaches the probe only through environment(), as QUILLMERE_LIVE_QT_BEHIND.
    bool m_qtBehind = false;

    QString homePath(const QString &below = {}) const
    {
        return m_dir.filePath(below.isEmpty() ? m_home : m_home + u'/' + below);
    }

    // Points each child process at this test's display and cookie, and keeps HOME and the XDG
    // directories inside the temporary directory, so the probe's settings never touch the real
    // user's files.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("XAUTHORITY"), m_authority);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("HOME"), homePath());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), homePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), homePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), homePath(QStringLiteral(".cache")));
        // The runtime directory is made owner-only in initTestCase before any child process
        // starts.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        env.insert(QStringLiteral("QUILLMERE_REDUCE_MOTION"), QStringLiteral("1"));
        // With no session bus address, the children do not reach the session bus of the user
        // running the test.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        if (m_qtBehind)
            env.insert(QStringLiteral("QUILLMERE_LIVE_QT_BEHIND"), QStringLiteral("1"));
        else
            env.remove(QStringLiteral("QUILLMERE_LIVE_QT_BEHIND"));
        return env;
    }

    // An authority file with one cookie for any display, read by the server and its clients.
    bool writeAuthority()
    {
        m_authority = m_dir.filePath(QStringLiteral("Xauthority"));
        // A fresh 16-byte cookie from the system generator, unknown outside this test run.
        QByteArray cookie(16, Qt::Uninitialized);
        for (char &byte : cookie)
            byte = char(QRandomGenerator::system()->bounded(256));
        // family FamilyWild, empty address, empty display number, MIT-MAGIC-COOKIE-1
        const QByteArray entry = "ffff 0000  0000  0012 " + QByteArray("MIT-MAGIC-COOKIE-1").toHex() + " 0010 "
            + cookie.toHex() + "\n";
        QProcess xauth;
        xauth.start(QStringLiteral("xauth"), {QStringLiteral("-q"), QStringLiteral("-f"), m_authority,
                                              QStringLiteral("nmerge"), QStringLiteral("-")});
        xauth.write(entry);
        xauth.closeWriteChannel();
        // Succeeds only when xauth finishes within Patience::ms, exits 0 and has actually written
        // the file.
        return xauth.waitForFinished(Patience::ms) && xauth.exitCode() == 0 && QFile::exists(m_authority);
    }

    // openbox sets _NET_SUPPORTING_WM_CHECK on the root window once it manages the display; until
    // then xprop prints no "window id".
    bool windowManagerReady()
    {
        QProcess xprop;
        xprop.setProcessEnvironment(environment());
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        xprop.waitForFinished(Patience::ms);
        return xprop.readAllStandardOutput().contains("window id");
    }

    // Runs one step of the probe and turns each output line into a key and its words, so "shown
    // 1080x680" becomes shown → {1080x680}; a repeated key keeps its last line.
    QHash<QString, QStringList> run(const QString &step)
    {
        QProcess probe;
        probe.setProcessEnvironment(environment());
        probe.start(QStringLiteral(QUILLMERE_LIVE_PROBE),
                    {step, homePath(QStringLiteral(".config/Quillmere/Quillmere.conf"))});
        // Each of its steps waits up to a minute for the display on a busy machine.
        const bool finished = probe.waitForFinished(6 * 60000);
        const QString output = QString::fromUtf8(probe.readAllStandardOutput());
        // Logs everything, with only the last 2000 characters of the error output.
        qInfo().noquote() << step << ":\n" << output << QString::fromUtf8(probe.readAllStandardError()).right(2000);
        QHash<QString, QStringList> seen;
        for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QStringList words = line.split(QLatin1Char(' '));
            seen.insert(words.takeFirst(), words);
        }
        // An "exit" key marks a timeout or a failed exit; callers treat it as failure and show the
        // "failed" line.
        if (!finished || probe.exitCode() != 0)
            seen.insert(QStringLiteral("exit"), {QString::number(probe.exitCode())});
        return seen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Every tool must be on the PATH before anything starts; a missing one fails the whole
        // case.
        for (const char *tool : {"Xvfb", "openbox", "xauth", "xprop"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QFAIL(qPrintable(QStringLiteral("%1 is missing: run scripts/install-deps").arg(QLatin1String(tool))));
        }
        QVERIFY(m_dir.isValid());
        QDir().mkpath(m_dir.filePath(QStringLiteral("runtime")));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(writeAuthority());

        // The server picks a free display and writes its number to its standard output.
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-auth"),
                                                m_authority, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                                QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1600x1000x24")});
        QVERIFY(m_server.waitForStarted(Patience::ms));
        // Stops waiting as soon as the server exits, so a server that fails quickly leaves an
        // empty number and its error output explains why.
        QVERIFY2(QTest::qWaitFor([&] { return m_server.canReadLine() || m_server.state() != QProcess::Running; }, Patience::ms),
                 "Xvfb never said which display it took");
        const QByteArray number = m_server.readLine().trimmed();
        QVERIFY2(!number.isEmpty(), m_server.readAllStandardError().constData());
        m_display = QStringLiteral(":") + QString::fromLatin1(number);

        // openbox gets the same environment so it connects to the new display with the cookie.
        m_windowManager.setProcessEnvironment(environment());
        m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        QVERIFY(m_windowManager.waitForStarted(Patience::ms));
        // Ready, or gone: then it says why on its error output.
        const bool settled = QTest::qWaitFor(
            [&] { return m_windowManager.state() != QProcess::Running || windowManagerReady(); }, Patience::ms);
        // The check is repeated because the wait also ends when openbox exits, and then its error
        // output is shown.
        QVERIFY2(settled && windowManagerReady(),
                 qPrintable(QStringLiteral("openbox never took the display: ")
                            + QString::fromLocal8Bit(m_windowManager.readAllStandardError())));
    }

    void cleanupTestCase()
    {
        // The window manager is stopped first, while its display still exists; each process gets
        // 10 seconds to end before it is killed.
        for (QProcess *process : {&m_windowManager, &m_server}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(10000))
                process->kill();
            process->waitForFinished(5000);
        }
    }

    void mapsClosesReopensAndKeepsItsFrame_data()
    {
        QTest::addColumn<bool>("qtBehind");
        QTest::addRow("as it comes") << false;
        // The server shows the program's resize before Qt has handled the window manager's
        // last one, as on a machine busy with other work.
        QTest::addRow("Qt behind the server") << true;
    }

    void mapsClosesReopensAndKeepsItsFrame()
    {
        QFETCH(bool, qtBehind);
        // Each row is a user of its own, with no saved frame.
        m_qtBehind = qtBehind;
        // Each row uses its own home, so its first run starts with no saved frame and no
        // welcome-guide state.
        m_home = qtBehind ? QStringLiteral("home-behind") : QStringLiteral("home");
        QVERIFY(QDir().mkpath(homePath(QStringLiteral(".config"))));

        const QHash<QString, QStringList> first = run(QStringLiteral("first"));
        QVERIFY2(!first.contains(QStringLiteral("exit")), qPrintable(first.value(QStringLiteral("failed")).join(u' ')));
        // With no saved frame, the window opens at 1080x680, and it opens at the same size again
        // when reopened in the same run.
        QCOMPARE(first.value(QStringLiteral("shown")), QStringList{QStringLiteral("1080x680")});
        QCOMPARE(first.value(QStringLiteral("closed")), QStringList{QStringLiteral("hidden")});
        QCOMPARE(first.value(QStringLiteral("reopened")), QStringList{QStringLiteral("1080x680")});
        QCOMPARE(first.value(QStringLiteral("same")), QStringList{QStringLiteral("yes")});
        QCOMPARE(first.value(QStringLiteral("closed-again")), QStringList{QStringLiteral("hidden")});
        const QStringList moved = first.value(QStringLiteral("moved"));
        // moved holds x, y, width and height as the first run saw them after the window manager
        // placed the frame.
        QCOMPARE(moved.size(), 4);

        const QHash<QString, QStringList> second = run(QStringLiteral("second"));
        QVERIFY2(!second.contains(QStringLiteral("exit")), qPrintable(second.value(QStringLiteral("failed")).join(u' ')));
        // The second run restores the 960x600 frame the first run set and reports the same
        // position as "moved", not the requested 150,120, because the window manager may place it
        // elsewhere.
        QCOMPARE(second.value(QStringLiteral("shown")), QStringList{QStringLiteral("960x600")});
        QCOMPARE(second.value(QStringLiteral("geometry")), moved);
    }
};

// The test process itself needs no display; only the probe connects to Xvfb.
QTEST_GUILESS_MAIN(tst_ManagerWindowLive)
#include "tst_ManagerWindowLive.moc"
