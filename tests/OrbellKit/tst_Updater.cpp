/*
 * Drives the updater end to end against a local HTTPS server that serves a signed feed and zip
 * archives, then checks phases, signals, settings and the files left on disk. initTestCase makes
 * the certificates, server and signing key once for the whole run; init gives every test a fresh
 * temporary folder with a home, and environment() builds the installed 1.0 app folder there along
 * with the UpdaterEnvironment each Updater is made from. Install tests either let an Updater start
 * the install script on quit, or run that script directly through installArguments. In both cases
 * shim commands placed first in PATH log each call, hold at a fifo or kill the script at a chosen
 * step. Tests that need a second account skip unless run as root.
 */
#include "TestHttpsServer.h"
#include "UpdateFixtures.h"
#include "Descriptor.h"
#include "InstallCheck.h"
#include "OwnedTree.h"
#include "Patience.h"
#include "UpdateManifest.h"
#include "UpdateStager.h"
#include "Updater.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace UpdateFixtures;
using Kind = UpdaterPhase::Kind;

// Registers the server's response type with the meta-type system, so it can be a QTest data column
// as in hostileFeedsFailCleanly_data; QFETCH cannot read an unregistered type.
Q_DECLARE_METATYPE(TestHttpsServer::Response)

namespace {
// The identifier that every release archive and the installed app carry unless a test passes
// another; failedDownloads changes or clears it to check that a mismatch is refused.
const QString identifier = QStringLiteral("org.quillmere.Quillmere");

// Returns false if the file cannot be opened or if fewer bytes were written than given, and only
// then adds the owner's execute bit to whatever mode the file already had. WriteOnly truncates, so
// writing over an existing shim or helper replaces it entirely.
bool writeExecutable(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return false;
    file.close();
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// The install script's command line for the copy `staged`, whose manifest it writes (while
// the copy is there) beside the folder that holds it, as a download does; its instance ran
// from `app` as it stands now.
QStringList installArguments(const QString &pid, const QString &staged, const QString &app, bool relaunch,
                             const QString &exchange, const QString &report)
{
    // The manifest is named after the staged app's parent folder plus a suffix: for staged
    // …/2.0/X.AppDir it is …/2.0.manifest. A new manifest is written only while the staged copy
    // exists, so a run made after the copy is gone still hands the script that name.
    const QString manifest = QFileInfo(staged).path() + QStringLiteral(".manifest");
    if (const auto contents = QFileInfo::exists(staged) ? manifestOf(staged) : std::nullopt)
        contents->write(manifest);
    // Reads the installed app's short version before the script runs, as the instance that starts
    // the script would know it; an unreadable app folder gives an empty version argument.
    const auto running = AppBundle::readAt(app);
    // Under sh -c, the word after the script text becomes $0, so the process id is $1, the staged
    // copy $2, the app folder $3 and the relaunch flag ('1' or '0') $4. Then come the exchange
    // helper, the report path, an empty argument, the manifest, the app folder's identity and the
    // running version, ending with another empty argument. The foreign-script row of
    // startClearsWhatAnEndedInstallLeft copies the first of these positions.
    return {QStringLiteral("-c"), Updater::installScript(), QStringLiteral("orbell-update"), pid, staged, app,
            relaunch ? QStringLiteral("1") : QStringLiteral("0"), exchange, report, QString(), manifest,
            InstallCheck::folderIdentity(app),
            running ? running->text(QStringLiteral("CFBundleShortVersionString")).value_or(QString()) : QString(), QString()};
}
}

// One QTest object for the whole suite: the server, certificates and key pair are shared by every
// test, while the temporary folder, and with it the app folder, cache and settings, is renewed per
// test.
class tst_Updater : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void withoutFeedNothingHappens();
    void developerModeNeverContactsTheFeed();
    void checkSendsUserAgentAndFindsUpToDate();
    void newerReleaseForNewerSystemIsUpToDate();
    void failedChecks_data();
    void failedChecks();
    void availableWithoutAutomaticDownload_data();
    void availableWithoutAutomaticDownload();
    void scheduledChecksAnnounceOncePerVersion();
    void concurrentChecksJoin();
    void readyCheckOpensWindowWithoutRequest();
    void startSchedulesFirstCheck();
    void automaticDownloadStagesRelease();
    void stagingClearsWhatEarlierDownloadsLeft();
    void progressReportsEvery256KiB();
    void failedDownloads_data();
    void failedDownloads();
    void hostileArchivesStayInside_data();
    void hostileArchivesStayInside();
    void canInstallInPlace_data();
    void canInstallInPlace();
    void autoUpdateSetting();
    void quitInstallsStagedRelease_data();
    void quitInstallsStagedRelease();
    void killedInstallLeavesACompleteApp_data();
    void killedInstallLeavesACompleteApp();
    void startLeavesARunningInstallAlone();
    void installThatCannotTakePlaceSaysSoOnce_data();
    void installThatCannotTakePlaceSaysSoOnce();
    void startClearsWhatAnEndedInstallLeft_data();
    void startClearsWhatAnEndedInstallLeft();
    void hostileFeedsFailCleanly_data();
    void hostileFeedsFailCleanly();
    void plainHttpOnlyFromAPlainLoopbackFeed_data();
    void plainHttpOnlyFromAPlainLoopbackFeed();
    void drippingArchiveFailsAtItsDeadline();
    void largeArchiveStreamsToDisk();
    void refusedArchiveIsRemovedOffTheMainThread();
    void restartRelaunchesOnceWithoutDeveloperVariables();
    void installWaitsForTheProcessAndThenLeavesItAlone();
    void failedRestoreKeepsBothCopies_data();
    void failedRestoreKeepsBothCopies();
    void keptCopyStillSwapsInOneStep();
    void twoSessionsInstallOnce_data();
    void twoSessionsInstallOnce();
    void secondSessionLeavesTheStagedUpdateAlone();
    void leftoverSwappedWithALinkIsNeverFollowed_data();
    void leftoverSwappedWithALinkIsNeverFollowed();
    void startInASharedFolderLeavesOthersAlone();
    void downloadReplacedAfterItsCheckIsNotUnpacked();
    void anotherUsersFolderAtTheAppPathIsNotOurs();
    void secondCopyLeavesStagingToARunningInstall();
    void otherInstancesLeaveAStagedCopyAlone_data();
    void otherInstancesLeaveAStagedCopyAlone();
    void onlyTheVerifiedCopyIsSwappedIn_data();
    void onlyTheVerifiedCopyIsSwappedIn();
    void readyOnlyWhileTheStagedCopyStands();
    void treeDeeperThanRemovableIsRefused_data();
    void treeDeeperThanRemovableIsRefused();
    void leftoverThatCannotGoIsNeverUnpackedInto();
    void folderOfTheUsersOwnGroupUpdates_data();
    void folderOfTheUsersOwnGroupUpdates();
    void newestReleaseEndsInPlace_data();
    void newestReleaseEndsInPlace();
    void namesAndModesInstalled_data();
    void namesAndModesInstalled();

private:
    // Builds a new installed app folder in home on every call, records it in m_bundle, and returns
    // an environment pointing at it, the test cache and the test settings file.
    UpdaterEnvironment environment(const QJsonObject &extraInfo = {});
    // Info.json of a release of this app in `version`, with the feed and its key.
    QJsonObject appInfo(const QString &version) const;
    // An Updater over a fresh environment(); extraInfo changes or removes Info.json keys of the
    // installed app.
    std::unique_ptr<Updater> makeUpdater(const QJsonObject &extraInfo = {});
    // Zips a newly made app folder of `version` and `id` under the next releaseN folder; `edit`,
    // when given, changes the folder before it is zipped.
    QByteArray releaseArchive(const QString &version, const QString &id = identifier,
                              const std::function<void(const QString &)> &edit = {});
    // Routes the archive under a path built from the current release counter, so it belongs right
    // after releaseArchive; a length of -1 means the archive's real size and an empty signature
    // means a real one made with m_keys.
    UpdateFeed serveFeed(const QString &version, const QByteArray &archive, qint64 length = -1,
                         const QString &signature = {});
    // Replaces whatever the feed route served before; later checks by any updater see the new
    // body.
    void serveFeedJson(const QByteArray &json);
    // The spy is made inside this call, so a checkFinished already emitted before it is not seen;
    // this relies on checks finishing asynchronously after check() returns.
    void waitForCheck(Updater &updater);
    // Listens only for downloadFinished, so after check(false) with automatic downloads on it
    // waits through both the check and the download that follows.
    void waitForDownload(Updater &updater);
    // Version text of the app folder at m_bundle as it stands now, which install tests poll until
    // it changes.
    QString installedVersion() const;

    // Made once in initTestCase into a static temporary folder that outlives every test, and
    // trusted by this process so the updater accepts the server's certificate.
    TestCertificates m_certificates;
    // Owned by the test object through its QObject parent. Routes persist from test to test until
    // overwritten, so each test sets the routes it relies on.
    TestHttpsServer *m_server = nullptr;
    // Signs every served archive; appInfo puts its public half into each app's Info.json.
    KeyPair m_keys;
    // Renewed in init and deleted in cleanup, taking the app folder, cache, settings file, shims
    // and logs with it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The installed app folder that the last call to environment() made; installedVersion and many
    // checks read it.
    QString m_bundle;
    // Only ever grows, across tests too, so every release folder and archive route is new.
    // serveFeed and the tests that build archive paths by hand read its current value, so an
    // archive not made by releaseArchive is served under the last counter.
    int m_release = 0;
};

void tst_Updater::initTestCase()
{
    // Static so the certificate files stay on disk for the whole run, long after initTestCase
    // returns.
    static QTemporaryDir certificates;
    m_certificates = TestCertificates::make(certificates.path());
    QVERIFY(!m_certificates.caFile.isEmpty());
    // Needed before any Updater exists, because the feed and archive URLs are https on the test
    // server with its own certificate authority.
    m_certificates.trustInThisProcess();
    m_server = new TestHttpsServer(m_certificates, this);
    // The server listens for the whole run; its URL goes into every appInfo.
    QVERIFY(m_server->listen());
    // One key pair for the run: the public half in each installed app, the private half signing
    // each archive.
    m_keys = KeyPair::make();
}

void tst_Updater::init()
{
    // A new folder per test, so no test sees the files, settings or cache another left; home is
    // where environment() puts the installed app.
    m_dir = std::make_unique<QTemporaryDir>();
    QDir().mkpath(m_dir->filePath(QStringLiteral("home")));
}

void tst_Updater::cleanup()
{
    // Deleting the QTemporaryDir removes the folder recursively, including any app folder, staging
    // area and shims a test made.
    m_dir.reset();
}

QJsonObject tst_Updater::appInfo(const QString &version) const
{
    // Adds the feed URL on the test server and the public key. Without the feed URL the updater
    // stays idle; without the key it reports a release as available but fetches nothing, as
    // availableWithoutAutomaticDownload shows.
    QJsonObject info = UpdateFixtures::info(identifier, version);
    info.insert(QStringLiteral("OrbellUpdateFeedURL"), m_server->url(QStringLiteral("/feed.json")));
    info.insert(QStringLiteral("OrbellUpdatePublicKey"), m_keys.publicBase64());
    return info;
}

UpdaterEnvironment tst_Updater::environment(const QJsonObject &extraInfo)
{
    // Every environment starts from an installed 1.0. In extraInfo a value replaces the key and a
    // null removes it, so {feed URL key: null} gives an app with no feed at all.
    QJsonObject info = appInfo(QStringLiteral("1.0"));
    for (auto it = extraInfo.begin(); it != extraInfo.end(); ++it) {
        if (it.value().isNull())
            info.remove(it.key());
        else
            info.insert(it.key(), it.value());
    }
    // Makes the app folder in home and records it in m_bundle, which installedVersion and many
    // tests read afterwards.
    m_bundle = makeAppDir(m_dir->filePath(QStringLiteral("home")), QStringLiteral("Quillmere"), info);
    UpdaterEnvironment environment;
    environment.bundle = AppBundle::at(m_bundle);
    environment.executableName = QStringLiteral("quillmere");
    environment.cacheRoot = m_dir->filePath(QStringLiteral("cache"));
    environment.settingsFile = m_dir->filePath(QStringLiteral("settings.conf"));
    // System 2.36, just below the 2.37 minimum that newerReleaseForNewerSystemIsUpToDate serves.
    environment.system = UpdateLogic::SystemVersion::parse(QStringLiteral("2.36"));
    // By default the test's own process, which is alive. Install tests replace it with a short
    // sleep or an ended process, so that the script's wait for the app to quit ends.
    environment.processId = QCoreApplication::applicationPid();
    // The exchange helper as built. Tests replace it with a script that exits 3 so that the
    // install falls back to renaming folder by folder.
    environment.exchangeTool = QStringLiteral(ORBELL_EXCHANGE);
    return environment;
}

std::unique_ptr<Updater> tst_Updater::makeUpdater(const QJsonObject &extraInfo)
{
    return std::make_unique<Updater>(environment(extraInfo));
}

QByteArray tst_Updater::releaseArchive(const QString &version, const QString &id,
                                       const std::function<void(const QString &)> &edit)
{
    const QString parent = m_dir->filePath(QStringLiteral("release%1").arg(++m_release));
    const QString folder = makeAppDir(parent, QStringLiteral("Quillmere"), info(id, version));
    if (edit)
        edit(folder);
    return zipFolder(folder, parent);
}

UpdateFeed tst_Updater::serveFeed(const QString &version, const QByteArray &archive, qint64 length,
                                  const QString &signature)
{
    const QByteArray path = "/release-" + QByteArray::number(m_release) + ".zip";
    m_server->route(path, {200, archive, -1});
    // The feed names the served route, and the length and signature either as asked or as the real
    // ones.
    UpdateFeed feed{version, QStringLiteral("https://example.org/release"), QStringLiteral("Sharper lines."), {},
                    UpdateFeed::Download{m_server->url(QString::fromLatin1(path)),
                                         length >= 0 ? length : archive.size(),
                                         signature.isEmpty() ? m_keys.sign(archive) : signature}};
    serveFeedJson(feed.encode());
    return feed;
}

void tst_Updater::serveFeedJson(const QByteArray &json)
{
    m_server->route("/feed.json", {200, json, -1});
}

void tst_Updater::waitForCheck(Updater &updater)
{
    QSignalSpy finished(&updater, &Updater::checkFinished);
    QVERIFY2(finished.wait(Patience::ms), "the check did not finish");
}

void tst_Updater::waitForDownload(Updater &updater)
{
    QSignalSpy finished(&updater, &Updater::downloadFinished);
    QVERIFY2(finished.wait(Patience::ms), "the download did not finish");
}

QString tst_Updater::installedVersion() const
{
    // An app folder that no longer reads as a bundle gives an empty version rather than failing
    // here, so polling loops keep polling.
    const auto bundle = AppBundle::at(m_bundle);
    return bundle ? bundle->text(QStringLiteral("CFBundleShortVersionString")).value_or(QString()) : QString();
}

void tst_Updater::withoutFeedNothingHappens()
{
    // A null value removes the feed URL key from Info.json altogether.
    auto updater = makeUpdater({{QStringLiteral("OrbellUpdateFeedURL"), QJsonValue::Null}});
    QSignalSpy window(updater.get(), &Updater::windowRequested);
    const int before = m_server->requests().size();
    updater->start();
    // Even the user's own check does nothing and asks for no window.
    updater->check(true);
    QCOMPARE(updater->phase().kind, Kind::idle);
    QCOMPARE(window.count(), 0);
    // Gives any request that was sent anyway time to reach the server before the count is
    // compared.
    QTest::qWait(50);
    QCOMPARE(m_server->requests().size(), before);

    // Feeds over plain http elsewhere, or from a file, make the updater just as inert.
    for (const QString &url : {QStringLiteral("http://updates.example.org/feed.json"), QStringLiteral("file:///etc/passwd")}) {
        auto other = makeUpdater({{QStringLiteral("OrbellUpdateFeedURL"), url}});
        // The feed URL is refused at construction already, before start or check.
        QVERIFY(!other->feedURL());
    }
}

void tst_Updater::developerModeNeverContactsTheFeed()
{
    UpdaterEnvironment env = environment();
    env.developerMode = true;
    // A first check due after 1 ms would reach the server well within the 100 ms wait below if
    // developer mode did not stop it.
    env.firstCheckDelay = std::chrono::milliseconds(1);
    Updater updater(env);
    const int before = m_server->requests().size();
    updater.start();
    updater.check(true);
    QTest::qWait(100);
    QCOMPARE(m_server->requests().size(), before);
    QCOMPARE(updater.phase().kind, Kind::idle);
}

void tst_Updater::checkSendsUserAgentAndFindsUpToDate()
{
    // Same version as installed, so the check must end up to date.
    serveFeedJson(R"({"version":"1.0","url":"https://example.org"})");
    auto updater = makeUpdater();
    QSignalSpy window(updater.get(), &Updater::windowRequested);
    updater->check(true);
    // check(true) switches to checking and asks for the window at once, before any reply arrives.
    QCOMPARE(updater->phase().kind, Kind::checking);
    QCOMPARE(window.count(), 1);
    waitForCheck(*updater);
    QCOMPARE(updater->phase().kind, Kind::upToDate);
    QVERIFY(updater->lastChecked());
    // The user agent is the bundle name, a slash and the short version.
    QCOMPARE(m_server->requests().last().userAgent, QByteArray("Quillmere/1.0"));

    // Without a name and a version the fallbacks speak.
    auto bare = makeUpdater({{QStringLiteral("CFBundleName"), QJsonValue::Null},
                             {QStringLiteral("CFBundleShortVersionString"), QJsonValue::Null}});
    // With both keys removed, the agent is left to the fallbacks; App/1.0 is what the assertion
    // below expects from them.
    bare->check(false);
    waitForCheck(*bare);
    QCOMPARE(m_server->requests().last().userAgent, QByteArray("App/1.0"));
}

void tst_Updater::newerReleaseForNewerSystemIsUpToDate()
{
    // 2.0 is newer than 1.0, but it needs system 2.37 while the environment reports 2.36, so the
    // check says up to date rather than available.
    serveFeedJson(R"({"version":"2.0","url":"https://example.org","minimumSystemVersion":"2.37"})");
    auto updater = makeUpdater();
    updater->check(false);
    waitForCheck(*updater);
    QCOMPARE(updater->phase().kind, Kind::upToDate);
}

void tst_Updater::failedChecks_data()
{
    // Each row is a feed answer that must fail the check; status 0 stands for no server at all,
    // which failedChecks arranges.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addRow("404") << 404 << QByteArray("missing");
    QTest::addRow("304") << 304 << QByteArray();
    QTest::addRow("500") << 500 << QByteArray("{}");
    QTest::addRow("html") << 200 << QByteArray("<html>hi</html>");
    // A version with climbing path parts must fail like any unreadable feed.
    QTest::addRow("hostile version") << 200 << QByteArray(R"({"version":"../../../etc","url":"https://e.org"})");
    QTest::addRow("no server") << 0 << QByteArray();
}

void tst_Updater::failedChecks()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QJsonObject extra;
    // Listening with no port given picks a free one; closing it at once leaves a port where most
    // likely nothing listens, so the connection is refused.
    if (status == 0) {
        // A port that was just free: nothing listens there.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        extra.insert(QStringLiteral("OrbellUpdateFeedURL"), QStringLiteral("https://127.0.0.1:%1/feed.json").arg(probe.serverPort()));
        probe.close();
    }
    serveFeedJson(R"({"version":"2.0","url":"https://example.org"})");
    auto updater = makeUpdater(extra);
    updater->setAutomaticallyDownloads(false);
    // With a server, first reach 'available' with automatic downloads off, then switch the feed to
    // the failing answer, so the failure is seen coming from a phase other than idle.
    if (status != 0) {
        updater->check(true);
        waitForCheck(*updater);
        QCOMPARE(updater->phase().kind, Kind::available);
        m_server->route("/feed.json", {status, body, -1});
    }
    // A failed check must not move lastChecked; in the no-server row it is whatever a fresh
    // updater starts with.
    const auto lastChecked = updater->lastChecked();

    // A scheduled check that fails leaves nothing under way, whatever the phase was.
    updater->check(false);
    waitForCheck(*updater);
    // The scheduled failure returns to idle, dropping the 'available' found above.
    QCOMPARE(updater->phase(), UpdaterPhase::idle());
    QCOMPARE(updater->lastChecked(), lastChecked);

    // The user's own check, by contrast, reports the failure.
    updater->check(true);
    waitForCheck(*updater);
    QCOMPARE(updater->phase(), UpdaterPhase::failed(UpdateError::checkFailed()));
    QCOMPARE(updater->lastChecked(), lastChecked);
}

void tst_Updater::availableWithoutAutomaticDownload_data()
{
    // Three ways to end at 'available' with no archive fetched: the setting is off, the feed names
    // no download, or the app has no key to verify one with.
    QTest::addColumn<QJsonObject>("extraInfo");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<bool>("withDownload");
    QTest::addRow("automatic downloads off") << QJsonObject() << false << true;
    QTest::addRow("no download record") << QJsonObject() << true << false;
    QTest::addRow("no public key") << QJsonObject{{QStringLiteral("OrbellUpdatePublicKey"), QJsonValue::Null}} << true << true;
}

void tst_Updater::availableWithoutAutomaticDownload()
{
    QFETCH(QJsonObject, extraInfo);
    QFETCH(bool, automatic);
    QFETCH(bool, withDownload);
    if (withDownload)
        serveFeed(QStringLiteral("2.0"), releaseArchive(QStringLiteral("2.0")));
    else
        serveFeedJson(R"({"version":"2.0","url":"https://example.org"})");
    auto updater = makeUpdater(extraInfo);
    updater->setAutomaticallyDownloads(automatic);
    // Counts fetches of the archive route before the check, so the comparison after it shows the
    // check fetched nothing. In the no-download row the route is whatever an earlier archive left
    // there.
    const int archivesBefore = m_server->count("/release-" + QByteArray::number(m_release) + ".zip");
    updater->check(true);
    waitForCheck(*updater);
    QCOMPARE(updater->phase().kind, Kind::available);
    QCOMPARE(updater->phase().feed.version, QStringLiteral("2.0"));
    QCOMPARE(m_server->count("/release-" + QByteArray::number(m_release) + ".zip"), archivesBefore);
}

void tst_Updater::scheduledChecksAnnounceOncePerVersion()
{
    // Announcements are kept per version in the settings file under announcedPrefix followed by
    // the version.
    serveFeedJson(R"({"version":"2.0","url":"https://example.org"})");
    auto updater = makeUpdater();
    QSignalSpy window(updater.get(), &Updater::windowRequested);
    updater->check(true);
    waitForCheck(*updater);
    QCOMPARE(window.count(), 1); // the user's own check
    updater->check(false);
    waitForCheck(*updater);
    QCOMPARE(window.count(), 2); // the user's check did not use up the announcement
    updater->check(false);
    waitForCheck(*updater);
    QCOMPARE(window.count(), 2);

    // Removing the stored announcement lets a new Updater announce 2.0 again, which shows that the
    // stored entry is what keeps it quiet.
    QSettings(m_dir->filePath(QStringLiteral("settings.conf")), QSettings::IniFormat)
        .remove(Updater::announcedPrefix + QStringLiteral("2.0"));
    auto fresh = makeUpdater();
    QSignalSpy freshWindow(fresh.get(), &Updater::windowRequested);
    fresh->check(false);
    waitForCheck(*fresh);
    QCOMPARE(freshWindow.count(), 1);
}

void tst_Updater::concurrentChecksJoin()
{
    // A failing feed, so the outcome both checks share shows as a failure.
    m_server->route("/feed.json", {404, "missing", -1});
    auto updater = makeUpdater();
    QSignalSpy window(updater.get(), &Updater::windowRequested);
    QSignalSpy finished(updater.get(), &Updater::checkFinished);
    const int before = m_server->count("/feed.json");
    // The scheduled check starts first; the user's check during it sends no second request, only
    // opens the window and waits for the same result.
    updater->check(false);
    updater->check(true); // joins the scheduled check and sees its outcome
    QCOMPARE(window.count(), 1);
    QVERIFY2(finished.wait(Patience::ms), "the check did not finish");
    // Extra time in which a second checkFinished or a second request would show up.
    QTest::qWait(100);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(m_server->count("/feed.json"), before + 1);
    QCOMPARE(updater->phase(), UpdaterPhase::failed(UpdateError::checkFailed()));
}

void tst_Updater::readyCheckOpensWindowWithoutRequest()
{
    serveFeed(QStringLiteral("2.0"), releaseArchive(QStringLiteral("2.0")));
    auto updater = makeUpdater();
    updater->check(false);
    // waitForDownload covers both the check and the automatic download after it.
    waitForDownload(*updater);
    QCOMPARE(updater->phase().kind, Kind::ready);
    const int before = m_server->requests().size();
    QSignalSpy window(updater.get(), &Updater::windowRequested);
    // With a release staged, a scheduled check neither asks the server nor opens the window; the
    // user's check opens the window, still without a request.
    updater->check(false);
    QCOMPARE(window.count(), 0);
    updater->check(true);
    QCOMPARE(window.count(), 1);
    QTest::qWait(50);
    QCOMPARE(m_server->requests().size(), before);
}

void tst_Updater::startSchedulesFirstCheck()
{
    serveFeedJson(R"({"version":"1.0","url":"https://example.org"})");
    UpdaterEnvironment env = environment();
    // The first check 200 ms after start, then one every 400 ms, so both counts below are reached
    // well within Patience::ms.
    env.firstCheckDelay = std::chrono::milliseconds(200);
    env.checkInterval = std::chrono::milliseconds(400);
    Updater updater(env);
    const int before = m_server->count("/feed.json");
    updater.start();
    // start() itself sends nothing; the first request waits for its delay.
    QCOMPARE(m_server->count("/feed.json"), before);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/feed.json"), before + 1, Patience::ms);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/feed.json"), before + 2, Patience::ms);
    QTRY_COMPARE_WITH_TIMEOUT(updater.phase().kind, Kind::upToDate, Patience::ms);
}

void tst_Updater::automaticDownloadStagesRelease()
{
    serveFeed(QStringLiteral("2.0"), releaseArchive(QStringLiteral("2.0")));
    auto updater = makeUpdater();
    QSignalSpy window(updater.get(), &Updater::windowRequested);
    updater->check(false);
    waitForDownload(*updater);
    QCOMPARE(updater->phase().kind, Kind::ready);
    QCOMPARE(window.count(), 1);
    // The staging root lies in the cache root, under the identifier and a fixed folder name.
    const QString root = updater->stagingRoot();
    QCOMPARE(root, m_dir->filePath(QStringLiteral("cache/") + identifier + QStringLiteral("/OrbellUpdate")));
    // The download's own folder, and its lock beside it.
    const QStringList entries = QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(entries.size(), 2);
    const QString folder = entries.first();
    QCOMPARE(entries.last(), folder + QStringLiteral(".lock"));
    // stagedApp is canonical: the download's own folder, then the version, then the app folder.
    QCOMPARE(updater->stagedApp(), QFileInfo(root + u'/' + folder + QStringLiteral("/2.0/Quillmere.AppDir")).canonicalFilePath());
    QCOMPARE(listTree(*updater->stagedApp()),
             (QStringList{"AppRun", "Info.json", "usr", "usr/bin", "usr/bin/quillmere"}));
    // Unpacking kept the program's execute bit.
    QVERIFY(QFileInfo(*updater->stagedApp() + QStringLiteral("/usr/bin/quillmere")).isExecutable());
}

void tst_Updater::stagingClearsWhatEarlierDownloadsLeft()
{
    // Earlier sessions, of this version and of earlier ones, may have left whole staged
    // applications: a start with no other instance about removes them off the main thread,
    // following no link, and the download that follows stages into a folder of its own.
    const UpdateFeed feed = serveFeed(QStringLiteral("2.0"), releaseArchive(QStringLiteral("2.0")));
    auto updater = makeUpdater();
    const QString root = updater->stagingRoot();
    // Plants each kind of leftover: another version's folder, a stale folder of this version, a
    // download folder with a lock file beside it, and two links out of the root, one to a folder
    // and one to a file.
    makeAppDir(root + QStringLiteral("/1.5"), QStringLiteral("Quillmere"), info(identifier, QStringLiteral("1.5")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/2.0/Quillmere.AppDir/usr/lib/stale")));
    makeAppDir(root + QStringLiteral("/staged-ended/1.8"), QStringLiteral("Quillmere"), info(identifier, QStringLiteral("1.8")));
    QFile endedLock(root + QStringLiteral("/staged-ended.lock"));
    QVERIFY(endedLock.open(QIODevice::WriteOnly));
    endedLock.close();
    const QString outside = m_dir->filePath(QStringLiteral("outside"));
    makeAppDir(outside, QStringLiteral("Quillmere"), info(identifier, QStringLiteral("1.0")));
    QVERIFY(QFile::link(outside, root + QStringLiteral("/linked")));
    QVERIFY(QFile::link(outside + QStringLiteral("/Quillmere.AppDir/Info.json"), root + QStringLiteral("/.linked-file")));
    // Snapshot of what the links point at, which must come out unchanged because removal does not
    // follow links.
    const QStringList outsideBefore = listTree(outside);

    updater->start();
    // Waits for the background removal that start() hands to the global thread pool.
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(listTree(outside), outsideBefore);

    // A download started directly from the feed record, without a check.
    updater->download(feed);
    QCOMPARE(updater->phase().kind, Kind::downloading);
    waitForDownload(*updater);
    QCOMPARE(updater->phase().kind, Kind::ready);
    // Again two entries: the new download's folder and its lock.
    QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 2);
    QCOMPARE(listTree(*updater->stagedApp()),
             (QStringList{"AppRun", "Info.json", "usr", "usr/bin", "usr/bin/quillmere"}));
}

void tst_Updater::progressReportsEvery256KiB()
{
    // 10 MiB of filler is 40 steps of 256 KiB. Expected reports are 0.0 at the start, one at each
    // of the 39 inner boundaries, and 1.0 at the end: 41 in all.
    QByteArray archive(10 * 1024 * 1024, 'q');
    serveFeed(QStringLiteral("2.0"), archive);
    auto updater = makeUpdater();
    QList<double> fractions;
    // Records fractions only while downloading, so the failed phase at the end adds nothing.
    connect(updater.get(), &Updater::changed, this, [&] {
        if (updater->phase().kind == Kind::downloading)
            fractions.append(updater->phase().fraction);
    });
    updater->check(false);
    waitForDownload(*updater);
    QCOMPARE(fractions.first(), 0.0);
    QCOMPARE(fractions.last(), 1.0);
    QCOMPARE(fractions.size(), 1 + 39 + 1);
    // Fractions never go backwards.
    QVERIFY(std::is_sorted(fractions.begin(), fractions.end()));
    // Not a zip archive: the signature held, unpacking did not.
    QCOMPARE(updater->phase(), UpdaterPhase::failed(UpdateError::notAZipArchive()));
}

void tst_Updater::failedDownloads_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    const QString prefix = UpdateError::downloadFailedPrefix();
    QTest::addRow("404") << "404" << UpdateError::fileNotDownloaded();
    // The server may send up to 1024 bytes past the feed's length: 1025 extra bytes are refused as
    // too large, while exactly 1024 extra are taken in and then fail as incomplete.
    QTest::addRow("more than length + 1024") << "over" << UpdateError::largerThanExpected();
    QTest::addRow("exactly length + 1024") << "slack" << UpdateError::incomplete();
    QTest::addRow("fewer bytes") << "short" << UpdateError::incomplete();
    QTest::addRow("connection dropped") << "dropped" << prefix;
    QTest::addRow("signature of other bytes") << "badSignature" << UpdateError::signatureMismatch();
    QTest::addRow("signature not Base64") << "signatureText" << UpdateError::signatureMismatch();
    QTest::addRow("not a zip archive") << "notZip" << UpdateError::notAZipArchive();
    QTest::addRow("app inside a folder") << "nested" << UpdateError::noApp();
    QTest::addRow("other identifier") << "otherId" << UpdateError::notThisApp();
    QTest::addRow("no identifier") << "noId" << UpdateError::notThisApp();
    // The feed says 2.0.0 while the archive's app says 2.0; the row expects them to match as
    // written, not as equal numbers.
    QTest::addRow("2.0 against 2.0.0") << "otherVersion" << UpdateError::notThisApp();
    QTest::addRow("program not ELF") << "notElf" << UpdateError::damaged();
    QTest::addRow("program a link") << "linkedProgram" << UpdateError::damaged();
    // Bad lengths fail before any request is made, which failedDownloads confirms by counting
    // fetches.
    QTest::addRow("negative length") << "negative" << UpdateError::fileNotDownloaded();
    QTest::addRow("length above the ceiling") << "huge" << UpdateError::largerThanExpected();
    // An archive on plain http from a host other than loopback is never fetched.
    QTest::addRow("archive over plain http elsewhere") << "plainHttp" << UpdateError::fileNotDownloaded();
}

void tst_Updater::failedDownloads()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QString version = QStringLiteral("2.0");
    QString id = identifier;
    std::function<void(const QString &)> edit;
    if (kind == u"otherId")
        id = QStringLiteral("org.example.Other");
    if (kind == u"noId")
        id.clear();
    QString feedVersion = version;
    if (kind == u"otherVersion")
        feedVersion = QStringLiteral("2.0.0");
    if (kind == u"notElf")
        edit = [](const QString &app) {
            QFile program(app + QStringLiteral("/usr/bin/quillmere"));
            program.open(QIODevice::WriteOnly);
            program.write("#!/bin/sh\n");
        };
    if (kind == u"linkedProgram")
        edit = [](const QString &app) {
            QFile::rename(app + QStringLiteral("/usr/bin/quillmere"), app + QStringLiteral("/usr/bin/real"));
            QFile::link(QStringLiteral("real"), app + QStringLiteral("/usr/bin/quillmere"));
        };
    QByteArray archive = releaseArchive(version, id, edit);
    if (kind == u"noId") {
        // Both identifiers absent must not count as a match either.
    }
    if (kind == u"nested") {
        // The app folder sits one folder deeper in the archive than the updater looks for it.
        const QString parent = m_dir->filePath(QStringLiteral("nested"));
        makeAppDir(parent + QStringLiteral("/folder"), QStringLiteral("Quillmere"), info(identifier, QStringLiteral("2.0")));
        archive = zipFolder(parent + QStringLiteral("/folder"), parent);
    }
    if (kind == u"notZip")
        archive = QByteArray(5000, 'z');

    // `served` is what the server sends, `length` what the feed promises, and `announced`, when
    // not -1, the length the reply claims; claiming 5000 bytes more than are sent makes the
    // connection end early.
    qint64 length = archive.size();
    QString signature = m_keys.sign(archive);
    QByteArray served = archive;
    qint64 announced = -1;
    if (kind == u"over")
        served += QByteArray(1025, 'x');
    if (kind == u"slack")
        served += QByteArray(1024, 'x');
    if (kind == u"short")
        length += 10;
    if (kind == u"dropped")
        announced = served.size() + 5000;
    if (kind == u"badSignature")
        signature = m_keys.sign(archive + "x");
    if (kind == u"signatureText")
        signature = signature.left(10) + u'\n' + signature.mid(10);
    if (kind == u"negative")
        length = -1;
    if (kind == u"huge")
        length = Updater::maximumLength + 1;

    const QByteArray path = "/release-" + QByteArray::number(m_release) + ".zip";
    m_server->route(path, {kind == u"404" ? 404 : 200, served, announced});
    QString archiveUrl = m_server->url(QString::fromLatin1(path));
    if (kind == u"plainHttp")
        archiveUrl = QStringLiteral("http://updates.example.org/q.zip");
    const UpdateFeed feed{feedVersion, QStringLiteral("https://example.org"), {}, {},
                          UpdateFeed::Download{archiveUrl, length, signature}};
    serveFeedJson(feed.encode());

    // What a hostile or broken release must not touch: the installed app and the cache
    // around the staging folder.
    auto updater = makeUpdater(kind == u"noId" ? QJsonObject{{QStringLiteral("CFBundleIdentifier"), QJsonValue::Null}}
                                               : QJsonObject());
    QDir().mkpath(m_dir->filePath(QStringLiteral("cache/keep")));
    const QStringList homeBefore = listTree(m_dir->filePath(QStringLiteral("home")));
    updater->check(false);
    waitForDownload(*updater);

    // Compared by prefix, since some messages carry details after it.
    QVERIFY2(updater->phase().message.startsWith(message), qPrintable(updater->phase().message));
    if (message == UpdateError::downloadFailedPrefix())
        QVERIFY(updater->phase().message.size() > message.size());
    QVERIFY(!updater->stagedApp());
    QVERIFY(!QFileInfo::exists(updater->stagingRoot()));
    QCOMPARE(listTree(m_dir->filePath(QStringLiteral("home"))), homeBefore);
    // Bad lengths must be refused before the archive is requested.
    if (kind == u"negative" || kind == u"huge")
        QCOMPARE(m_server->count(path), 0);

    // A silent check later fetches again and, with a good release, gets it staged.
    serveFeed(QStringLiteral("2.1"), releaseArchive(QStringLiteral("2.1"), id));
    updater->check(false);
    waitForDownload(*updater);
    // In the identifier rows the retry's archive carries the same wrong identifier, so it is not
    // expected to stage.
    if (kind != u"otherId" && kind != u"noId")
        QCOMPARE(updater->phase().kind, Kind::ready);
}

void tst_Updater::hostileArchivesStayInside_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<int>("specialMode"); // a hand-made archive with one entry of this mode
    QTest::addColumn<QString>("message"); // the rule it broke
    using T = Entry::Type;
    const QString special = UpdateError::notFileFolderOrLink();
    const QString nameOutside = UpdateError::nameOutside();
    const QString linkOutside = UpdateError::linkOutside();
    const QString inTheWay = UpdateError::entryInTheWay();
    // The mode's high bits give the file type: 020000 a character device, 060000 a block device,
    // 0140000 a socket, each with 0644 permissions.
    QTest::addRow("character device") << QList<Entry>() << 020644 << special;
    QTest::addRow("block device") << QList<Entry>() << 060644 << special;
    QTest::addRow("socket") << QList<Entry>() << 0140644 << special;
    // Every other row starts with a valid AppRun, so only the entries added after it can cause the
    // refusal.
    const Entry app{QStringLiteral("Quillmere.AppDir/AppRun"), T::file, "#!/bin/sh\n", 0755, {}};
    QTest::addRow("absolute name") << QList<Entry>{app, {QStringLiteral("/tmp/orbell-escape"), T::file, "x", 0644, {}}} << 0 << nameOutside;
    QTest::addRow("dot dot") << QList<Entry>{app, {QStringLiteral("Quillmere.AppDir/../../../escape"), T::file, "x", 0644, {}}} << 0 << nameOutside;
    // A link that climbs out of the root, then a file written through it.
    QTest::addRow("link out, then through it")
        << QList<Entry>{app, {QStringLiteral("Quillmere.AppDir/out"), T::symlink, {}, 0777, QStringLiteral("../../../..")},
                        {QStringLiteral("Quillmere.AppDir/out/escape"), T::file, "x", 0644, {}}} << 0 << linkOutside;
    QTest::addRow("absolute link") << QList<Entry>{app, {QStringLiteral("Quillmere.AppDir/etc"), T::symlink, {}, 0777, QStringLiteral("/etc")}} << 0 << linkOutside;
    // The link stays inside, but a later entry through it is refused as in the way rather than
    // followed.
    QTest::addRow("inside link, then through it")
        << QList<Entry>{app, {QStringLiteral("Quillmere.AppDir/in"), T::symlink, {}, 0777, QStringLiteral("usr")},
                        {QStringLiteral("Quillmere.AppDir/in/escape"), T::file, "x", 0644, {}}} << 0 << inTheWay;
    // Neither link climbs out on its own terms: a/b is '..' from a, which is the root, and c's
    // a/b/.. then leaves the root.
    QTest::addRow("chain of inside links that leaves")
        << QList<Entry>{app, {QStringLiteral("a/b"), T::symlink, {}, 0777, QStringLiteral("..")},
                        {QStringLiteral("c"), T::symlink, {}, 0777, QStringLiteral("a/b/..")}} << 0 << linkOutside;
    // top, three levels up from Quillmere.AppDir/d/e, is the archive root; z goes down through top
    // and climbs two more, ending outside even though top does not exist yet when z is checked.
    QTest::addRow("dangling link that leaves through a climbing link")
        << QList<Entry>{app, {QStringLiteral("Quillmere.AppDir/d/e/top"), T::symlink, {}, 0777, QStringLiteral("../../..")},
                        {QStringLiteral("Quillmere.AppDir/z"), T::symlink, {}, 0777, QStringLiteral("d/e/top/../../escape-target")}} << 0 << linkOutside;
    // The same target without top: the row expects a target that goes down through names that do
    // not exist and then climbs to be refused as leaving, whatever those names might later be.
    QTest::addRow("dangling link, climbing after going down")
        << QList<Entry>{app, {QStringLiteral("Quillmere.AppDir/z"), T::symlink, {}, 0777, QStringLiteral("d/e/top/../../escape-target")}} << 0 << linkOutside;
    // From usr/lib, ../../sibling resolves beside the app folder: still inside the archive root
    // but outside the app folder, and the row expects it refused.
    QTest::addRow("link beside the app folder")
        << QList<Entry>{app, {QStringLiteral("Quillmere.AppDir/usr/lib"), T::symlink, {}, 0777, QStringLiteral("../../sibling")}} << 0 << linkOutside;
    // A second entry with AppRun's name, now a link to an absolute path.
    QTest::addRow("file replaced by a link")
        << QList<Entry>{app, {QStringLiteral("Quillmere.AppDir/AppRun"), T::symlink, {}, 0777, QStringLiteral("/etc/passwd")}} << 0 << linkOutside;
}

void tst_Updater::hostileArchivesStayInside()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(int, specialMode);
    QFETCH(QString, message);
    // specialMode rows need rawZip, which writes the given mode into the archive; the other rows
    // go through zip.
    const QByteArray archive = specialMode
        ? rawZip({{QStringLiteral("Quillmere.AppDir/AppRun"), 0100755}, {QStringLiteral("Quillmere.AppDir/x"), specialMode}})
        : zip(entries);
    const QByteArray path = "/hostile.zip";
    m_server->route(path, {200, archive, -1});
    serveFeedJson(UpdateFeed{QStringLiteral("2.0"), QStringLiteral("https://example.org"), {}, {},
                             UpdateFeed::Download{m_server->url(QStringLiteral("/hostile.zip")), archive.size(),
                                                  m_keys.sign(archive)}}
                      .encode());
    auto updater = makeUpdater();
    // Makes the staging root's parent before the snapshot, so the comparison afterwards shows
    // nothing was added or left under the test folder.
    QDir().mkpath(QFileInfo(updater->stagingRoot()).path());
    const QStringList before = listTree(m_dir->path());
    updater->check(false);
    waitForDownload(*updater);
    QCOMPARE(updater->phase().kind, Kind::failed);
    QCOMPARE(updater->phase().message, message);
    // The absolute-name row's target, outside the test folder.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/orbell-escape")));
    QCOMPARE(listTree(m_dir->path()), before);
}

void tst_Updater::canInstallInPlace_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("possible");
    QTest::addRow("no bundle") << QString() << false;
    QTest::addRow("removable media") << "/media/user/stick/Quillmere.AppDir" << false;
    QTest::addRow("removable media under /run") << "/run/media/user/stick/Quillmere.AppDir" << false;
    QTest::addRow("mounted volume") << "/mnt/Quillmere.AppDir" << false;
    // /proc/self exists but is not a place anything can be written.
    QTest::addRow("read-only file system") << "/proc/self" << false;
    QTest::addRow("missing folder") << "/nonexistent/Quillmere.AppDir" << false;
    QTest::addRow("home folder") << "HOME" << true;
    // Others may put a folder or a link of theirs beside the app folder there.
    QTest::addRow("folder a group with other members may write") << "0775" << false;
    QTest::addRow("shared sticky folder") << "1777" << false;
}

void tst_Updater::canInstallInPlace()
{
    QFETCH(QString, path);
    QFETCH(bool, possible);
    // HOME means a real app folder in the test's private folder, the one case expected to work.
    if (path == u"HOME") {
        path = makeAppDir(m_dir->path(), QStringLiteral("Quillmere"), info(identifier, QStringLiteral("1.0")));
    } else if (path.startsWith(u'0') || path.startsWith(u'1')) {
        const QString folder = m_dir->filePath(QStringLiteral("folder"));
        QVERIFY(QDir().mkpath(folder));
        // The row name is an octal mode: '0775' gives 0775 and '1777' gives the sticky 01777.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), path.toUInt(nullptr, 8)) == 0);
        if (path == u"0775") {
            // The group of "nobody": another account's.
            if (::geteuid() != 0)
                QSKIP("giving a folder another group needs root");
            QVERIFY(::chown(QFile::encodeName(folder).constData(), uid_t(-1), 65534) == 0);
        }
        path = makeAppDir(folder, QStringLiteral("Quillmere"), info(identifier, QStringLiteral("1.0")));
    }
    // An empty path stands for no bundle at all.
    QCOMPARE(Updater::canInstallInPlace(path.isEmpty() ? std::nullopt : std::optional<QString>(path)), possible);
}

void tst_Updater::autoUpdateSetting()
{
    const QString file = m_dir->filePath(QStringLiteral("settings.conf"));
    // With nothing stored, automatic downloads are on.
    QCOMPARE(makeUpdater()->automaticallyDownloads(), true);
    {
        QSettings settings(file, QSettings::IniFormat);
        // Stored as the text 'false', which reads back as off.
        settings.setValue(Updater::autoUpdateKey, QStringLiteral("false"));
    }
    auto updater = makeUpdater();
    QCOMPARE(updater->automaticallyDownloads(), false);
    updater->setAutomaticallyDownloads(true);
    // Changing the setting writes it to the settings file at once, as the text 'true'.
    QCOMPARE(QSettings(file, QSettings::IniFormat).value(Updater::autoUpdateKey).toString(), QStringLiteral("true"));
    {
        QSettings settings(file, QSettings::IniFormat);
        // A value that is neither true nor false reads as the default, on.
        settings.setValue(Updater::autoUpdateKey, QStringLiteral("sometimes"));
    }
    QCOMPARE(makeUpdater()->automaticallyDownloads(), true);
}

void tst_Updater::quitInstallsStagedRelease_data()
{
    QTest::addColumn<bool>("oneStepSwap");
    QTest::addRow("one-step swap") << true;
    QTest::addRow("no swap in one step: folder by folder") << false;
}

void tst_Updater::quitInstallsStagedRelease()
{
    QFETCH(bool, oneStepSwap);
    serveFeed(QStringLiteral("2.0"), releaseArchive(QStringLiteral("2.0")));
    UpdaterEnvironment env = environment();
    if (!oneStepSwap) {
        // A helper that exits 3 stands for one that cannot swap in one step, which makes the
        // script rename folder by folder.
        env.exchangeTool = m_dir->filePath(QStringLiteral("no-exchange"));
        QVERIFY(writeExecutable(env.exchangeTool, "#!/bin/sh\nexit 3\n"));
    }
    // The process the install waits for: a sleep of half a second, so the wait ends by itself.
    QProcess running;
    running.start(QStringLiteral("sleep"), {QStringLiteral("0.5")});
    QVERIFY(running.waitForStarted());
    env.processId = running.processId();
    Updater updater(env);
    // A backup left by an earlier attempt goes first.
    QDir().mkpath(m_bundle + QStringLiteral(".orbell-old/stale"));

    updater.installOnQuit(); // nothing staged yet: nothing happens
    updater.check(false);
    waitForDownload(updater);
    QCOMPARE(updater.phase().kind, Kind::ready);
    // The download's version folder, which the script removes once it is done.
    const QString versionFolder = QFileInfo(*updater.stagedApp()).path();
    updater.installOnQuit();
    // Right after installOnQuit the app is still 1.0, since the script waits for the sleep to end.
    QCOMPARE(installedVersion(), QStringLiteral("1.0")); // waits for the process to end
    QTRY_COMPARE_WITH_TIMEOUT(installedVersion(), QStringLiteral("2.0"), Patience::ms);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(versionFolder), Patience::ms);
    QVERIFY(!QFileInfo::exists(m_bundle + QStringLiteral(".orbell-old")));
    QVERIFY(!QFileInfo::exists(m_bundle + QStringLiteral(".orbell-new")));
    // No relaunch was asked for, so nothing started from the new app folder.
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("home/relaunched.log"))));
}

namespace {

// Every path below `folder` with what it holds: a file's bytes, a folder, a link's target.
QMap<QString, QByteArray> treeContents(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    for (const QString &path : listTree(folder)) {
        const QFileInfo info(folder + u'/' + path);
        if (info.isSymLink()) {
            // As written, not as resolved from where the tree stands.
            char target[4096];
            const ssize_t length = ::readlink(QFile::encodeName(info.filePath()).constData(), target, sizeof target);
            contents.insert(path, "-> " + QByteArray(target, std::max<ssize_t>(length, 0)));
        } else if (info.isDir()) {
            contents.insert(path, "folder");
        } else {
            QFile file(info.filePath());
            // A file that cannot be read shows as empty contents.
            file.open(QIODevice::ReadOnly);
            contents.insert(path, file.readAll());
        }
    }
    return contents;
}

// An application folder with enough files that a copy of it takes several steps.
QString makeFullAppDir(const QString &parent, const QString &version, int libraries)
{
    const QString folder = makeAppDir(parent, QStringLiteral("Quillmere"), info(identifier, version));
    QDir().mkpath(folder + QStringLiteral("/usr/lib"));
    // Each library is 4096 bytes of one letter plus the version, so copies of different versions
    // differ in every library file.
    for (int i = 0; i < libraries; ++i) {
        QFile library(folder + QStringLiteral("/usr/lib/lib%1.so").arg(i));
        library.open(QIODevice::WriteOnly);
        library.write(QByteArray(4096, char('a' + i % 26)) + version.toUtf8());
    }
    return folder;
}

} // namespace

void tst_Updater::killedInstallLeavesACompleteApp_data()
{
    QTest::addColumn<bool>("oneStepSwap");
    QTest::addRow("one-step swap") << true;
    // As on FUSE: the helper finds no swap in one step, and the script renames folder by
    // folder, with no app folder between the two renames.
    QTest::addRow("folder by folder") << false;
}

void tst_Updater::killedInstallLeavesACompleteApp()
{
    // The install runs as the session ends, when anything may be killed at any moment.
    // Every command the script runs goes through a shim that can kill the script just
    // before it, just after it, or (for the copy) halfway through.
    QFETCH(bool, oneStepSwap);
    const QString shims = m_dir->filePath(QStringLiteral("shims"));
    QDir().mkpath(shims);
    const QString steps = m_dir->filePath(QStringLiteral("steps"));
    // Every call raises a counter in $STEPS and logs its name and arguments, so steps number all
    // shimmed calls in order. KILL_BEFORE kills the script ($PPID) without running the command.
    // KILL_DURING copies only Info.json and lib1.so into the last argument, as a copy cut short
    // would, then kills. KILL_AFTER runs the real command and kills after it.
    const auto writeShim = [&](const QString &name, const QString &real) {
        QFile shim(shims + u'/' + name);
        QVERIFY(shim.open(QIODevice::WriteOnly));
        shim.write(QStringLiteral(
            "#!/bin/sh\n"
            "n=$(($(cat \"$STEPS\" 2>/dev/null || echo 0) + 1)); echo $n > \"$STEPS\"\n"
            "echo \"%1 $*\" >> \"$STEPS.log\"\n"
            "if [ \"$n\" = \"$KILL_BEFORE\" ]; then kill -KILL $PPID; exit 1; fi\n"
            "if [ \"$n\" = \"$KILL_DURING\" ]; then\n"
            "  for last; do :; done; mkdir -p \"$last/usr/lib\"\n"
            "  \"%2\" -a \"$SRC_FOR_SHIM/Info.json\" \"$last/\"; \"%2\" -a \"$SRC_FOR_SHIM/usr/lib/lib1.so\" \"$last/usr/lib/\"\n"
            "  kill -KILL $PPID; exit 1\n"
            "fi\n"
            "\"%2\" \"$@\"; status=$?\n"
            "if [ \"$n\" = \"$KILL_AFTER\" ]; then kill -KILL $PPID; fi\n"
            "exit $status\n").arg(name, real).toUtf8());
        shim.close();
        shim.setPermissions(shim.permissions() | QFileDevice::ExeOwner);
    };
    // cp, mv and rm resolve to the shims because their folder comes first in the script's PATH.
    for (const QString &tool : {QStringLiteral("cp"), QStringLiteral("mv"), QStringLiteral("rm")}) {
        const QString real = QStandardPaths::findExecutable(tool);
        QVERIFY(!real.isEmpty());
        writeShim(tool, real);
    }
    QString exchange = QStringLiteral(ORBELL_EXCHANGE);
    // Folder by folder: the helper is replaced by a script that exits 3, forcing the script's
    // fallback renames.
    if (!oneStepSwap) {
        exchange = m_dir->filePath(QStringLiteral("no-exchange"));
        QFile helper(exchange);
        QVERIFY(helper.open(QIODevice::WriteOnly));
        helper.write("#!/bin/sh\nexit 3\n");
        helper.close();
        helper.setPermissions(helper.permissions() | QFileDevice::ExeOwner);
    }
    // The exchange helper is shimmed too, so its call is a numbered step like any other.
    writeShim(QStringLiteral("orbell-exchange"), exchange);

    // The id of a process that has already ended, so the script's wait for the app to quit ends at
    // once.
    QProcess ended;
    ended.start(QStringLiteral("true"));
    QVERIFY(ended.waitForStarted());
    const QString deadPid = QString::number(ended.processId());
    QVERIFY(ended.waitForFinished());

    struct Outcome
    {
        bool newVersion = false;
        bool leftovers = false;
        bool restored = false;
        int commands = 0;
    };
    // Runs the script once on fresh folders, killed at one step if asked. It checks that an app
    // folder holding either the whole old tree or the whole new tree stands, after restoring from
    // a kept copy when the kill fell between the renames.
    const auto install = [&](const QString &killVariable, int step) -> Outcome {
        Outcome outcome;
        const QString home = m_dir->filePath(QStringLiteral("install/home"));
        // Starts from nothing on every run, step counter and log included.
        QDir(m_dir->filePath(QStringLiteral("install"))).removeRecursively();
        QFile::remove(steps);
        QFile::remove(steps + QStringLiteral(".log"));
        const QString app = makeFullAppDir(home, QStringLiteral("1.0"), 20);
        const QString staged = makeFullAppDir(m_dir->filePath(QStringLiteral("install/cache/OrbellUpdate/2.0")),
                                              QStringLiteral("2.0"), 30);
        const auto oldApp = treeContents(app);
        const auto newApp = treeContents(staged);

        QProcess script;
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(QStringLiteral("PATH"), shims + u':' + variables.value(QStringLiteral("PATH")));
        variables.insert(QStringLiteral("STEPS"), steps);
        variables.insert(QStringLiteral("SRC_FOR_SHIM"), staged);
        if (!killVariable.isEmpty())
            variables.insert(killVariable, QString::number(step));
        script.setProcessEnvironment(variables);
        script.start(QStringLiteral("/bin/sh"), installArguments(deadPid, staged, app, false,
                                                                 shims + QStringLiteral("/orbell-exchange"),
                                                                 m_dir->filePath(QStringLiteral("install/report"))));
        // A script that does not end in time leaves the outcome all false.
        if (!script.waitForFinished(Patience::ms))
            return outcome;
        QFile log(steps + QStringLiteral(".log"));
        log.open(QIODevice::ReadOnly);
        // One logged line per shimmed call.
        outcome.commands = int(log.readAll().count('\n'));

        // Names the kill variable and step in every failure message.
        const QString where = QStringLiteral("%1=%2").arg(killVariable).arg(step);
        const QString keptNew = app + QStringLiteral(".orbell-new");
        const QString keptOld = app + QStringLiteral(".orbell-old");
        outcome.leftovers = QFileInfo::exists(keptNew) || QFileInfo::exists(keptOld);
        if (QFileInfo::exists(app)) {
            // A start from a kept copy leaves a standing app folder alone.
            for (const QString &kept : {keptNew, keptOld}) {
                if (QFileInfo(kept).isDir())
                    [&] { QVERIFY2(!Updater::restoreAppFolder(kept), qPrintable(where)); }();
            }
        } else {
            // Killed between the two renames: nothing can start from the app folder, the
            // user starts the copy kept beside it, and that start puts it back.
            outcome.restored = true;
            const QString kept = QFileInfo::exists(keptNew) ? keptNew : keptOld;
            [&] { QVERIFY2(Updater::restoreAppFolder(kept) == app, qPrintable(where + QStringLiteral(": no app folder"))); }();
        }
        const auto installed = treeContents(app);
        [&] { QVERIFY2(installed == oldApp || installed == newApp, qPrintable(where + QStringLiteral(": app folder incomplete"))); }();
        outcome.newVersion = installed == newApp;

        // The next start clears what was left beside the app and nothing else.
        UpdaterEnvironment env = environment();
        env.bundle = AppBundle::at(app);
        env.cacheRoot = m_dir->filePath(QStringLiteral("install/cache"));
        {
            Updater next(env);
            next.start();
        }
        [&] {
            QVERIFY2(!QFileInfo::exists(app + QStringLiteral(".orbell-new")), qPrintable(where));
            QVERIFY2(!QFileInfo::exists(app + QStringLiteral(".orbell-old")), qPrintable(where));
            QVERIFY2(treeContents(app) == installed, qPrintable(where));
            // Only the app folder remains in home: no copy, marker or report beside it.
            QCOMPARE(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("Quillmere.AppDir")});
        }();
        return outcome;
    };

    // A run with no kill gives the full sequence of calls and their count.
    const Outcome whole = install({}, 0);
    QVERIFY(whole.newVersion);
    QVERIFY(!whole.leftovers);
    QVERIFY2(whole.commands >= 4, qPrintable(QString::number(whole.commands)));
    QFile log(steps + QStringLiteral(".log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> commands = log.readAll().split('\n');
    log.close();
    // Both ways run the same commands but for the swap: folder by folder, kills land from
    // the helper to the last rename.
    const auto swap = std::find_if(commands.begin(), commands.end(),
                                   [](const QByteArray &line) { return line.startsWith("orbell-exchange "); });
    QVERIFY(swap != commands.end());
    const auto lastRename = std::find_if(commands.rbegin(), commands.rend(),
                                         [](const QByteArray &line) { return line.startsWith("mv "); });
    QCOMPARE(lastRename != commands.rend(), !oneStepSwap);
    // Steps are 1-based, as the shim counts them. With a one-step swap every step is tried; folder
    // by folder, only from the helper's call to the last mv. The reverse distance gives that mv's
    // 1-based index: a last mv at index 5 gives rend minus the iterator = 6.
    const int firstStep = oneStepSwap ? 1 : int(swap - commands.begin()) + 1;
    const int lastStep = oneStepSwap ? whole.commands : int(commands.rend() - lastRename);

    int leftBehind = 0;
    int installedNew = 0;
    int restored = 0;
    for (int step = firstStep; step <= lastStep; ++step) {
        // Each step is tried with a kill before it and with a kill after it.
        for (const QString &when : {QStringLiteral("KILL_BEFORE"), QStringLiteral("KILL_AFTER")}) {
            const Outcome outcome = install(when, step);
            // Stops at the first failing run instead of repeating the failure for every later
            // step.
            if (QTest::currentTestFailed())
                return;
            leftBehind += outcome.leftovers;
            installedNew += outcome.newVersion;
            restored += outcome.restored;
        }
    }
    // Folder by folder, some kills did land between the two renames.
    QCOMPARE(restored > 0, !oneStepSwap);
    QVERIFY(installedNew > 0);
    if (!oneStepSwap)
        return;
    // Halfway through the copy of the new version.
    const auto copy = std::find_if(commands.begin(), commands.end(), [](const QByteArray &line) { return line.startsWith("cp "); });
    QVERIFY(copy != commands.end());
    // The cp call's 1-based step, where KILL_DURING leaves a partial new copy beside the app
    // folder.
    const Outcome halfCopied = install(QStringLiteral("KILL_DURING"), int(copy - commands.begin()) + 1);
    QVERIFY(!halfCopied.newVersion);
    QVERIFY(halfCopied.leftovers);
    // The kills did land in every stage: some left an old or new copy, some came after
    // the swap.
    QVERIFY(leftBehind > 0);
}

void tst_Updater::startLeavesARunningInstallAlone()
{
    // The user reopens the application while its install still copies the new version
    // beside it: the new instance must not take the half-written copy for a leftover.
    const QString home = m_dir->filePath(QStringLiteral("install/home"));
    // The installed app and the staged copy differ in library count, 20 against 30, so a half copy
    // is told apart from either.
    const QString app = makeFullAppDir(home, QStringLiteral("1.0"), 20);
    // Where the updater stages: a start must leave the staged copy alone as well.
    const QString staged = makeFullAppDir(m_dir->filePath(QStringLiteral("install/cache/") + identifier
                                                          + QStringLiteral("/OrbellUpdate/2.0")),
                                          QStringLiteral("2.0"), 30);
    const auto newApp = treeContents(staged);

    // The copy stops halfway until the test opens the pipe `goOn`.
    const QString shims = m_dir->filePath(QStringLiteral("shims"));
    const QString halfway = m_dir->filePath(QStringLiteral("halfway"));
    const QString goOn = m_dir->filePath(QStringLiteral("go-on"));
    // A fifo blocks whoever opens it for reading until a writer opens it, which is how the shim
    // waits.
    QVERIFY(::mkfifo(QFile::encodeName(goOn).constData(), 0600) == 0);
    QVERIFY(QDir().mkpath(shims));
    QFile shim(shims + QStringLiteral("/cp"));
    QVERIFY(shim.open(QIODevice::WriteOnly));
    // The shim copies two files, marks the halfway point, then blocks reading the fifo; once it is
    // released it runs the real cp with the full arguments.
    shim.write(QStringLiteral("#!/bin/sh\n"
                              "for last; do :; done; mkdir -p \"$last/usr/lib\"\n"
                              "\"%1\" -a \"$SRC_FOR_SHIM/Info.json\" \"$last/\"\n"
                              "\"%1\" -a \"$SRC_FOR_SHIM/usr/lib/lib1.so\" \"$last/usr/lib/\"\n"
                              "touch \"$HALFWAY\"\n"
                              ": < \"$GO_ON\"\n"
                              "exec \"%1\" \"$@\"\n")
                   .arg(QStandardPaths::findExecutable(QStringLiteral("cp")))
                   .toUtf8());
    shim.close();
    shim.setPermissions(shim.permissions() | QFileDevice::ExeOwner);

    QProcess ended;
    ended.start(QStringLiteral("true"));
    QVERIFY(ended.waitForStarted());
    const QString endedPid = QString::number(ended.processId());
    QVERIFY(ended.waitForFinished());
    QProcess script;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(QStringLiteral("PATH"), shims + u':' + variables.value(QStringLiteral("PATH")));
    variables.insert(QStringLiteral("SRC_FOR_SHIM"), staged);
    variables.insert(QStringLiteral("HALFWAY"), halfway);
    variables.insert(QStringLiteral("GO_ON"), goOn);
    script.setProcessEnvironment(variables);
    script.start(QStringLiteral("/bin/sh"), installArguments(endedPid, staged, app, false, QStringLiteral(ORBELL_EXCHANGE),
                                                             m_dir->filePath(QStringLiteral("install/report"))));
    bool released = false;
    // Opens the fifo for writing only after the shim marked halfway, since a blocking open waits
    // for a reader; closing it gives the shim end of file. It then waits for the script, and
    // serves both as the normal release and, through the scope guard, as cleanup on failure.
    const auto letTheCopyGoOn = [&] {
        // The shim opens the pipe right after marking the halfway point.
        if (!released && QFileInfo::exists(halfway)) {
            const int writer = ::open(QFile::encodeName(goOn).constData(), O_WRONLY);
            if (writer >= 0)
                ::close(writer);
        }
        // Set even when nothing was opened, so the guard never opens the fifo a second time.
        released = true;
        return script.waitForFinished(Patience::ms);
    };
    const auto onFailure = qScopeGuard(letTheCopyGoOn);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(halfway), Patience::ms);
    const QString newCopy = app + QStringLiteral(".orbell-new");
    // The copy under way, as it stood when the shim stopped it.
    const auto halfCopy = treeContents(newCopy);
    QVERIFY(!halfCopy.isEmpty());

    UpdaterEnvironment env = environment();
    env.bundle = AppBundle::at(app);
    env.cacheRoot = m_dir->filePath(QStringLiteral("install/cache"));
    {
        Updater reopened(env);
        reopened.start();
    }
    // The reopened instance's start left the half-written copy exactly as it was.
    QCOMPARE(treeContents(newCopy), halfCopy);

    QVERIFY(letTheCopyGoOn());
    QCOMPARE(treeContents(app), newApp);
    // Hidden entries count too, so no marker or copy is left beside the app folder.
    QCOMPARE(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Quillmere.AppDir")});
}

void tst_Updater::installThatCannotTakePlaceSaysSoOnce_data()
{
    // What stands in the way when the application quits with an update staged.
    QTest::addColumn<QString>("obstacle");
    QTest::addRow("link at the marker") << "markerLink";
    QTest::addRow("another user's folder at the new copy's place") << "foreignNew";
    QTest::addRow("copy that fails part way") << "copyFails";
    // Never a reason to swap folder by folder.
    QTest::addRow("swap helper missing") << "helperMissing";
    QTest::addRow("swap helper that may not run") << "helperNotRunnable";
}

void tst_Updater::installThatCannotTakePlaceSaysSoOnce()
{
    QFETCH(QString, obstacle);
    serveFeed(QStringLiteral("2.0"), releaseArchive(QStringLiteral("2.0")));
    const QByteArray archivePath = "/release-" + QByteArray::number(m_release) + ".zip";
    UpdaterEnvironment env = environment();
    if (obstacle == u"helperMissing") {
        env.exchangeTool = m_dir->filePath(QStringLiteral("missing/orbell-exchange"));
    } else if (obstacle == u"helperNotRunnable") {
        env.exchangeTool = m_dir->filePath(QStringLiteral("orbell-exchange"));
        QVERIFY(QFile::copy(QStringLiteral(ORBELL_EXCHANGE), env.exchangeTool));
        QVERIFY(QFile::setPermissions(env.exchangeTool, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    QProcess running;
    // A short-lived process for the script to wait on, so the install proceeds within the test.
    running.start(QStringLiteral("sleep"), {QStringLiteral("0.3")});
    QVERIFY(running.waitForStarted());
    env.processId = running.processId();
    Updater updater(env);
    updater.check(false);
    waitForDownload(updater);
    QCOMPARE(updater.phase().kind, Kind::ready);
    const QString versionFolder = QFileInfo(*updater.stagedApp()).path();
    // The marker and the new copy's place are named from the app folder, as the script names them.
    const QString marker = m_bundle + QStringLiteral(".orbell-installing");
    const QString newCopy = m_bundle + QStringLiteral(".orbell-new");

    QString expected;
    const QString victim = m_dir->filePath(QStringLiteral("victim.txt"));
    // The guard puts PATH back and undoes the immutable flag and folder mode, even when a check
    // fails, so the temporary folder can be removed.
    QByteArray pathVariable = qgetenv("PATH");
    QString undeletable;
    const auto restore = qScopeGuard([&] {
        qputenv("PATH", pathVariable);
        if (!undeletable.isEmpty()) {
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), undeletable});
            QFile::setPermissions(QFileInfo(undeletable).path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    });
    if (obstacle == u"markerLink") {
        // Planted after the start, before the quit, where the kernel does not guard links.
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("precious\n");
        file.close();
        // The marker's name links to a file outside, whose contents must survive the install.
        QVERIFY(QFile::link(victim, marker));
        expected = UpdateError::notInstalledInTheWay(marker);
    } else if (obstacle == u"foreignNew") {
        QVERIFY(QDir().mkpath(newCopy + QStringLiteral("/usr/lib")));
        undeletable = newCopy + QStringLiteral("/usr/lib/libother.so");
        QFile file(undeletable);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Another user's: beyond this user's reach (root reaches anything not immutable).
        if (::geteuid() == 0) {
            if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), undeletable}) != 0)
                QSKIP("needs chattr on this file system to make a folder root cannot remove");
        } else {
            QVERIFY(QFile::setPermissions(newCopy + QStringLiteral("/usr/lib"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        expected = UpdateError::notInstalledNotRemovable(newCopy);
    } else if (obstacle.startsWith(u"helper")) {
        expected = UpdateError::notInstalledNotReplaced(m_bundle);
    } else {
        // The copy stops as a full disk (or a file system that keeps no modes) stops it.
        const QString shims = m_dir->filePath(QStringLiteral("shims"));
        QVERIFY(QDir().mkpath(shims));
        QFile shim(shims + QStringLiteral("/cp"));
        QVERIFY(shim.open(QIODevice::WriteOnly));
        // The cp shim copies only Info.json, from the folder named by its fourth argument, into
        // the destination, then prints a no-space error and fails.
        shim.write(QStringLiteral("#!/bin/sh\n"
                                  "for last; do :; done\n"
                                  "\"%1\" -a \"$4/Info.json\" \"$last/\"\n"
                                  "echo \"cp: error writing '$last/usr': No space left on device\" >&2\n"
                                  "exit 1\n")
                       .arg(QStandardPaths::findExecutable(QStringLiteral("cp")))
                       .toUtf8());
        shim.close();
        shim.setPermissions(shim.permissions() | QFileDevice::ExeOwner);
        // Changes this process's PATH only around installOnQuit, so the script it starts inherits
        // the shim, and puts it back right after.
        qputenv("PATH", shims.toUtf8() + ':' + pathVariable);
        // The expected message carries the app folder's parent and the error text cp printed.
        expected = UpdateError::notInstalledNoCopy(QFileInfo(m_bundle).path(), QStringLiteral("No space left on device"));
    }
    const auto appBefore = treeContents(m_bundle);
    updater.installOnQuit();
    qputenv("PATH", pathVariable);

    // Where the failed install leaves its report, in the staging root.
    const QString report = updater.stagingRoot() + QStringLiteral("/install-failed");
    // Done once the version folder is gone and no marker folder stands; a link at the marker is
    // not a folder.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(versionFolder) && !QFileInfo(marker).isDir(), Patience::ms);
    QCOMPARE(treeContents(m_bundle), appBefore);
    if (obstacle == u"markerLink") {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("precious\n"));
    }
    QVERIFY(QFileInfo::exists(report));

    // The next start says why, once, where updates are shown; checks no longer fetch that
    // version by themselves.
    const int fetches = m_server->count(archivePath);
    {
        Updater next(env);
        QSignalSpy window(&next, &Updater::windowRequested);
        next.start();
        // The first start after the failure shows it and opens the window.
        QCOMPARE(next.phase(), UpdaterPhase::failed(expected));
        QCOMPARE(window.count(), 1);
        // A scheduled check then offers 2.0 as available, without reopening the window and without
        // downloading it.
        next.check(false);
        waitForCheck(next);
        QCOMPARE(next.phase().kind, Kind::available);
        QCOMPARE(next.phase().feed.version, QStringLiteral("2.0"));
        QCOMPARE(window.count(), 1);
    }
    // A second later start has nothing more to say: the failure is told once.
    Updater later(env);
    later.start();
    QCOMPARE(later.phase(), UpdaterPhase::idle());
    later.check(false);
    waitForCheck(later);
    QCOMPARE(later.phase().kind, Kind::available);
    QCOMPARE(m_server->count(archivePath), fetches);
    // In the foreignNew row the undeletable folder is still beside the app, so the listing is
    // skipped.
    if (obstacle != u"foreignNew")
        QCOMPARE(QDir(m_dir->filePath(QStringLiteral("home"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Quillmere.AppDir")});
}

void tst_Updater::startClearsWhatAnEndedInstallLeft_data()
{
    // What the install script's marker may hold once the script is gone, whether the marker
    // is the script's folder or an earlier version's file, and what stands at the new
    // copy's place.
    QTest::addColumn<QString>("marker");
    QTest::addColumn<bool>("markerFolder");
    QTest::addColumn<bool>("newCopyIsFile");
    QTest::addRow("ended process") << "ended" << false << false;
    QTest::addRow("ended process not yet collected") << "uncollected" << false << false;
    // -1 and 0 are ids that kill() reads as every process and the caller's process group; a marker
    // holding them must not count as a live script.
    QTest::addRow("every process") << "-1" << false << false;
    QTest::addRow("own process group") << "0" << false << false;
    QTest::addRow("no number") << "installing" << false << false;
    QTest::addRow("live unrelated process") << "live" << false << false;
    QTest::addRow("live unrelated process, marker folder") << "live" << true << false;
    // Process 1 is alive as long as the system is, and is no install script.
    QTest::addRow("process 1") << "1" << true << false;
    QTest::addRow("another user's install script of this folder") << "foreign" << true << false;
    QTest::addRow("ended process, a file at the new copy's place") << "ended" << true << true;
}

void tst_Updater::startClearsWhatAnEndedInstallLeft()
{
    QFETCH(QString, marker);
    QFETCH(bool, markerFolder);
    QFETCH(bool, newCopyIsFile);
    pid_t uncollected = 0;
    QProcess live;
    // Reaps the forked child and stops the live process whatever the outcome.
    const auto collect = qScopeGuard([&] {
        if (uncollected > 0)
            waitpid(uncollected, nullptr, 0);
        live.kill();
        live.waitForFinished();
    });
    if (marker == u"live") {
        // Alive all through the test, and no install script.
        live.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(live.waitForStarted());
        marker = QString::number(live.processId());
    } else if (marker == u"foreign") {
        // Its command line is that of an install script of this very folder; its owner is
        // "nobody". It waits on its input until the test ends.
        live.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                               QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                               QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("read line"),
                                               QStringLiteral("orbell-update"), QStringLiteral("1"), QStringLiteral("src"),
                                               m_dir->filePath(QStringLiteral("home/Quillmere.AppDir"))});
        QVERIFY(live.waitForStarted());
        marker = QString::number(live.processId());
        // Waits until /proc shows the script's name in the command line, that is, until setpriv
        // has run sh.
        QTRY_VERIFY2_WITH_TIMEOUT([&] {
            QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(marker));
            return commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().contains("orbell-update");
        }(), "setpriv did not start the script as nobody", Patience::ms);
    } else if (marker == u"ended") {
        QProcess process;
        process.start(QStringLiteral("true"));
        QVERIFY(process.waitForStarted());
        marker = QString::number(process.processId());
        QVERIFY(process.waitForFinished());
    } else if (marker == u"uncollected") {
        // Our own child, left unwaited for until the end of the test. A shell
        // cannot stand in for this: it may collect its children whenever it likes.
        uncollected = fork();
        if (uncollected == 0)
            _exit(0);
        QVERIFY(uncollected > 0);
        marker = QString::number(uncollected);
        // State Z in /proc/PID/stat means the child has ended and waits to be collected.
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(marker));
            return stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ");
        }(), Patience::ms);
    }
    UpdaterEnvironment env = environment();
    if (newCopyIsFile) {
        QFile file(m_bundle + QStringLiteral(".orbell-new"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkpath(m_bundle + QStringLiteral(".orbell-new/usr/lib")));
    }
    QVERIFY(QDir().mkpath(m_bundle + QStringLiteral(".orbell-old/usr/bin")));
    QString markerFile = m_bundle + QStringLiteral(".orbell-installing");
    // With markerFolder the pid goes into a file inside a marker folder; otherwise the marker
    // itself is the file holding the pid.
    if (markerFolder) {
        QVERIFY(QDir().mkpath(markerFile));
        markerFile += QStringLiteral("/pid");
    }
    QFile file(markerFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(marker.toLatin1() + '\n');
    file.close();
    // The staged copy an interrupted install was copying from.
    Updater updater(env);
    // An interrupted install's source: the staging root's own version folder, without a download
    // folder or lock.
    const QString stagedFolder = updater.stagingRoot() + QStringLiteral("/2.0");
    makeAppDir(stagedFolder, QStringLiteral("Quillmere"), info(identifier, QStringLiteral("2.0")));

    updater.start();
    // Right after start, only the app folder is left in home: new copy, old copy and marker are
    // gone.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("home"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Quillmere.AppDir")});
    // The staged copy goes later, from the thread pool.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(stagedFolder), Patience::ms);
}

void tst_Updater::restartRelaunchesOnceWithoutDeveloperVariables()
{
    const QString log = m_dir->filePath(QStringLiteral("home/relaunched.log"));
    // This release's AppRun appends its environment and a line to a log in the folder that holds
    // the app folder.
    serveFeed(QStringLiteral("2.0"), releaseArchive(QStringLiteral("2.0"), identifier, [](const QString &app) {
        QFile appRun(app + QStringLiteral("/AppRun"));
        appRun.open(QIODevice::WriteOnly);
        appRun.write("#!/bin/sh\nenv >> \"$(dirname \"$0\")/../relaunched.log\"\necho relaunched >> \"$(dirname \"$0\")/../relaunched.log\"\n");
    }));
    UpdaterEnvironment env = environment();
    QProcess running;
    running.start(QStringLiteral("sleep"), {QStringLiteral("0.3")});
    QVERIFY(running.waitForStarted());
    env.processId = running.processId();
    int quits = 0;
    // Counts calls to the quit hook instead of quitting the test process.
    env.quit = [&quits] { ++quits; };
    Updater updater(env);
    updater.check(false);
    waitForDownload(updater);
    QCOMPARE(updater.phase().kind, Kind::ready);

    // A developer variable in the environment the install inherits; the relaunched app must not
    // see it.
    qputenv("QUILLMERE_DEMO_DIR", "/tmp/demo");
    updater.installAndRelaunch();
    QCOMPARE(quits, 1);
    // installAndRelaunch marks the install for a relaunch and asks to quit; the install itself
    // waits for the quit.
    QVERIFY(updater.relaunchAfterInstall());
    updater.installOnQuit(); // what the quit's aboutToQuit runs
    updater.installOnQuit(); // a second quit signal installs nothing more
    qunsetenv("QUILLMERE_DEMO_DIR");

    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(log), Patience::ms);
    // Time for a second relaunch to append, if one happened.
    QTest::qWait(500);
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray contents = file.readAll();
    QCOMPARE(contents.count("relaunched\n"), 1);
    // No variable with that prefix reaches the relaunched app.
    QVERIFY(!contents.contains("QUILLMERE_"));
    QCOMPARE(installedVersion(), QStringLiteral("2.0"));
}

void tst_Updater::installWaitsForTheProcessAndThenLeavesItAlone()
{
    serveFeed(QStringLiteral("2.0"), releaseArchive(QStringLiteral("2.0")));
    UpdaterEnvironment env = environment();
    QProcess running;
    // A process that outlives the script's wait.
    running.start(QStringLiteral("sleep"), {QStringLiteral("120")});
    QVERIFY(running.waitForStarted());
    env.processId = running.processId();
    Updater updater(env);
    updater.check(false);
    waitForDownload(updater);
    const QString staged = *updater.stagedApp();
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    updater.installOnQuit();

    // The script gives up after about a minute and changes nothing while the app runs.
    QProcess pgrep;
    // pgrep -f matches whole command lines that contain the staged path; '--' keeps the path from
    // being read as an option.
    auto scriptRunning = [&] {
        pgrep.start(QStringLiteral("pgrep"), {QStringLiteral("-f"), QStringLiteral("--"), staged});
        pgrep.waitForFinished();
        return pgrep.exitCode() == 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(!scriptRunning(), Patience::ms);
    // At least 55 s passed: the script waited close to a minute before giving up.
    QVERIFY(QDateTime::currentMSecsSinceEpoch() - started > 55000);
    QCOMPARE(installedVersion(), QStringLiteral("1.0"));
    QVERIFY(QFileInfo::exists(staged));
    // The staged copy stays for a later install, and the sleep is ended so the test leaves nothing
    // running.
    running.kill();
    running.waitForFinished();
}

namespace {

// Stand-ins for commands the install script runs, first in its PATH: each logs its call and
// runs the real command. The call named by SHIM_HOLD ("mv:2", the second mv) waits before it
// runs until the test lets it go; the one named by SHIM_KILL_AFTER ends the script right
// after it. Every run of a script keeps its calls in a state folder of its own.
class ScriptShims
{
public:
    // Writes one shim per tool into `folder`. m_valid turns false, and stays false, if any tool is
    // not found or its shim cannot be written. Counts are kept per tool, so 'mv:2' is the second
    // mv whatever other commands ran in between.
    ScriptShims(const QString &folder, const QStringList &tools)
        : m_folder(folder)
    {
        QDir().mkpath(folder);
        for (const QString &tool : tools) {
            const QString real = QStandardPaths::findExecutable(tool);
            // A SHIM_HOLD of 'tool:count' makes that call touch held, block reading go-on, then
            // remove held before running; a matching SHIM_KILL_AFTER runs the command and then
            // kills the script that called it.
            m_valid = m_valid && !real.isEmpty()
                && writeExecutable(folder + u'/' + tool, QStringLiteral(
                    "#!/bin/sh\n"
                    "n=$(($(cat \"$SHIM_STATE/%1.count\" 2>/dev/null || echo 0) + 1)); echo $n > \"$SHIM_STATE/%1.count\"\n"
                    "echo \"%1 $*\" >> \"$SHIM_STATE/log\"\n"
                    "if [ \"%1:$n\" = \"$SHIM_HOLD\" ]; then\n"
                    "    touch \"$SHIM_STATE/held\"; : < \"$SHIM_STATE/go-on\"; rm \"$SHIM_STATE/held\"\n"
                    "fi\n"
                    "\"%2\" \"$@\"; status=$?\n"
                    "if [ \"%1:$n\" = \"$SHIM_KILL_AFTER\" ]; then kill -KILL $PPID; fi\n"
                    "exit $status\n").arg(tool, real).toUtf8());
        }
    }

    bool isValid() const { return m_valid; }

    // The variables of one run, which keeps its calls in `state`.
    QProcessEnvironment environment(const QString &state, const QString &hold = {}, const QString &killAfter = {}) const
    {
        // The fifo's result is not checked, so reusing a state folder keeps its existing fifo.
        QDir().mkpath(state);
        ::mkfifo(QFile::encodeName(state + QStringLiteral("/go-on")).constData(), 0600);
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(QStringLiteral("PATH"), m_folder + u':' + variables.value(QStringLiteral("PATH")));
        variables.insert(QStringLiteral("SHIM_STATE"), state);
        variables.insert(QStringLiteral("SHIM_HOLD"), hold);
        variables.insert(QStringLiteral("SHIM_KILL_AFTER"), killAfter);
        return variables;
    }

    static bool isHeld(const QString &state) { return QFileInfo::exists(state + QStringLiteral("/held")); }

    // Lets the held call go on once it waits for that; false when no call is held (any
    // more), so that a test's cleanup may call it whatever happened before.
    static bool release(const QString &state)
    {
        // A nonblocking open for writing fails while no reader has the fifo open, so it retries
        // every 10 ms while the call is held; success means the shim was reading, and closing
        // gives it end of file.
        const QByteArray goOn = QFile::encodeName(state + QStringLiteral("/go-on"));
        QDeadlineTimer deadline(Patience::ms);
        while (isHeld(state) && !deadline.hasExpired()) {
            const int writer = ::open(goOn.constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) {
                ::close(writer);
                return true;
            }
            QTest::qWait(10);
        }
        // Reached when the deadline passes or no call was held at all.
        return false;
    }

    static QStringList calls(const QString &state)
    {
        QFile log(state + QStringLiteral("/log"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        // One entry per call, in order, with the tool's name first.
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QString m_folder;
    bool m_valid = true;
};

// Starts true and waits for it to end, so the id belongs to a process that has ended; a script
// waiting on it goes on at once.
QString endedProcessId()
{
    QProcess ended;
    ended.start(QStringLiteral("true"));
    ended.waitForStarted();
    const QString pid = QString::number(ended.processId());
    ended.waitForFinished();
    return pid;
}

} // namespace

void tst_Updater::failedRestoreKeepsBothCopies_data()
{
    QTest::addColumn<bool>("link");
    // Whether a copy starts while the other user's entry stands.
    QTest::addColumn<bool>("startWhileTaken");
    QTest::addRow("another user's folder") << false << true;
    QTest::addRow("another user's link") << true << true;
    QTest::addRow("another user's link, gone before the next start") << true << false;
}

void tst_Updater::failedRestoreKeepsBothCopies()
{
    // The app folder lies in a folder anyone may write to (1777) on a file system that
    // swaps folder by folder. While the old folder is aside, another user makes an entry
    // at its place: neither the new folder nor the old one can take that place. (The sticky
    // bit refuses both renames over another user's empty folder; for root, a folder that
    // holds something or a link refuses them the same way.)
    QFETCH(bool, link);
    QFETCH(bool, startWhileTaken);
    UpdaterEnvironment env = environment();
    // A temporary Updater made only to learn the staging root.
    const QString root = Updater(env).stagingRoot();
    // The staged copy carries the feed and key, like a real release.
    const QString staged = makeAppDir(root + QStringLiteral("/2.0"), QStringLiteral("Quillmere"), appInfo(QStringLiteral("2.0")));
    const QString oldCopy = m_bundle + QStringLiteral(".orbell-old");
    const QString newCopy = m_bundle + QStringLiteral(".orbell-new");
    const auto oldApp = treeContents(m_bundle);
    const auto newApp = treeContents(staged);
    // mv is shimmed to hold the second rename; setsid only to log whether the script starts
    // anything.
    ScriptShims shims(m_dir->filePath(QStringLiteral("shims")), {QStringLiteral("mv"), QStringLiteral("setsid")});
    QVERIFY(shims.isValid());
    const QString noExchange = m_dir->filePath(QStringLiteral("no-exchange"));
    QVERIFY(writeExecutable(noExchange, "#!/bin/sh\nexit 3\n"));

    // Held before its second rename, with the old folder aside.
    const QString state = m_dir->filePath(QStringLiteral("run"));
    QProcess script;
    // Holds the second mv, by which time the first has moved the app folder aside.
    script.setProcessEnvironment(shims.environment(state, QStringLiteral("mv:2")));
    script.start(QStringLiteral("/bin/sh"), installArguments(endedProcessId(), staged, m_bundle, true, noExchange,
                                                             root + QStringLiteral("/install-failed")));
    const auto finish = qScopeGuard([&] {
        if (script.state() != QProcess::NotRunning && ScriptShims::release(state))
            script.waitForFinished(Patience::ms);
    });
    QTRY_VERIFY_WITH_TIMEOUT(ScriptShims::isHeld(state), Patience::ms);
    QVERIFY(!QFileInfo::exists(m_bundle));
    // The other user's entry, with a program where the app's would start.
    const QString theirs = link ? m_dir->filePath(QStringLiteral("theirs")) : m_bundle;
    QVERIFY(QDir().mkpath(theirs));
    QVERIFY(writeExecutable(theirs + QStringLiteral("/AppRun"), "#!/bin/sh\necho theirs\n"));
    if (link)
        QVERIFY(QFile::link(theirs, m_bundle));
    const auto theirsBefore = treeContents(theirs);
    // Lets the held rename go on into the taken place.
    QVERIFY(ScriptShims::release(state));
    QVERIFY(script.waitForFinished(Patience::ms));
    // Another session quits with the same update staged: its script finds the copy gone.
    const QString secondState = m_dir->filePath(QStringLiteral("second"));
    QProcess second;
    second.setProcessEnvironment(shims.environment(secondState));
    second.start(QStringLiteral("/bin/sh"), installArguments(endedProcessId(), staged, m_bundle, true, noExchange,
                                                             root + QStringLiteral("/install-failed")));
    QVERIFY(second.waitForFinished(Patience::ms));

    const QStringList calls = ScriptShims::calls(state) + ScriptShims::calls(secondState);
    // Exactly three mv calls across both runs.
    QVERIFY2(calls.filter(QStringLiteral("mv ")).size() == 3, qPrintable(calls.join(u'\n')));
    QVERIFY2(treeContents(oldCopy) == oldApp, "the old copy is gone or incomplete");
    QVERIFY2(treeContents(newCopy) == newApp, "the new copy is gone or incomplete");
    QCOMPARE(QFileInfo(m_bundle).isSymLink(), link);
    QCOMPARE(treeContents(theirs), theirsBefore);
    // What stands at the app folder's place is not this app: nothing starts from it.
    QVERIFY2(calls.filter(QStringLiteral("setsid ")).isEmpty(), qPrintable(calls.join(u'\n')));
    // The staged version folder is gone after the runs.
    QVERIFY(!QFileInfo::exists(QFileInfo(staged).path()));
    QFile report(root + QStringLiteral("/install-failed"));
    QVERIFY(report.open(QIODevice::ReadOnly));
    // The first script's report is kept; the second run's does not replace it.
    QVERIFY2(report.readAll().startsWith("taken"), "the first script's report was replaced");
    report.close();

    // A start from either copy says where both are, every time, and leaves them be.
    const QString said = UpdateError::notInstalledPlaceTaken(
        m_bundle, {{QStringLiteral("Quillmere 1.0"), oldCopy}, {QStringLiteral("Quillmere 2.0"), newCopy}});
    // Starts from the old copy, the new copy, then the old again, each time showing the message
    // while the copies stay as they are.
    for (const QString &copy : startWhileTaken ? QStringList{oldCopy, newCopy, oldCopy} : QStringList()) {
        UpdaterEnvironment kept = env;
        // placeProgram derives the bundle from the program's path; with the app folder's place
        // taken it keeps the copy as the bundle and records the taken place.
        kept.placeProgram(copy + QStringLiteral("/usr/bin/quillmere"));
        QVERIFY2(kept.bundle && kept.bundle->path() == copy, qPrintable(copy));
        QCOMPARE(kept.takenAppFolder, std::optional<QString>(m_bundle));
        Updater fromCopy(kept);
        QSignalSpy window(&fromCopy, &Updater::windowRequested);
        fromCopy.start();
        QCOMPARE(fromCopy.phase(), UpdaterPhase::failed(said));
        QCOMPARE(window.count(), 1);
        QVERIFY(!fromCopy.canInstallInPlace());
    }
    QThreadPool::globalInstance()->waitForDone();
    QVERIFY(treeContents(oldCopy) == oldApp);
    QVERIFY(treeContents(newCopy) == newApp);
    QCOMPARE(treeContents(theirs), theirsBefore);
    if (startWhileTaken)
        QCOMPARE(QSettings(env.settingsFile, QSettings::IniFormat).value(Updater::notInstalledKey).toString(), QStringLiteral("2.0"));

    // The other user's entry gone, a start from the new copy puts it in place, and only
    // then does the old copy go. The new version runs: no install failed.
    QVERIFY(link ? QFile::remove(m_bundle) : QDir(m_bundle).removeRecursively());
    UpdaterEnvironment back = env;
    back.placeProgram(newCopy + QStringLiteral("/usr/bin/quillmere"));
    QVERIFY(back.bundle);
    QCOMPARE(back.bundle->path(), m_bundle);
    // With the place free, placeProgram resolves to the app folder's own path and reports nothing
    // taken.
    QVERIFY(!back.takenAppFolder);
    {
        Updater restored(back);
        QSignalSpy window(&restored, &Updater::windowRequested);
        restored.start();
        // The restored start reports nothing and opens no window.
        QCOMPARE(restored.phase(), UpdaterPhase::idle());
        QCOMPARE(window.count(), 0);
    }
    QVERIFY(treeContents(m_bundle) == newApp);
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("home"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Quillmere.AppDir")});
}

void tst_Updater::keptCopyStillSwapsInOneStep()
{
    serveFeed(QStringLiteral("2.0"), releaseArchive(QStringLiteral("2.0")));
    UpdaterEnvironment env = environment();
    // As built: the swap helper beside the program.
    const QString helper = m_bundle + QStringLiteral("/usr/bin/orbell-exchange");
    QVERIFY(QFile::copy(QStringLiteral(ORBELL_EXCHANGE), helper));
    const QString oldCopy = m_bundle + QStringLiteral(".orbell-old");

    // An earlier install, where the file system swapped folder by folder, ended between its
    // two renames.
    ScriptShims shims(m_dir->filePath(QStringLiteral("shims")), {QStringLiteral("mv")});
    QVERIFY(shims.isValid());
    const QString noExchange = m_dir->filePath(QStringLiteral("no-exchange"));
    QVERIFY(writeExecutable(noExchange, "#!/bin/sh\nexit 3\n"));
    const QString earlier = makeAppDir(m_dir->filePath(QStringLiteral("earlier/2.0")), QStringLiteral("Quillmere"),
                                       appInfo(QStringLiteral("2.0")));
    QProcess killed;
    // Kills the script right after its first mv, which leaves the app folder moved aside.
    killed.setProcessEnvironment(shims.environment(m_dir->filePath(QStringLiteral("killed")), {}, QStringLiteral("mv:1")));
    killed.start(QStringLiteral("/bin/sh"), installArguments(endedProcessId(), earlier, m_bundle, false, noExchange,
                                                             m_dir->filePath(QStringLiteral("earlier/report"))));
    QVERIFY(killed.waitForFinished(Patience::ms));
    QVERIFY(!QFileInfo::exists(m_bundle));
    QVERIFY(QFileInfo(oldCopy).isDir());

    // The user starts the copy kept beside the missing app folder: it goes back in place,
    // and the helper is the one in the app folder.
    UpdaterEnvironment kept = env;
    kept.placeProgram(oldCopy + QStringLiteral("/usr/bin/quillmere"));
    QVERIFY(kept.bundle);
    QCOMPARE(kept.bundle->path(), m_bundle);
    // The kept copy's environment uses the helper beside its own program, which after the restore
    // lies in the app folder.
    QCOMPARE(kept.exchangeTool, helper);
    QProcess running;
    running.start(QStringLiteral("sleep"), {QStringLiteral("0.3")});
    QVERIFY(running.waitForStarted());
    kept.processId = running.processId();
    Updater updater(kept);
    updater.start();
    updater.check(false);
    waitForDownload(updater);
    QCOMPARE(updater.phase().kind, Kind::ready);

    // The next install swaps in one step: no rename ever leaves the app folder missing.
    const QString state = m_dir->filePath(QStringLiteral("next"));
    const QByteArray pathVariable = qgetenv("PATH");
    const QProcessEnvironment shimmed = shims.environment(state);
    // The script started by installOnQuit inherits PATH and SHIM_STATE from this process, so they
    // are set only around that call.
    qputenv("PATH", shimmed.value(QStringLiteral("PATH")).toUtf8());
    qputenv("SHIM_STATE", state.toUtf8());
    updater.installOnQuit();
    qputenv("PATH", pathVariable);
    qunsetenv("SHIM_STATE");
    QTRY_COMPARE_WITH_TIMEOUT(installedVersion(), QStringLiteral("2.0"), Patience::ms);
    // No mv call at all: the swap went through the helper.
    QVERIFY2(ScriptShims::calls(state).isEmpty(), qPrintable(ScriptShims::calls(state).join(u'\n')));
    QTRY_COMPARE_WITH_TIMEOUT(QDir(m_dir->filePath(QStringLiteral("home"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                              QStringList{QStringLiteral("Quillmere.AppDir")}, Patience::ms);
}

void tst_Updater::twoSessionsInstallOnce_data()
{
    // Two sessions of one user run this app folder, both with the update staged, and quit.
    QTest::addColumn<bool>("whileCopying");
    QTest::addRow("second quits while the first copies") << true;
    QTest::addRow("second quits after the first installed") << false;
}

void tst_Updater::twoSessionsInstallOnce()
{
    QFETCH(bool, whileCopying);
    const QString home = m_dir->filePath(QStringLiteral("install/home"));
    const QString app = makeFullAppDir(home, QStringLiteral("1.0"), 20);
    // A staging root shared by both sessions, with one staged copy and one report path.
    const QString root = m_dir->filePath(QStringLiteral("install/cache/OrbellUpdate"));
    const QString staged = makeFullAppDir(root + QStringLiteral("/2.0"), QStringLiteral("2.0"), 30);
    const QString report = root + QStringLiteral("/install-failed");
    const auto newApp = treeContents(staged);
    ScriptShims shims(m_dir->filePath(QStringLiteral("shims")), {QStringLiteral("cp"), QStringLiteral("rm")});
    QVERIFY(shims.isValid());
    const QString firstState = m_dir->filePath(QStringLiteral("first"));
    const QString secondState = m_dir->filePath(QStringLiteral("second"));
    QProcess first;
    QProcess second;
    const auto finish = qScopeGuard([&] {
        if (first.state() != QProcess::NotRunning && ScriptShims::release(firstState))
            first.waitForFinished(Patience::ms);
        second.waitForFinished(Patience::ms);
    });
    // Starts one session's install script over the same staged copy, app folder and report, with
    // its own shim state.
    const auto quit = [&](QProcess &script, const QString &state, const QString &hold) {
        script.setProcessEnvironment(shims.environment(state, hold));
        script.start(QStringLiteral("/bin/sh"), installArguments(endedProcessId(), staged, app, false,
                                                                 QStringLiteral(ORBELL_EXCHANGE), report));
    };
    const auto reportText = [&] {
        QFile file(report);
        // Any NUL bytes in the report become spaces so it prints in failure messages.
        return file.open(QIODevice::ReadOnly) ? file.readAll().replace('\0', ' ') : QByteArray("none");
    };

    // In the first row the first script is held at its first cp; in the second it runs to the end
    // before the second starts.
    quit(first, firstState, whileCopying ? QStringLiteral("cp:1") : QString());
    if (whileCopying)
        QTRY_VERIFY_WITH_TIMEOUT(ScriptShims::isHeld(firstState), Patience::ms);
    else
        QVERIFY(first.waitForFinished(Patience::ms));
    quit(second, secondState, {});
    if (whileCopying) {
        // The second waits for the first and leaves its work alone.
        QVERIFY2(treeContents(staged) == newApp, "the staged copy changed under the first install");
        QVERIFY2(!QFileInfo::exists(report), reportText().constData());
        QVERIFY(ScriptShims::release(firstState));
        QVERIFY(first.waitForFinished(Patience::ms));
    }
    QVERIFY(second.waitForFinished(Patience::ms));

    QVERIFY2(!QFileInfo::exists(report), reportText().constData());
    QVERIFY2(treeContents(app) == newApp, "the new version is not in place");
    // One cp across both scripts: the second never copied again.
    QCOMPARE(ScriptShims::calls(firstState).filter(QStringLiteral("cp ")).size()
                 + ScriptShims::calls(secondState).filter(QStringLiteral("cp ")).size(),
             1);
    QCOMPARE(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Quillmere.AppDir")});
    // The staged copy's version folder is gone.
    QVERIFY(!QFileInfo::exists(QFileInfo(staged).path()));
}

void tst_Updater::secondSessionLeavesTheStagedUpdateAlone()
{
    // The app runs in one session with the update staged; the user starts it in another.
    serveFeed(QStringLiteral("2.0"), releaseArchive(QStringLiteral("2.0")));
    UpdaterEnvironment env = environment();
    QProcess running;
    running.start(QStringLiteral("sleep"), {QStringLiteral("0.3")});
    QVERIFY(running.waitForStarted());
    env.processId = running.processId();
    Updater first(env);
    first.start();
    first.check(false);
    waitForDownload(first);
    QCOMPARE(first.phase().kind, Kind::ready);
    const QString staged = *first.stagedApp();
    const auto stagedContents = treeContents(staged);
    {
        Updater second(env);
        second.start();
        // Waits for anything the second start sent to the pool before comparing.
        QThreadPool::globalInstance()->waitForDone();
    }
    QVERIFY2(treeContents(staged) == stagedContents, "the second session's start removed the first's staged update");

    // The first session quits: its update goes in.
    first.installOnQuit();
    QTRY_COMPARE_WITH_TIMEOUT(installedVersion(), QStringLiteral("2.0"), Patience::ms);
}

namespace {

// The same account id the other tests here use for the other user.
constexpr uid_t otherUser = 65534;
// Private documents; losing any file ends the loop in leftoverSwappedWithALinkIsNeverFollowed.
constexpr int documentCount = 101;

bool isRoot()
{
    return ::geteuid() == 0;
}

// Hands `path` and everything below it to the other user.
bool giveAway(const QString &path)
{
    // -h changes links themselves rather than what they point at.
    QProcess chown;
    chown.start(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("-h"),
                                          QStringLiteral("%1:%1").arg(otherUser), path});
    return chown.waitForFinished(Patience::ms) && chown.exitCode() == 0;
}

// Starts `command` as the other user.
void startAsOtherUser(QProcess &process, const QStringList &command)
{
    // setpriv sets real and effective ids to the other user and drops supplementary groups before
    // running the command.
    process.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=%1").arg(otherUser),
                                                         QStringLiteral("--regid=%1").arg(otherUser),
                                                         QStringLiteral("--clear-groups"), QStringLiteral("--")}
                                                 + command);
}

// A private folder of `count` files, as the user's documents.
QString makeDocuments(const QString &folder, int count)
{
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QStringLiteral("/letter%1.txt").arg(i));
        file.open(QIODevice::WriteOnly);
        file.write("private");
    }
    return folder;
}

int fileCount(const QString &folder)
{
    // Counts files only, hidden ones included.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden).size();
}

// A folder that everyone may write to, as /tmp: sticky, mode 1777, reachable by the other
// user.
QString makeSharedFolder(const QTemporaryDir &dir)
{
    ::chmod(QFile::encodeName(dir.path()).constData(), 0711);
    // The test folder is made 0711 so the other user can pass through to shared without listing
    // it; shared is 01777, writable by all, with the sticky bit.
    const QString shared = dir.filePath(QStringLiteral("shared"));
    QDir().mkpath(shared);
    ::chmod(QFile::encodeName(shared).constData(), 01777);
    return shared;
}

} // namespace

void tst_Updater::leftoverSwappedWithALinkIsNeverFollowed_data()
{
    QTest::addColumn<bool>("start");
    QTest::addRow("a start beside the app folder") << true;
    QTest::addRow("the removal walk itself") << false;
}

void tst_Updater::leftoverSwappedWithALinkIsNeverFollowed()
{
    // The app folder stands in a shared sticky folder. Another user owns the leftover beside
    // it and keeps swapping it with their link to this user's documents, so that any check
    // of the name is stale by the time of the removal.
    QFETCH(bool, start);
    if (!isRoot())
        QSKIP("a second user needs root");
    const QString shared = makeSharedFolder(*m_dir);
    const QString documents = makeDocuments(m_dir->filePath(QStringLiteral("documents")), documentCount);
    // The app folder lies in the shared folder, so the old-copy name beside it is one the other
    // user can also create.
    const QString app = makeAppDir(shared, QStringLiteral("Quillmere"), appInfo(QStringLiteral("1.0")));
    const QString tools = m_dir->filePath(QStringLiteral("tools"));
    QVERIFY(QDir().mkpath(tools));
    const QString swapper = tools + QStringLiteral("/link-swapper");
    QVERIFY(QFile::copy(QStringLiteral(LINK_SWAPPER), swapper));
    const QString leftover = app + QStringLiteral(".orbell-old");
    const QString link = shared + QStringLiteral("/documents");
    QProcess attacker;
    const auto stop = qScopeGuard([&] {
        attacker.kill();
        attacker.waitForFinished();
    });
    // Runs as the other user, alternating the old-copy name between a folder of theirs and a link
    // to this user's documents.
    startAsOtherUser(attacker, {swapper, leftover, link, documents});
    QVERIFY(attacker.waitForStarted());
    // One listing: two looks at the names would each meet the other half of a swap.
    QTRY_VERIFY_WITH_TIMEOUT(QDir(shared).entryList(QDir::AllEntries | QDir::System).contains(QFileInfo(leftover).fileName()),
                             Patience::ms);

    constexpr int tries = 1000;
    int tried = 0;
    // Up to 1000 removal attempts, stopping early if any of them removes a document; per row,
    // either the leftover removal a start runs or the tree removal itself.
    while (tried < tries && fileCount(documents) == documentCount) {
        ++tried;
        if (start)
            Updater::removeInstallLeftovers(app);
        else
            OwnedTree::remove(leftover);
    }
    // The swapper must still be running, or the tries proved nothing.
    QVERIFY(attacker.state() == QProcess::Running);
    qInfo("%d tries, %d of %d files kept", tried, fileCount(documents), documentCount);
    QCOMPARE(fileCount(documents), documentCount);
}

void tst_Updater::startInASharedFolderLeavesOthersAlone()
{
    // Started from an app folder in a folder that everyone may write to: whatever stands
    // beside it may be another user's, so nothing there is touched, and the copy does not
    // update itself.
    if (!isRoot())
        QSKIP("a second user needs root");
    const QString shared = makeSharedFolder(*m_dir);
    UpdaterEnvironment env = environment();
    const QString app = shared + QStringLiteral("/Quillmere.AppDir");
    // Moves the installed app into the shared folder and points the environment at it.
    QVERIFY(QDir().rename(m_bundle, app));
    env.bundle = AppBundle::at(app);
    QVERIFY(env.bundle);
    const QString theirs = app + QStringLiteral(".orbell-old");
    QVERIFY(QDir().mkpath(theirs + QStringLiteral("/usr/bin")));
    makeDocuments(theirs + QStringLiteral("/usr/bin"), 3);
    // The old-copy name beside the app folder now belongs to the other user, with files of theirs
    // inside.
    QVERIFY(giveAway(theirs));
    serveFeed(QStringLiteral("2.0"), releaseArchive(QStringLiteral("2.0")));
    const int before = m_server->requests().size();

    Updater updater(env);
    QSignalSpy window(&updater, &Updater::windowRequested);
    updater.start();
    updater.check(true);
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(100);
    QCOMPARE(fileCount(theirs + QStringLiteral("/usr/bin")), 3);
    // Not even the user's own check reaches the server.
    QCOMPARE(m_server->requests().size(), before);
    QVERIFY(!updater.canInstallInPlace());
    QCOMPARE(updater.phase().kind, Kind::idle);
    QVERIFY(!updater.updatesItself());
    QCOMPARE(updater.notUpdatingReason().value_or(QString()), UpdateError::sharedFolder(QStringLiteral("Quillmere"), shared));
    // The copy stages nothing, so no staging root is made.
    QVERIFY(!QFileInfo::exists(updater.stagingRoot()));
}

void tst_Updater::downloadReplacedAfterItsCheckIsNotUnpacked()
{
    // After the signature check, something rewrites every file it can reach in the staging
    // folder with an unsigned archive that would otherwise pass every check.
    const QByteArray forged = releaseArchive(QStringLiteral("2.0"), identifier, [](const QString &folder) {
        QFile::remove(folder + QStringLiteral("/usr/bin/quillmere"));
        QFile::copy(QStringLiteral("/usr/bin/true"), folder + QStringLiteral("/usr/bin/quillmere"));
        QFile forgery(folder + QStringLiteral("/forged"));
        forgery.open(QIODevice::WriteOnly);
    });
    // The real, signed release; the forged archive is never served.
    serveFeed(QStringLiteral("2.0"), releaseArchive(QStringLiteral("2.0")));
    UpdaterEnvironment env = environment();
    int replaced = 0;
    // The hook runs between the signature check and unpacking, overwriting every file it finds
    // under the staging root and one fixed name with the forged archive.
    env.beforeUnpack = [&replaced, forged](const QString &root) {
        const auto replace = [&](const QString &path) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(forged) == forged.size())
                ++replaced;
        };
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            replace(it.next());
        // Where an archive went by name before.
        replace(root + QStringLiteral("/update.zip"));
    };
    Updater updater(env);
    updater.check(false);
    waitForDownload(updater);
    QCOMPARE(updater.phase().kind, Kind::ready);
    // The hook found files to overwrite, so the test did exercise the case.
    QVERIFY(replaced > 0);
    QVERIFY2(!QFileInfo::exists(*updater.stagedApp() + QStringLiteral("/forged")), "the forged archive was unpacked");
}

void tst_Updater::anotherUsersFolderAtTheAppPathIsNotOurs()
{
    // An interrupted install kept the old copy beside the app folder, and another user's
    // folder with an Info.json of its own took the folder's place.
    if (!isRoot())
        QSKIP("a second user needs root");
    UpdaterEnvironment env = environment();
    const QString kept = m_bundle + QStringLiteral(".orbell-old");
    // The installed app becomes the old copy, and a new app folder owned by the other user takes
    // its place.
    QVERIFY(QDir().rename(m_bundle, kept));
    makeAppDir(m_dir->filePath(QStringLiteral("home")), QStringLiteral("Quillmere"), appInfo(QStringLiteral("1.0")));
    QVERIFY(giveAway(m_bundle));

    // Started from the kept copy: the environment keeps the copy as the bundle and records the
    // taken place.
    env.placeProgram(kept + QStringLiteral("/usr/bin/quillmere"));
    QVERIFY(env.bundle);
    QCOMPARE(env.bundle->path(), kept);
    QCOMPARE(env.takenAppFolder.value_or(QString()), m_bundle);
    Updater updater(env);
    QSignalSpy window(&updater, &Updater::windowRequested);
    updater.start();
    QCOMPARE(updater.phase().kind, Kind::failed);
    QVERIFY2(updater.phase().message.contains(kept), qPrintable(updater.phase().message));
    QCOMPARE(window.count(), 1);
    QVERIFY(!updater.canInstallInPlace());
}

void tst_Updater::secondCopyLeavesStagingToARunningInstall()
{
    // A second copy of the app in another folder starts while the install script copies the
    // staged update, after the first has ended.
    serveFeed(QStringLiteral("2.0"), releaseArchive(QStringLiteral("2.0")));
    UpdaterEnvironment env = environment();
    // An ended process, so the install begins as soon as it is asked.
    env.processId = endedProcessId().toLongLong();
    auto first = std::make_unique<Updater>(env);
    first->start();
    first->check(false);
    waitForDownload(*first);
    QCOMPARE(first->phase().kind, Kind::ready);

    ScriptShims shims(m_dir->filePath(QStringLiteral("shims")), {QStringLiteral("cp")});
    QVERIFY(shims.isValid());
    const QString state = m_dir->filePath(QStringLiteral("state"));
    const QProcessEnvironment shimmed = shims.environment(state, QStringLiteral("cp:1"));
    const QByteArray pathVariable = qgetenv("PATH");
    const auto restore = qScopeGuard([&] {
        qputenv("PATH", pathVariable);
        qunsetenv("SHIM_STATE");
        qunsetenv("SHIM_HOLD");
        ScriptShims::release(state);
    });
    // Sets the three variables in this process so the script inherits them; the guard restores
    // PATH, removes the others and releases the hold.
    for (const QString &name : {QStringLiteral("PATH"), QStringLiteral("SHIM_STATE"), QStringLiteral("SHIM_HOLD")})
        qputenv(name.toUtf8().constData(), shimmed.value(name).toUtf8());
    first->installOnQuit();
    QTRY_VERIFY_WITH_TIMEOUT(ScriptShims::isHeld(state), Patience::ms);
    // Destroys the first updater while its script waits at the first cp, as the session's end
    // would.
    first.reset();

    UpdaterEnvironment other = env;
    // A second copy of the app in a folder of its own, sharing the same cache and settings.
    other.bundle = AppBundle::at(makeAppDir(m_dir->filePath(QStringLiteral("elsewhere")), QStringLiteral("Quillmere"),
                                            appInfo(QStringLiteral("1.0"))));
    QVERIFY(other.bundle);
    {
        Updater second(other);
        second.start();
        QThreadPool::globalInstance()->waitForDone();
    }
    QVERIFY(ScriptShims::release(state));
    QTRY_COMPARE_WITH_TIMEOUT(installedVersion(), QStringLiteral("2.0"), Patience::ms);
    QSettings settings(env.settingsFile, QSettings::IniFormat);
    // The held install went on to finish, and no failure was recorded.
    QVERIFY(!settings.contains(Updater::notInstalledKey));
}

void tst_Updater::otherInstancesLeaveAStagedCopyAlone_data()
{
    // A second session of this user runs the same app folder while the first has an update
    // staged and is about to quit.
    QTest::addColumn<QString>("second");
    QTest::addRow("it stages a newer release") << "newer";
    QTest::addRow("its download fails") << "fails";
    QTest::addRow("it starts") << "start";
}

void tst_Updater::otherInstancesLeaveAStagedCopyAlone()
{
    QFETCH(QString, second);
    serveFeed(QStringLiteral("2.0"), releaseArchive(QStringLiteral("2.0")));
    UpdaterEnvironment env = environment();
    env.processId = endedProcessId().toLongLong();
    Updater first(env);
    first.start();
    first.check(false);
    waitForDownload(first);
    QCOMPARE(first.phase().kind, Kind::ready);
    const QString staged = *first.stagedApp();
    const auto stagedContents = treeContents(staged);
    {
        Updater other(env);
        if (second == u"newer") {
            serveFeed(QStringLiteral("2.1"), releaseArchive(QStringLiteral("2.1")));
            other.check(false);
            waitForDownload(other);
            QCOMPARE(other.phase().kind, Kind::ready);
        } else if (second == u"fails") {
            const QByteArray archive = releaseArchive(QStringLiteral("2.1"));
            // The signature covers other bytes, so this download fails.
            serveFeed(QStringLiteral("2.1"), archive, -1, m_keys.sign(archive + 'x'));
            other.check(false);
            waitForDownload(other);
            QCOMPARE(other.phase(), UpdaterPhase::failed(UpdateError::signatureMismatch()));
        } else {
            other.start();
        }
        QThreadPool::globalInstance()->waitForDone();
    }
    QVERIFY2(treeContents(staged) == stagedContents, "another instance changed or removed the staged copy");

    first.installOnQuit();
    // Done when the staged copy and the install marker are both gone.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(staged) && !QFileInfo::exists(m_bundle + QStringLiteral(".orbell-installing")),
                             Patience::ms);
    QVERIFY2(treeContents(m_bundle) == stagedContents, "what was installed is not what was staged");
}

void tst_Updater::onlyTheVerifiedCopyIsSwappedIn_data()
{
    // What happens to the staged copy between its staging and the quit, as a half-written
    // or damaged copy would differ.
    QTest::addColumn<QString>("change");
    QTest::addRow("none") << "none";
    QTest::addRow("a file cut short") << "short";
    QTest::addRow("a file's bytes changed, same size") << "bytes";
    QTest::addRow("a file missing") << "missing";
    QTest::addRow("a file added") << "added";
    QTest::addRow("a folder added") << "folder";
    QTest::addRow("a program no longer executable") << "mode";
    QTest::addRow("a link pointing elsewhere") << "link";
    QTest::addRow("the app folder made writable by anyone") << "appFolderMode";
}

void tst_Updater::onlyTheVerifiedCopyIsSwappedIn()
{
    QFETCH(QString, change);
    // Names no shell may read as anything but a name.
    const QString odd = QStringLiteral("-n \\ *$(touch x)'\"\nname");
    serveFeed(QStringLiteral("2.0"), releaseArchive(QStringLiteral("2.0"), identifier, [&odd](const QString &app) {
        QDir().mkpath(app + QStringLiteral("/usr/share/") + odd);
        QFile file(app + QStringLiteral("/usr/share/") + odd + u'/' + odd);
        file.open(QIODevice::WriteOnly);
        file.write("odd");
        file.close();
        // A relative link into the odd folder, whose target must survive as written.
        QFile::link(odd + u'/' + odd, app + QStringLiteral("/usr/share/link"));
    }));
    UpdaterEnvironment env = environment();
    env.processId = endedProcessId().toLongLong();
    Updater updater(env);
    updater.check(false);
    waitForDownload(updater);
    QCOMPARE(updater.phase().kind, Kind::ready);
    const QString staged = *updater.stagedApp();
    const auto verified = treeContents(staged);
    // The odd name came through unpacking byte for byte.
    QCOMPARE(verified.value(QStringLiteral("usr/share/") + odd + u'/' + odd), QByteArray("odd"));

    QFile program(staged + QStringLiteral("/usr/bin/quillmere"));
    if (change == u"short") {
        // Cuts the program to half its size.
        QVERIFY(program.resize(program.size() / 2));
    } else if (change == u"bytes") {
        QVERIFY(program.open(QIODevice::ReadWrite));
        program.seek(100);
        const char byte = program.read(1).at(0);
        program.seek(100);
        // Flips the lowest bit of byte 100, keeping the size.
        program.write(QByteArray(1, char(byte ^ 1)));
        program.close();
    } else if (change == u"missing") {
        QVERIFY(QFile::remove(staged + QStringLiteral("/usr/share/") + odd + u'/' + odd));
    } else if (change == u"added") {
        QFile extra(staged + QStringLiteral("/usr/bin/extra"));
        QVERIFY(extra.open(QIODevice::WriteOnly));
    } else if (change == u"folder") {
        QVERIFY(QDir().mkpath(staged + QStringLiteral("/d/d/d")));
    } else if (change == u"mode") {
        QVERIFY(program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    } else if (change == u"link") {
        QVERIFY(QFile::remove(staged + QStringLiteral("/usr/share/link")));
        QVERIFY(QFile::link(QStringLiteral("../bin/quillmere"), staged + QStringLiteral("/usr/share/link")));
    } else if (change == u"appFolderMode") {
        // Makes the staged app folder itself writable by anyone.
        QCOMPARE(::chmod(QFile::encodeName(staged).constData(), 0777), 0);
    }
    const auto appBefore = treeContents(m_bundle);
    const QString home = m_dir->filePath(QStringLiteral("home"));
    updater.installOnQuit();
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QFileInfo(staged).path())
                                 && !QFileInfo::exists(m_bundle + QStringLiteral(".orbell-installing")),
                             Patience::ms);
    QCOMPARE(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Quillmere.AppDir")});
    // Had a shell run the command inside the odd name, a file named x could appear; the check
    // looks for it in home.
    QVERIFY(!QFileInfo::exists(home + QStringLiteral("/x")));
    if (change == u"none") {
        QVERIFY2(treeContents(m_bundle) == verified, "the verified copy was not installed");
        return;
    }
    QVERIFY2(treeContents(m_bundle) == appBefore, "a copy that differs from the verified one was swapped in");

    // The next start says why.
    Updater next(env);
    QSignalSpy window(&next, &Updater::windowRequested);
    next.start();
    // The refusal is reported at the next start, naming the folder that holds the app.
    QCOMPARE(next.phase(), UpdaterPhase::failed(UpdateError::notInstalledNotAsVerified(home)));
    QCOMPARE(window.count(), 1);
}

void tst_Updater::readyOnlyWhileTheStagedCopyStands()
{
    // The user clears the caches while an update waits for the quit.
    serveFeed(QStringLiteral("2.0"), releaseArchive(QStringLiteral("2.0")));
    const QByteArray archivePath = "/release-" + QByteArray::number(m_release) + ".zip";
    UpdaterEnvironment env = environment();
    env.processId = endedProcessId().toLongLong();
    Updater updater(env);
    updater.check(false);
    waitForDownload(updater);
    QCOMPARE(updater.phase().kind, Kind::ready);
    // Removes the whole cache, staged copy and download folder included.
    QVERIFY(QDir(m_dir->filePath(QStringLiteral("cache"))).removeRecursively());

    // The next check no longer takes "ready" for granted: it fetches the release again.
    updater.check(false);
    // The phase is no longer ready: the check goes to the server again.
    QCOMPARE(updater.phase().kind, Kind::checking);
    waitForDownload(updater);
    QCOMPARE(updater.phase().kind, Kind::ready);
    // The archive was fetched twice, once for each staging.
    QCOMPARE(m_server->count(archivePath), 2);
    QVERIFY(QFileInfo(*updater.stagedApp() + QStringLiteral("/usr/bin/quillmere")).isExecutable());
    const QString staged = *updater.stagedApp();
    updater.installOnQuit();
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(staged) && !QFileInfo::exists(m_bundle + QStringLiteral(".orbell-installing")),
                             Patience::ms);
    QCOMPARE(installedVersion(), QStringLiteral("2.0"));
}

void tst_Updater::treeDeeperThanRemovableIsRefused_data()
{
    // Names of the deepest entry: the app folder, then folders, then a file.
    QTest::addColumn<int>("names");
    QTest::addRow("as deep as a removal reaches") << UpdateStager::maximumEntryDepth;
    QTest::addRow("one level deeper") << UpdateStager::maximumEntryDepth + 1;
    QTest::addRow("140 levels") << 140;
}

void tst_Updater::treeDeeperThanRemovableIsRefused()
{
    QFETCH(int, names);
    // With names = n the path has n-2 folders named d and a leaf, which with the app folder makes
    // n names: 140 gives 138 d folders, the leaf and the app folder.
    const QString deep = QStringLiteral("d/").repeated(names - 2) + QStringLiteral("leaf");
    serveFeed(QStringLiteral("2.0"), releaseArchive(QStringLiteral("2.0"), identifier, [&deep](const QString &app) {
        QDir().mkpath(QFileInfo(app + u'/' + deep).path());
        QFile leaf(app + u'/' + deep);
        leaf.open(QIODevice::WriteOnly);
    }));
    UpdaterEnvironment env = environment();
    const QString root = Updater(env).stagingRoot();
    {
        Updater updater(env);
        updater.check(false);
        waitForDownload(updater);
        if (names > UpdateStager::maximumEntryDepth) {
            QCOMPARE(updater.phase(), UpdaterPhase::failed(UpdateError::tooDeep(UpdateStager::maximumEntryDepth)));
            // On failure, shows the first entry still standing under the staging root.
            QVERIFY2(!QFileInfo::exists(root), qPrintable(listTree(root).value(0)));
            return;
        }
        QCOMPARE(updater.phase().kind, Kind::ready);
        QVERIFY(QFileInfo::exists(*updater.stagedApp() + u'/' + deep));
    }
    // What was staged and never installed, the next start clears completely.
    Updater next(env);
    next.start();
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
}

void tst_Updater::leftoverThatCannotGoIsNeverUnpackedInto()
{
    // A session staged the same release, of a tree deeper than any removal reaches, and was
    // killed: an earlier version in the version's own folder, this one in its own folder.
    UpdaterEnvironment env = environment();
    env.processId = endedProcessId().toLongLong();
    Updater updater(env);
    const QString root = updater.stagingRoot();
    // 150 levels below the app folder.
    const QString deep = QStringLiteral("/Quillmere.AppDir/") + QStringLiteral("d/").repeated(150);
    // One leftover in the root's own version folder, one in a download folder whose lock file
    // stands beside it.
    const QStringList leftovers{root + QStringLiteral("/2.0") + deep, root + QStringLiteral("/staged-killed/2.0") + deep};
    for (const QString &leftover : leftovers)
        QVERIFY(QDir().mkpath(leftover));
    QFile lock(root + QStringLiteral("/staged-killed.lock"));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.close();
    serveFeed(QStringLiteral("2.0"), releaseArchive(QStringLiteral("2.0")));
    const QStringList release{"AppRun", "Info.json", "usr", "usr/bin", "usr/bin/quillmere"};

    // Two starts, as separate sessions, try to clear the leftovers before the download.
    for (int start = 0; start < 2; ++start) {
        Updater earlier(env);
        earlier.start();
        QThreadPool::globalInstance()->waitForDone();
    }
    updater.start();
    QThreadPool::globalInstance()->waitForDone();
    updater.check(false);
    waitForDownload(updater);
    QCOMPARE(updater.phase().kind, Kind::ready);
    // The staged copy holds only the release, none of the leftover folders.
    QCOMPARE(listTree(*updater.stagedApp()), release);
    const QString staged = *updater.stagedApp();
    updater.installOnQuit();
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(staged) && !QFileInfo::exists(m_bundle + QStringLiteral(".orbell-installing")),
                             Patience::ms);
    QCOMPARE(installedVersion(), QStringLiteral("2.0"));
    QCOMPARE(listTree(m_bundle), release);
    // Left aside, where nothing uses it.
    for (const QString &leftover : leftovers)
        QVERIFY(QFileInfo(leftover).isDir());
}

void tst_Updater::folderOfTheUsersOwnGroupUpdates_data()
{
    // The folder that holds the app folder, of mode 0775 and this user's, and its group.
    QTest::addColumn<int>("group");
    QTest::addColumn<bool>("updates");
    // With a umask of 002 every folder the user makes is so; nobody else is in the group.
    QTest::addRow("the user's own group") << -1 << true;
    // Primary group of the account "nobody".
    QTest::addRow("another account's group") << 65534 << false;
    // No account has it as its primary group and it lists no member: a program's group.
    QTest::addRow("a group without members") << 100 << false;
}

void tst_Updater::folderOfTheUsersOwnGroupUpdates()
{
    QFETCH(int, group);
    QFETCH(bool, updates);
    if (!isRoot())
        QSKIP("which groups are private to whom is known here for root alone");
    const QString folder = m_dir->filePath(QStringLiteral("Applications"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0775) == 0);
    // A group of -1 means the user's own group, the one its files get by default.
    QVERIFY(::chown(QFile::encodeName(folder).constData(), uid_t(-1), group < 0 ? ::getgid() : gid_t(group)) == 0);
    UpdaterEnvironment env = environment();
    const QString app = folder + QStringLiteral("/Quillmere.AppDir");
    QVERIFY(QDir().rename(m_bundle, app));
    env.bundle = AppBundle::at(app);
    QVERIFY(env.bundle);

    Updater updater(env);
    QCOMPARE(updater.updatesItself(), updates);
    QCOMPARE(updater.notUpdatingReason(),
             updates ? std::nullopt : std::optional<QString>(UpdateError::sharedFolder(QStringLiteral("Quillmere"), folder)));
    QCOMPARE(updater.canInstallInPlace(), updates);
    QCOMPARE(Updater::canInstallInPlace(app), updates);
}

namespace {

// Generous against a loaded machine, far below what the faults cost.
constexpr qint64 memoryLimit = 32 * 1024 * 1024;
// Longest pause of the event loop the heartbeat may see.
constexpr qint64 stallLimitMs = 250;

} // namespace

void tst_Updater::hostileFeedsFailCleanly_data()
{
    QTest::addColumn<TestHttpsServer::Response>("feed");
    QTest::addColumn<int>("deadlineMs");
    const QByteArray start = R"({"version":"2.0","url":")";
    // Only the size limit can end the first two, as their deadline lies beyond any wait
    // here; only the deadline can end the third, which would take hours to reach that limit.
    constexpr int never = 10 * Patience::ms;
    QTest::addRow("50 MB feed") << TestHttpsServer::Response{200, start, -1, 50'000'000, 0, {}} << never;
    QTest::addRow("never-ending feed") << TestHttpsServer::Response{200, start, -1, -1, 0, {}} << never;
    QTest::addRow("feed that drips forever") << TestHttpsServer::Response{200, start, -1, -1, 40, {}} << 1500;
}

void tst_Updater::hostileFeedsFailCleanly()
{
    QFETCH(TestHttpsServer::Response, feed);
    QFETCH(int, deadlineMs);
    m_server->route("/feed.json", feed);
    UpdaterEnvironment env = environment();
    env.checkDeadline = std::chrono::milliseconds(deadlineMs);
    Updater updater(env);
    // Baseline resident size and a reset peak, taken just before the check.
    const qint64 base = residentBytes();
    resetPeakResident();
    Heartbeat heartbeat;
    QElapsedTimer clock;
    clock.start();
    updater.check(true);
    waitForCheck(updater);
    const qint64 grew = peakResidentBytes() - base;
    qInfo("took %lld ms, memory +%lld KiB, %s", clock.elapsed(), grew / 1024, qPrintable(heartbeat.describe()));
    QCOMPARE(updater.phase(), UpdaterPhase::failed(UpdateError::checkFailed()));
    // Checked only where the fixture says the resident size belongs to this program alone.
    if (residentSizeIsTheProgramsOwn)
        QVERIFY2(grew < memoryLimit, qPrintable(QString::number(grew)));
    if (pausesAreTheProgramsOwn)
        QVERIFY2(heartbeat.longestStallMs() < stallLimitMs, qPrintable(heartbeat.describe()));

    // Nothing stays open: the next check asks again and gets its answer. It keeps the
    // deadline above, which a busy machine may miss now and then; what stayed open would
    // fail every try.
    serveFeedJson(R"({"version":"1.0","url":"https://example.org"})");
    QDeadlineTimer patience(Patience::ms);
    // Checks again until one succeeds or patience runs out; a check that still fails after that
    // means something stayed open.
    while (updater.phase().kind != Kind::upToDate && !patience.hasExpired()) {
        updater.check(false);
        waitForCheck(updater);
    }
    QCOMPARE(updater.phase().kind, Kind::upToDate);
}

void tst_Updater::plainHttpOnlyFromAPlainLoopbackFeed_data()
{
    QTest::addColumn<QString>("route");
    QTest::addRow("archive named on plain http") << "archive";
    QTest::addRow("archive redirected to plain http") << "archiveRedirect";
    QTest::addRow("feed redirected to plain http") << "feedRedirect";
}

void tst_Updater::plainHttpOnlyFromAPlainLoopbackFeed()
{
    QFETCH(QString, route);
    // A service on this computer that an https feed must never reach.
    QTcpServer service;
    QVERIFY(service.listen(QHostAddress::LocalHost));
    int reached = 0;
    connect(&service, &QTcpServer::newConnection, this, [&] { ++reached; });
    // A loopback URL on plain http pointing at the local service above.
    const QByteArray target = QStringLiteral("http://127.0.0.1:%1/admin/erase?all=1").arg(service.serverPort()).toUtf8();

    const QByteArray archive = releaseArchive(QStringLiteral("2.0"));
    // A redirect from the https server to that plain http URL.
    m_server->route("/redirect.zip", {302, {}, -1, 0, 0, target});
    const QString url = route == u"archive" ? QString::fromUtf8(target) : m_server->url(QStringLiteral("/redirect.zip"));
    serveFeedJson(UpdateFeed{QStringLiteral("2.0"), QStringLiteral("https://example.org"), {}, {},
                             UpdateFeed::Download{url, archive.size(), m_keys.sign(archive)}}
                      .encode());
    if (route == u"feedRedirect")
        m_server->route("/feed.json", {302, {}, -1, 0, 0, target});

    auto updater = makeUpdater();
    QSignalSpy downloaded(updater.get(), &Updater::downloadFinished);
    updater->check(true);
    waitForCheck(*updater);
    // Every row but the feed redirect gets as far as a download, which must then fail.
    if (route != u"feedRedirect")
        QTRY_COMPARE_WITH_TIMEOUT(downloaded.count(), 1, Patience::ms);
    QTest::qWait(200);
    // No connection ever reached the local service.
    QCOMPARE(reached, 0);
    QCOMPARE(updater->phase(), UpdaterPhase::failed(route == u"feedRedirect" ? UpdateError::checkFailed()
                                                                             : UpdateError::fileNotDownloaded()));
}

void tst_Updater::drippingArchiveFailsAtItsDeadline()
{
    const QByteArray path = "/drip.zip";
    // The body is 100,000 bytes sent slowly in small pieces.
    m_server->route(path, {200, {}, -1, 100'000, 100, {}});
    serveFeedJson(UpdateFeed{QStringLiteral("2.0"), QStringLiteral("https://example.org"), {}, {},
                             UpdateFeed::Download{m_server->url(QString::fromLatin1(path)), 100'000, m_keys.sign("x")}}
                      .encode());
    UpdaterEnvironment env = environment();
    env.downloadDeadline = std::chrono::milliseconds(1000);
    env.slowestDownloadRate = qint64(1) << 40;
    Updater updater(env);
    Heartbeat heartbeat;
    QElapsedTimer clock;
    clock.start();
    updater.check(false);
    waitForDownload(updater);
    const qint64 took = clock.elapsed();
    // The download's own report that its deadline ended it, never before the deadline.
    QCOMPARE(updater.phase(), UpdaterPhase::failed(UpdateError::downloadFailedPrefix() + UpdateError::tookTooLong()));
    // The download ended no sooner than its 1000 ms deadline.
    QVERIFY2(took >= 1000, qPrintable(QString::number(took)));
    if (pausesAreTheProgramsOwn)
        QVERIFY2(heartbeat.longestStallMs() < stallLimitMs, qPrintable(heartbeat.describe()));
    // The failure left no staging root.
    QVERIFY(!QFileInfo::exists(updater.stagingRoot()));

    // The next check downloads again, and a good release arrives.
    serveFeed(QStringLiteral("2.1"), releaseArchive(QStringLiteral("2.1")));
    updater.check(false);
    waitForDownload(updater);
    QCOMPARE(updater.phase().kind, Kind::ready);
}

void tst_Updater::largeArchiveStreamsToDisk()
{
    // A correctly signed archive near a hundred mebibytes that turns out not to unpack: it
    // goes to disk as it arrives, its check runs beside the event loop, and its failure
    // leaves nothing behind.
    constexpr qint64 size = 96 * 1024 * 1024;
    QString signature;
    {
        // The 96 MiB buffer is made only to sign it and is freed at the end of the block, before
        // the resident baseline is taken.
        const QByteArray archive(size, ' ');
        signature = m_keys.sign(archive);
    }
    const QByteArray path = "/large.zip";
    m_server->route(path, {200, {}, -1, size, 0, {}});
    serveFeedJson(UpdateFeed{QStringLiteral("2.0"), QStringLiteral("https://example.org"), {}, {},
                             UpdateFeed::Download{m_server->url(QString::fromLatin1(path)), size, signature}}
                      .encode());
    auto updater = makeUpdater();
    const qint64 base = residentBytes();
    resetPeakResident();
    Heartbeat heartbeat;
    updater->check(false);
    QSignalSpy finished(updater.get(), &Updater::downloadFinished);
    QVERIFY(finished.wait(Patience::ms));
    const qint64 grew = peakResidentBytes() - base;
    // What is still resident after the failure, beside the peak during it.
    const qint64 kept = residentBytes() - base;
    qInfo("memory +%lld KiB at most, +%lld KiB after, %s", grew / 1024, kept / 1024, qPrintable(heartbeat.describe()));
    QCOMPARE(updater->phase(), UpdaterPhase::failed(UpdateError::notAZipArchive()));
    if (residentSizeIsTheProgramsOwn) {
        QVERIFY2(grew < memoryLimit, qPrintable(QString::number(grew)));
        QVERIFY2(kept < memoryLimit / 2, qPrintable(QString::number(kept)));
    }
    if (pausesAreTheProgramsOwn)
        QVERIFY2(heartbeat.longestStallMs() < stallLimitMs, qPrintable(heartbeat.describe()));
    QVERIFY(!QFileInfo::exists(updater->stagingRoot()));
}

void tst_Updater::refusedArchiveIsRemovedOffTheMainThread()
{
    // A signed archive of many small files whose last entry is refused: everything unpacked
    // before it goes, and the window keeps answering meanwhile.
    QList<Entry> entries{{QStringLiteral("Quillmere.AppDir/AppRun"), Entry::Type::file, "#!/bin/sh\n", 0755, {}}};
    // 40,000 empty files spread over 40 folders of 1000, each file in folder i / 1000.
    for (int i = 0; i < 40'000; ++i)
        entries.append({QStringLiteral("Quillmere.AppDir/usr/share/%1/%2").arg(i / 1000).arg(i), Entry::Type::file, {}, 0644, {}});
    // The last entry climbs out of the root, so everything before it is already unpacked when it
    // is refused.
    entries.append({QStringLiteral("Quillmere.AppDir/../escape"), Entry::Type::file, "x", 0644, {}});
    const QByteArray archive = zip(entries);
    m_server->route("/many.zip", {200, archive, -1});
    serveFeedJson(UpdateFeed{QStringLiteral("2.0"), QStringLiteral("https://example.org"), {}, {},
                             UpdateFeed::Download{m_server->url(QStringLiteral("/many.zip")), archive.size(),
                                                  m_keys.sign(archive)}}
                      .encode());
    auto updater = makeUpdater();
    // From the moment the whole archive is in: the test's own server sends it from this
    // thread before that.
    std::optional<Heartbeat> heartbeat;
    // Starts the heartbeat when the phase reports the whole archive in, so only the unpacking and
    // removal are measured.
    connect(updater.get(), &Updater::changed, this, [&] {
        if (!heartbeat && updater->phase() == UpdaterPhase::downloading(updater->phase().feed, 1.0))
            heartbeat.emplace();
    });
    updater->check(false);
    QSignalSpy finished(updater.get(), &Updater::downloadFinished);
    QVERIFY(finished.wait(Patience::ms));
    QVERIFY(heartbeat);
    qInfo("%s", qPrintable(heartbeat->describe()));
    QCOMPARE(updater->phase(), UpdaterPhase::failed(UpdateError::nameOutside()));
    QVERIFY(!QFileInfo::exists(updater->stagingRoot()));
    // Removed on the main thread, these files held it for most of a second.
    if (pausesAreTheProgramsOwn)
        QVERIFY2(heartbeat->longestStallMs() < 2 * stallLimitMs, qPrintable(heartbeat->describe()));
}

void tst_Updater::newestReleaseEndsInPlace_data()
{
    // Two sessions of one user run the app folder: the first staged 9.9.9, the second,
    // later, 9.9.10. Which quits first decides nothing.
    QTest::addColumn<QString>("order");
    QTest::addRow("newer quits first") << "newer";
    QTest::addRow("older quits first") << "older";
    QTest::addRow("both at once") << "both";
}

void tst_Updater::newestReleaseEndsInPlace()
{
    QFETCH(QString, order);
    UpdaterEnvironment env = environment();
    env.processId = endedProcessId().toLongLong();
    // Releases that check the same feed themselves.
    const auto release = [this](const QString &version) {
        const QString parent = m_dir->filePath(QStringLiteral("release-") + version);
        return zipFolder(makeAppDir(parent, QStringLiteral("Quillmere"), appInfo(version)), parent);
    };
    // Whatever a start shows by itself: a phase and whether it opened the window.
    const auto startShows = [](const UpdaterEnvironment &environment) {
        Updater started(environment);
        QSignalSpy window(&started, &Updater::windowRequested);
        started.start();
        return std::pair(started.phase(), int(window.count()));
    };
    // 9.9.10 is newer than 9.9.9 when the parts are compared as numbers, though as text '9.9.9'
    // sorts after '9.9.10'.
    serveFeed(QStringLiteral("9.9.9"), release(QStringLiteral("9.9.9")));
    Updater older(env);
    older.check(false);
    waitForDownload(older);
    QCOMPARE(older.phase().kind, Kind::ready);
    serveFeed(QStringLiteral("9.9.10"), release(QStringLiteral("9.9.10")));
    Updater newer(env);
    newer.check(false);
    waitForDownload(newer);
    QCOMPARE(newer.phase().kind, Kind::ready);
    const auto newest = treeContents(*newer.stagedApp());
    // Each instance's own staging folder, which its script removes when it is done.
    const auto stagingOf = [](const Updater &updater) { return QFileInfo(QFileInfo(*updater.stagedApp()).path()).path(); };
    const QString olderStaging = stagingOf(older);
    const QString newerStaging = stagingOf(newer);
    // Done: the script removed its staging folder, then its marker beside the app.
    const auto done = [this](const QString &staging) {
        return !QFileInfo::exists(staging) && !QFileInfo::exists(m_bundle + QStringLiteral(".orbell-installing"));
    };
    const auto quit = [&done](Updater &updater, const QString &staging) {
        updater.installOnQuit();
        QTRY_VERIFY_WITH_TIMEOUT(done(staging), Patience::ms);
    };

    if (order == u"newer") {
        quit(newer, newerStaging);
        QCOMPARE(installedVersion(), QStringLiteral("9.9.10"));
        quit(older, olderStaging);
    } else if (order == u"older") {
        // The newer copy waits for its session's quit: the older one leaves the place to it.
        quit(older, olderStaging);
        // The older install left the app at 1.0 for the newer one to replace.
        QCOMPARE(installedVersion(), QStringLiteral("1.0"));
        // Started again meanwhile, the older session tells of no failure.
        QCOMPARE(startShows(env), std::pair(UpdaterPhase::idle(), 0));
        quit(newer, newerStaging);
    } else {
        older.installOnQuit();
        newer.installOnQuit();
        QTRY_VERIFY_WITH_TIMEOUT(done(olderStaging) && done(newerStaging), Patience::ms);
    }
    QVERIFY2(treeContents(m_bundle) == newest, qPrintable(QStringLiteral("%1 stands in place").arg(installedVersion())));
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("home"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Quillmere.AppDir")});
    // Each script removed its folder's lock with the folder, and reported nothing.
    QCOMPARE(QDir(older.stagingRoot()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    // The next start of either session, now 9.9.10, tells of no failure.
    UpdaterEnvironment next = env;
    next.bundle = AppBundle::at(m_bundle);
    // The installed folder now reads as 9.9.10.
    QCOMPARE(Updater(next).currentVersion(), QStringLiteral("9.9.10"));
    QCOMPARE(startShows(next), std::pair(UpdaterPhase::idle(), 0));
    QCOMPARE(startShows(next), std::pair(UpdaterPhase::idle(), 0));
    QVERIFY(!QSettings(env.settingsFile, QSettings::IniFormat).contains(Updater::notInstalledKey));
}

void tst_Updater::namesAndModesInstalled_data()
{
    // Names beside the app's own files, byte for byte as the signed archive stores them;
    // modes as the user's own unpacking would give them, whatever the archive says.
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<bool>("markedUtf8");
    QTest::addColumn<int>("modeBits"); // added to every entry's mode, the app folder's too
    QTest::addColumn<bool>("installs");
    // "café" decomposed (e + combining acute) and composed: two names, two files.
    QTest::addRow("decomposed and composed, marked UTF-8")
        << QList<QByteArray>{"caf\x65\xcc\x81", "caf\xc3\xa9"} << true << 0 << true;
    QTest::addRow("decomposed and composed, unmarked")
        << QList<QByteArray>{"caf\x65\xcc\x81", "caf\xc3\xa9"} << false << 0 << true;
    QTest::addRow("not UTF-8, unmarked") << QList<QByteArray>{"\xff\xfe"} << false << 0 << false;
    QTest::addRow("not UTF-8, marked UTF-8") << QList<QByteArray>{"\xff\xfe"} << true << 0 << false;
    QTest::addRow("everything anyone may change") << QList<QByteArray>{"data"} << false << 0777 << true;
}

void tst_Updater::namesAndModesInstalled()
{
    QFETCH(QList<QByteArray>, names);
    QFETCH(bool, markedUtf8);
    QFETCH(int, modeBits);
    QFETCH(bool, installs);
    const QString parent = m_dir->filePath(QStringLiteral("release"));
    const QString folder = makeAppDir(parent, QStringLiteral("Quillmere"), info(identifier, QStringLiteral("2.0")));
    // Entries for the whole app folder, to which the odd names are added.
    QList<StoredEntry> entries = storedEntries(folder, parent);
    for (const QByteArray &name : names)
        entries.append({"Quillmere.AppDir/usr/share/" + name, 0100644, name, markedUtf8});
    for (StoredEntry &entry : entries)
        entry.mode |= modeBits;
    serveFeed(QStringLiteral("2.0"), storedZip(entries));
    UpdaterEnvironment env = environment();
    env.processId = endedProcessId().toLongLong();
    const auto appBefore = treeContents(m_bundle);
    Updater updater(env);
    updater.check(false);
    waitForDownload(updater);
    if (!installs) {
        // Refused before anything of it was written.
        QCOMPARE(updater.phase(), UpdaterPhase::failed(UpdateError::nameNotUtf8()));
        QVERIFY(!QFileInfo::exists(updater.stagingRoot())
                || QDir(updater.stagingRoot()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
        QCOMPARE(treeContents(m_bundle), appBefore);
        return;
    }
    QCOMPARE(updater.phase().kind, Kind::ready);
    updater.installOnQuit();
    QTRY_COMPARE_WITH_TIMEOUT(installedVersion(), QStringLiteral("2.0"), Patience::ms);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(m_bundle + QStringLiteral(".orbell-installing")), Patience::ms);
    // What stands in the app folder: every name's bytes, each file holding its own name.
    const Descriptor share(::open(QFile::encodeName(m_bundle + QStringLiteral("/usr/share")).constData(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Reads the raw bytes of every name in the folder through its descriptor; a failure gives an
    // empty list.
    auto stored = OwnedTree::namesIn(share.get()).value_or(std::vector<QByteArray>());
    std::sort(stored.begin(), stored.end());
    QList<QByteArray> expected = names;
    std::sort(expected.begin(), expected.end());
    QCOMPARE(QList<QByteArray>(stored.begin(), stored.end()), expected);
    for (const QByteArray &name : names) {
        // Builds a path whose bytes are exactly the prefix's encoded bytes followed by the stored
        // name, with no text conversion of the name.
        QFile file(QFile::decodeName(QFile::encodeName(m_bundle + QStringLiteral("/usr/share/")) + name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), name);
    }
    // Nobody else may write to any of it, the app folder included; its group only where
    // that is the user's own.
    QStringList paths = listTree(m_bundle);
    // The empty path stands for the app folder itself.
    paths.prepend(QString());
    for (const QString &path : paths) {
        struct stat info;
        QCOMPARE(::lstat(QFile::encodeName(m_bundle + u'/' + path).constData(), &info), 0);
        // Others may never write; the group may only where it is the user's private group.
        const mode_t writable = S_IWOTH | (OwnedTree::isPrivateGroup(info.st_gid, ::geteuid()) ? 0 : S_IWGRP);
        QVERIFY2(!(info.st_mode & writable), qPrintable(path + QStringLiteral(": ") + QString::number(info.st_mode, 8)));
    }
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_Updater)
#include "tst_Updater.moc"
