/*
 * Drives the update cycle for one running app. The constructor reads the feed address, public key,
 * version and name from the app's bundle, and decides once whether this copy may update itself.
 * start then clears leftovers, reports any earlier failed install and schedules checks. Each check
 * fetches the feed in bounded chunks with guarded redirects, then downloads, announces or reports
 * up to date, with every step surfacing as a phase change.
 */
#include "Updater.h"

#include "InstallCheck.h"
#include "OwnedTree.h"
#include "StagingFolder.h"
#include "UpdateLogic.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>

#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr int feedTimeoutMs = 20000;

std::optional<QUrl> feedAddress(const std::optional<AppBundle> &bundle)
{
    if (!bundle)
        return std::nullopt;
    const auto text = bundle->text(QStringLiteral("OrbellUpdateFeedURL"));
    if (!text)
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    // Plain http to this computer is accepted here. The constructor then records whether the feed
    // uses it, and later redirects are checked against that.
    if (!UpdateLogic::isAllowedSource(url, true))
        return std::nullopt;
    return url;
}

QString infoText(const std::optional<AppBundle> &bundle, const QString &key, const QString &fallback)
{
    if (bundle) {
        if (const auto text = bundle->text(key))
            return *text;
    }
    return fallback;
}

// INI files store text: only "false" turns automatic downloads off.
bool storedBoolean(const QVariant &value, bool fallback)
{
    // A value set as bool in this run comes back as bool, while one read from the INI file comes
    // back as text; any text besides “true” and “false” gives the fallback.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        if (value.toString() == u"false")
            return false;
        if (value.toString() == u"true")
            return true;
    }
    return fallback;
}

bool writable(const QString &path)
{
    // access checks with the real user and group IDs.
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

bool onReadOnlyFileSystem(const QString &path)
{
    struct statvfs info;
    // A path that statvfs cannot examine counts as read-only.
    return ::statvfs(QFile::encodeName(path).constData(), &info) != 0 || (info.f_flag & ST_RDONLY);
}

} // namespace

Updater::Updater(UpdaterEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_env(std::move(environment))
    , m_network(new QNetworkAccessManager(this))
{
    const auto &bundle = m_env.bundle;
    m_feedURL = feedAddress(bundle);
    m_plainLoopback = m_feedURL && UpdateLogic::isPlainLoopback(*m_feedURL);
    m_publicKey = bundle ? bundle->text(QStringLiteral("OrbellUpdatePublicKey")) : std::nullopt;
    m_currentVersion = infoText(bundle, QStringLiteral("CFBundleShortVersionString"),
                                m_env.fallbackVersion.isEmpty() ? QStringLiteral("1.0") : m_env.fallbackVersion);
    m_appName = infoText(bundle, QStringLiteral("CFBundleName"),
                         m_env.fallbackName.isEmpty() ? QStringLiteral("App") : m_env.fallbackName);
    m_automaticallyDownloads = storedBoolean(settings().value(autoUpdateKey), true);
    if (bundle)
        m_appFolder = InstallCheck::folderIdentity(bundle->path());
    // Beside an app folder in a folder that others may change, any name may be another
    // user's by the time it is used: nothing there is removed, renamed or installed.
    if (m_feedURL && bundle && !m_env.developerMode) {
        const QString folder = QFileInfo(bundle->path()).absolutePath();
        switch (OwnedTree::parentOf(bundle->path())) {
        case OwnedTree::Parent::Private:
            break;
        case OwnedTree::Parent::Foreign:
            m_notUpdatingReason = UpdateError::foreignFolder(m_appName, folder);
            break;
        case OwnedTree::Parent::Shared:
        // A parent that cannot be found is reported like one that others can change.
        case OwnedTree::Parent::Missing:
            m_notUpdatingReason = UpdateError::sharedFolder(m_appName, folder);
            break;
        }
    }
    // Each reply deletes itself once finished, so nothing here frees replies; the handlers
    // connected to finished still see the reply.
    m_network->setAutoDeleteReplies(true);
    m_timer.setInterval(m_env.checkInterval);
    connect(&m_timer, &QTimer::timeout, this, [this] { check(false); });
}

Updater::~Updater()
{
    if (m_stagingLock >= 0)
        ::close(m_stagingLock);
}

QSettings &Updater::settings() const
{
    // The settings file is opened on first use, even from const methods.
    if (!m_settings)
        const_cast<Updater *>(this)->m_settings = std::make_unique<QSettings>(m_env.settingsFile, QSettings::IniFormat);
    return *m_settings;
}

void Updater::setAutomaticallyDownloads(bool on)
{
    // The choice is written and synced even when unchanged; only a real change emits changed().
    settings().setValue(autoUpdateKey, on);
    settings().sync();
    if (m_automaticallyDownloads == on)
        return;
    m_automaticallyDownloads = on;
    Q_EMIT changed();
}

QString Updater::stagingRoot() const
{
    const QString id = m_env.bundle ? m_env.bundle->identifier().value_or(QString()) : QString();
    // The bundle identifier becomes a folder name only when it passes the version-name rule;
    // otherwise “OrbellKit” is used. Example: cacheRoot “/c” with “org.ex.App” gives
    // “/c/org.ex.App/OrbellUpdate”.
    const bool usable = !id.isEmpty() && UpdateFeed::isSafeVersion(id);
    return m_env.cacheRoot + u'/' + (usable ? id : QStringLiteral("OrbellKit")) + QStringLiteral("/OrbellUpdate");
}

void Updater::setPhase(const Phase &phase)
{
    // An equal phase emits nothing, so listeners see only real changes.
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT changed();
}

void Updater::requestWindow()
{
    Q_EMIT windowRequested();
}

void Updater::start()
{
    // Starts at most once, and a copy that does not update itself never starts.
    if (m_started || m_notUpdatingReason)
        return;
    // Leftovers of an earlier install are removed only where an in-place install is possible. This
    // happens before the feed test, so it occurs even without a feed.
    const bool cleared = m_env.bundle && !m_env.developerMode && canInstallInPlace()
        && removeInstallLeftovers(m_env.bundle->path());
    if (!m_feedURL || m_env.developerMode)
        return;
    m_started = true;
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &Updater::installOnQuit);
    // A failed install's message stays until the regular check rather than give way to
    // the first one seconds later.
    const bool failureShown = m_env.takenAppFolder ? reportAppFolderTaken() : cleared && reportFailedInstall();
    // Another session's instance may have an update staged, to be installed when it quits:
    // its folder's lock keeps it. Earlier versions kept theirs with the staging lock alone.
    const bool alone = holdStagingLock();
    // Staging is cleared only by the instance holding the lock, and only after leftovers were
    // removed.
    clearStagingLater(alone && cleared);
    if (!failureShown)
        QTimer::singleShot(m_env.firstCheckDelay, this, [this] { check(false); });
    m_timer.start();
}

void Updater::check(bool userInitiated)
{
    if (!updatesItself() || m_env.developerMode)
        return;
    if (m_phase.kind == Phase::Kind::downloading || m_downloading)
        return;
    if (m_phase.kind == Phase::Kind::ready) {
        // While the staged copy stands nothing new is fetched, and a user's check only brings up
        // the window.
        if (stagedCopyStands()) {
            if (userInitiated)
                requestWindow();
            return;
        }
        // The copy is gone (the caches were cleared): nothing would install on quit.
        discardStaging();
        m_stagedApp.reset();
        setPhase(Phase::idle());
    }
    if (m_checkReply) {
        // Join the check under way; a user who asks sees its outcome.
        if (userInitiated) {
            // With the flag set, finishCheck reports a failure of the running check to the user
            // instead of going idle.
            m_checkForUser = true;
            requestWindow();
        }
        return;
    }

    m_checkForUser = userInitiated;
    setPhase(Phase::checking());
    if (userInitiated)
        requestWindow();

    QNetworkRequest request(*m_feedURL);
    // The feed is always fetched anew, never from a cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(feedTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, m_appName + u'/' + m_currentVersion);
    // Under this policy each redirect waits for redirectAllowed, which guardRedirects emits only
    // for an allowed target.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    // Caps what the reply buffers between reads at 64 KiB, so the feed limit also bounds memory.
    reply->setReadBufferSize(64 * 1024);
    guardRedirects(reply);
    m_checkReply = reply;
    m_feedBody.clear();
    m_feedTooLarge = false;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { readFeed(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishCheck(reply); });
    // The transfer timeout fires only when nothing arrives; a feed that drips ends here.
    QTimer::singleShot(m_env.checkDeadline, reply, [reply] { reply->abort(); });
}

void Updater::readFeed(QNetworkReply *reply)
{
    if (m_feedTooLarge || !reply->isOpen())
        return;
    // Reads at most one byte past the limit, which is enough to detect an oversize feed. Holding
    // maximumFeedSize bytes, it asks for 1 more, and getting it makes the size exceed the limit.
    m_feedBody += reply->read(maximumFeedSize + 1 - m_feedBody.size());
    if (m_feedBody.size() > maximumFeedSize) {
        // Far beyond any real feed: stop reading and let the check fail.
        m_feedTooLarge = true;
        m_feedBody.clear();
        // The abort is queued so that the reply is not aborted while its own readyRead or finished
        // is being handled.
        abortLater(reply);
    }
}

void Updater::abortLater(QNetworkReply *reply)
{
    // Queued with the reply as context, so the call is dropped if the reply is deleted first; a
    // reply that finished meanwhile is left alone.
    QMetaObject::invokeMethod(reply, [reply] {
        if (!reply->isFinished())
            reply->abort();
    }, Qt::QueuedConnection);
}

void Updater::guardRedirects(QNetworkReply *reply)
{
    // The reply is the connection's context, so the guard goes away with it. Plain-http loopback
    // targets pass only when the feed itself is on this computer.
    connect(reply, &QNetworkReply::redirected, reply, [this, reply](const QUrl &target) {
        if (UpdateLogic::isAllowedSource(target, m_plainLoopback))
            Q_EMIT reply->redirectAllowed();
        else
            reply->abort();
    });
}

void Updater::finishCheck(QNetworkReply *reply)
{
    const bool forUser = m_checkForUser;
    // Takes any bytes still buffered before the reply is judged.
    readFeed(reply);
    // Flag and body are reset here, so the next check starts clean even after an oversize feed.
    const bool tooLarge = std::exchange(m_feedTooLarge, false);
    m_checkReply.clear();
    const QByteArray body = std::exchange(m_feedBody, {});
    // A reply without an HTTP status gives 0, which fails the check.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto feed = !tooLarge && reply->error() == QNetworkReply::NoError && status == 200
        ? UpdateFeed::decode(body)
        : std::nullopt;
    if (!feed) {
        // A silent check that failed leaves nothing under way: the status shows when the
        // last good check was.
        setPhase(forUser ? Phase::failed(UpdateError::checkFailed()) : Phase::idle());
        Q_EMIT checkFinished();
        return;
    }
    m_lastChecked = QDateTime::currentDateTime();
    Q_EMIT changed();
    decideAfterCheck(*feed, forUser);
    Q_EMIT checkFinished();
}

void Updater::decideAfterCheck(const UpdateFeed &feed, bool userInitiated)
{
    // An older or equal version, or one needing a newer system, reads as up to date.
    if (!UpdateLogic::isNewer(feed.version, m_currentVersion)
        || !UpdateLogic::systemSupports(feed.minimumSystemVersion, m_env.system)) {
        setPhase(Phase::upToDate());
        return;
    }
    // A version recorded under notInstalledKey is not downloaded again automatically; it is
    // offered instead.
    const bool failedHere = settings().value(notInstalledKey).toString() == feed.version;
    if (m_automaticallyDownloads && feed.download && m_publicKey && canInstallInPlace() && !failedHere) {
        download(feed);
        return;
    }
    setPhase(Phase::available(feed));
    // Only silent checks announce, each version at most once; a user's check has already opened
    // the window.
    if (!userInitiated && shouldAnnounce(feed))
        requestWindow();
}

bool Updater::shouldAnnounce(const UpdateFeed &feed)
{
    const QString key = announcedPrefix + feed.version;
    if (storedBoolean(settings().value(key), false))
        return false;
    // Stored before returning, so a version is announced once, even across runs.
    settings().setValue(key, true);
    settings().sync();
    return true;
}

bool Updater::canInstallInPlace() const
{
    // A kept copy is no application folder in its place.
    if (m_env.takenAppFolder || m_notUpdatingReason)
        return false;
    if (m_env.bundle && m_env.installableAt)
        return m_env.installableAt(m_env.bundle->path());
    return canInstallInPlace(m_env.bundle ? std::optional<QString>(m_env.bundle->path()) : std::nullopt);
}

void Updater::setPhaseForTesting(const Phase &phase)
{
    setPhase(phase);
}

bool Updater::canInstallInPlace(const std::optional<QString> &bundlePath)
{
    if (!bundlePath || bundlePath->isEmpty())
        return false;
    const QString &path = *bundlePath;
    // Paths under the usual removable-media mount points are refused.
    for (const char *removable : {"/media/", "/run/media/", "/mnt/"}) {
        if (path.startsWith(QLatin1String(removable)))
            return false;
    }
    const QString parent = QFileInfo(path).absolutePath();
    // All must hold: a file system that is not read-only, write access to the app folder and its
    // parent, and both OwnedTree checks.
    return !onReadOnlyFileSystem(path) && writable(parent) && writable(path) && OwnedTree::isPrivateParent(path)
        && OwnedTree::isOwnFolder(path);
}
