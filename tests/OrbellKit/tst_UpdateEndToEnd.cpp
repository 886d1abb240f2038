// The real application, run from a real Quillmere.AppDir, updating itself from a real
// HTTPS server on 127.0.0.1 whose certificate authority only this test trusts.
#include "TestHttpsServer.h"
#include "Patience.h"
#include "UpdateFixtures.h"
#include "UpdateFeed.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace UpdateFixtures;

namespace {

// Path of the built application folder, supplied as a compile-time macro.
const QString builtAppDir = QStringLiteral(QUILLMERE_APPDIR);

// Open errors are ignored: a missing file yields an empty object, so version lookups return an
// empty string.
QJsonObject readInfo(const QString &appDir)
{
    QFile file(appDir + QStringLiteral("/Info.json"));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

void writeInfo(const QString &appDir, const QJsonObject &info)
{
    // Truncate keeps a shorter document from leaving a tail of the old content.
    QFile file(appDir + QStringLiteral("/Info.json"));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QJsonDocument(info).toJson());
}

bool copyTree(const QString &from, const QString &to)
{
    // cp -a keeps permissions, symlinks and times, so the copy's executables stay runnable.
    return QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), from, to}) == 0;
}

// Processes whose program lies inside `folder`.
int processesRunningFrom(const QString &folder)
{
    int count = 0;
    // Entries that aren't processes, or whose exe link can't be read, give an empty target and are
    // not counted; the trailing '/' keeps a sibling folder sharing the prefix from counting.
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const QString exe = QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")).symLinkTarget();
        if (exe.startsWith(folder + u'/'))
            ++count;
    }
    return count;
}

} // namespace

// Each test copies the built application into a fresh temporary home, points its feed and public
// key at the local server, and launches it in a private mount namespace.
class tst_UpdateEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void checksDownloadsAndInstallsOnSigterm();
    void developerModesNeverContactTheFeed();
    void unwritableBundleIsNeverTouched();

private:
    QProcess *launch(const QStringList &extraEnvironment = {}, const QString &readOnlyFolder = {});
    void serveRelease(const QString &version);
    void stop(QProcess *app);

    // Certificate files for the local HTTPS server; caFile is the authority the application is
    // made to trust.
    TestCertificates m_certificates;
    TestHttpsServer *m_server = nullptr;
    KeyPair m_keys;
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_appDir;
    QString m_version;
    QString m_trustedCertificates;
    // Every launched process; cleanup kills any still running and deletes it.
    QList<QProcess *> m_apps;
};

void tst_UpdateEndToEnd::initTestCase()
{
    QVERIFY2(QFileInfo::exists(builtAppDir + QStringLiteral("/AppRun")), "build the appdir target first");
    // Static so the certificate folder outlives this function and lasts for the whole run.
    static QTemporaryDir certificates;
    m_certificates = TestCertificates::make(certificates.path());
    QVERIFY(!m_certificates.caFile.isEmpty());
    m_server = new TestHttpsServer(m_certificates, this);
    QVERIFY(m_server->listen());
    m_keys = KeyPair::make();
    // Checked after the server starts; without mount namespaces every test is skipped.
    if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")}) != 0)
        QSKIP("needs a mount namespace to trust the test's certificate authority in the application only");
    // A certificate folder with the test's authority alone, named by its subject hash.
    m_trustedCertificates = certificates.filePath(QStringLiteral("trusted"));
    QDir().mkpath(m_trustedCertificates);
    QProcess hash;
    hash.start(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-hash"), QStringLiteral("-noout"),
                                           QStringLiteral("-in"), m_certificates.caFile});
    QVERIFY(hash.waitForFinished());
    // OpenSSL finds authorities in a certificate folder by the file name "<subject hash>.0"; the
    // bundle copy below serves readers that load a single file instead.
    const QString name = QString::fromLatin1(hash.readAllStandardOutput().trimmed()) + QStringLiteral(".0");
    QVERIFY(QFile::copy(m_certificates.caFile, m_trustedCertificates + u'/' + name));
    QVERIFY(QFile::copy(m_certificates.caFile, m_trustedCertificates + QStringLiteral("/ca-certificates.crt")));
    m_version = readInfo(builtAppDir).value(QStringLiteral("CFBundleShortVersionString")).toString();
    QVERIFY(!m_version.isEmpty());
}

void tst_UpdateEndToEnd::init()
{
    // A fresh home per test, so downloads, settings and the copied folder never carry over.
    m_home = std::make_unique<QTemporaryDir>();
    m_appDir = m_home->filePath(QStringLiteral("Quillmere.AppDir"));
    QVERIFY(copyTree(builtAppDir, m_appDir));
    QJsonObject info = readInfo(m_appDir);
    // The feed URL points at the local server and the key matches m_keys, so archives signed in
    // serveRelease verify.
    info.insert(QStringLiteral("OrbellUpdateFeedURL"), m_server->url(QStringLiteral("/feed.json")));
    info.insert(QStringLiteral("OrbellUpdatePublicKey"), m_keys.publicBase64());
    writeInfo(m_appDir, info);
    // Canonical only after the copy exists; /proc exe links hold resolved paths, which
    // processesRunningFrom compares against.
    m_appDir = QFileInfo(m_appDir).canonicalFilePath();
}

void tst_UpdateEndToEnd::cleanup()
{
    for (QProcess *app : std::as_const(m_apps)) {
        if (app->state() != QProcess::NotRunning) {
            app->kill();
            app->waitForFinished(5000);
        }
        delete app;
    }
    m_apps.clear();
    m_home.reset();
}

void tst_UpdateEndToEnd::serveRelease(const QString &version)
{
    const QString parent = m_home->filePath(QStringLiteral("release"));
    QDir().mkpath(parent);
    const QString release = parent + QStringLiteral("/Quillmere.AppDir");
    QVERIFY(copyTree(m_appDir, release));
    QJsonObject info = readInfo(release);
    info.insert(QStringLiteral("CFBundleShortVersionString"), version);
    writeInfo(release, info);
    const QByteArray archive = zipFolder(release, parent);
    m_server->route("/release.zip", {200, archive, -1});
    m_server->route("/feed.json", {200, UpdateFeed{version, QStringLiteral("https://example.org/quillmere"),
                                                   QStringLiteral("Faster lines."), {},
                                                   UpdateFeed::Download{m_server->url(QStringLiteral("/release.zip")),
                                                                        archive.size(), m_keys.sign(archive)}}
                                             .encode(),
                                   -1});
}

// The application runs in a mount namespace of its own, where the system's certificate
// folder holds only the test's authority (and, when asked, a folder is read-only).
QProcess *tst_UpdateEndToEnd::launch(const QStringList &extraEnvironment, const QString &readOnlyFolder)
{
    // QUILLMERE_ variables from the caller's environment are dropped so no developer mode leaks
    // into a launch.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : environment.keys()) {
        if (name.startsWith(QStringLiteral("QUILLMERE_")))
            environment.remove(name);
    }
    const QString home = m_home->path();
    environment.insert(QStringLiteral("HOME"), home);
    // Each XDG folder becomes its name in lower case under the temporary home, which is why later
    // paths read xdg_cache_home and xdg_config_home.
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        environment.insert(QString::fromLatin1(name), home + u'/' + QString::fromLatin1(name).toLower());
    // The offscreen platform needs no display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString &variable : extraEnvironment)
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    auto *app = new QProcess;
    m_apps.append(app);
    app->setProcessEnvironment(environment);
    app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app->setStandardOutputFile(QProcess::nullDevice());
    // $1 is bound over /etc/ssl/certs, $2 when given is bound onto itself read-only, and exec
    // replaces the shell with the application so the test's signal reaches it; exit codes 71 and
    // 72 tell which mount failed.
    const QString script = QStringLiteral(
        "mount --bind \"$1\" /etc/ssl/certs || exit 71\n"
        "if [ -n \"$2\" ]; then mount --bind -o ro \"$2\" \"$2\" || exit 72; fi\n"
        "exec \"$3\"\n");
    app->start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                                           QStringLiteral("sh"), m_trustedCertificates, readOnlyFolder,
                                           m_appDir + QStringLiteral("/AppRun")});
    return app;
}

void tst_UpdateEndToEnd::stop(QProcess *app)
{
    ::kill(pid_t(app->processId()), SIGTERM);
    QVERIFY2(app->waitForFinished(Patience::ms), "the application did not quit on SIGTERM");
    QCOMPARE(app->exitStatus(), QProcess::NormalExit);
    QCOMPARE(app->exitCode(), 0);
}

void tst_UpdateEndToEnd::checksDownloadsAndInstallsOnSigterm()
{
    serveRelease(QStringLiteral("9.0.0"));
    const int feedBefore = m_server->count("/feed.json");
    QProcess *app = launch();
    QVERIFY(app->waitForStarted());
    QElapsedTimer clock;
    clock.start();

    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/feed.json"), feedBefore + 1, Patience::ms);
    const qint64 firstCheck = clock.elapsed();
    // Not at once; a check that never came would have failed the wait above.
    QVERIFY2(firstCheck >= 7500, qPrintable(QStringLiteral("first check %1 ms after the start").arg(firstCheck)));
    const auto feedRequest = std::find_if(m_server->requests().rbegin(), m_server->requests().rend(),
                                          [](const auto &request) { return request.path == "/feed.json"; });
    // The user agent is the application name followed by the running version.
    QCOMPARE(feedRequest->userAgent, QByteArray("Quillmere/") + m_version.toUtf8());

    // In the download's own folder.
    const QString root = m_home->filePath(QStringLiteral("xdg_cache_home/org.quillmere.Quillmere/OrbellUpdate"));
    const auto stagedCopy = [&root] {
        const QStringList folders = QDir(root).entryList({QStringLiteral("staged-*")}, QDir::Dirs);
        return folders.size() == 1 ? root + u'/' + folders.first() + QStringLiteral("/9.0.0/Quillmere.AppDir") : QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(stagedCopy() + QStringLiteral("/usr/bin/quillmere")), Patience::ms);
    const QString staged = stagedCopy();
    // The downloaded archive beside the staged folder is removed once unpacked.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QFileInfo(staged).path() + QStringLiteral("/../update.zip")), Patience::ms);
    // The staged files are on disk a moment before the updater has checked them and turned
    // ready; it announces the version once as it does, and only then does a quit install.
    const QString settingsFile = m_home->filePath(QStringLiteral("xdg_config_home/Quillmere/Quillmere.conf"));
    QTRY_VERIFY_WITH_TIMEOUT(QSettings(settingsFile, QSettings::IniFormat).value(QStringLiteral("OrbellAnnounced-9.0.0")).toBool(),
                             Patience::ms);
    QCOMPARE(readInfo(m_appDir).value(QStringLiteral("CFBundleShortVersionString")).toString(), m_version);

    stop(app); // a logout's SIGTERM quits cleanly and installs
    // The install happens after the process exits, so it is polled for up to 15 s.
    QTRY_COMPARE_WITH_TIMEOUT(readInfo(m_appDir).value(QStringLiteral("CFBundleShortVersionString")).toString(),
                              QStringLiteral("9.0.0"), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QFileInfo(staged).path()), Patience::ms);
    QVERIFY(!QFileInfo::exists(m_appDir + QStringLiteral(".orbell-old")));
    QVERIFY(QFileInfo(m_appDir + QStringLiteral("/usr/bin/quillmere")).isExecutable());
    // A relaunch would take a moment to appear, hence the wait before counting processes.
    QTest::qWait(1000);
    QCOMPARE(processesRunningFrom(m_appDir), 0); // a plain quit does not relaunch
}

void tst_UpdateEndToEnd::developerModesNeverContactTheFeed()
{
    serveRelease(QStringLiteral("9.0.0"));
    const int before = m_server->requests().size();
    QList<QProcess *> apps;
    // Snapshot and demo modes start the kit; the self-test starts nothing of it.
    for (const QString &mode : {QStringLiteral("QUILLMERE_SNAPSHOT_DIR="), QStringLiteral("QUILLMERE_DEMO_DIR=") + m_home->path()}) {
        QProcess *app = launch({mode});
        QVERIFY(app->waitForStarted());
        apps.append(app);
    }
    // 11 s is longer than the delay before the first check seen in
    // checksDownloadsAndInstallsOnSigterm, so a check would have arrived.
    QTest::qWait(11000);
    QCOMPARE(m_server->requests().size(), before);
    for (QProcess *app : apps) {
        if (app->state() == QProcess::Running)
            stop(app);
    }
    QCOMPARE(readInfo(m_appDir).value(QStringLiteral("CFBundleShortVersionString")).toString(), m_version);
}

void tst_UpdateEndToEnd::unwritableBundleIsNeverTouched()
{
    serveRelease(QStringLiteral("9.0.0"));
    const QStringList before = listTree(m_appDir);
    const int archives = m_server->count("/release.zip");
    const int feeds = m_server->count("/feed.json");
    // The application folder is read-only for this process only.
    QProcess *app = launch({}, m_appDir);
    QVERIFY(app->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/feed.json"), feeds + 1, Patience::ms);
    QTest::qWait(2000);
    // The feed is still checked, but an unwritable folder means the archive is never fetched.
    QCOMPARE(m_server->count("/release.zip"), archives);
    stop(app);
    // Gives any install attempted at quit time a chance to happen before the tree is compared.
    QTest::qWait(1500);
    QCOMPARE(listTree(m_appDir), before);
    QCOMPARE(readInfo(m_appDir).value(QStringLiteral("CFBundleShortVersionString")).toString(), m_version);
}

QTEST_GUILESS_MAIN(tst_UpdateEndToEnd)
#include "tst_UpdateEndToEnd.moc"
