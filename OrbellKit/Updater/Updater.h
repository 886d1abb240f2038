#pragma once

#include "UpdateError.h"
#include "UpdateFeed.h"
#include "UpdaterEnvironment.h"
#include "UpdaterPhase.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <optional>

class QFile;
class QNetworkAccessManager;
class StagingFolder;
class QNetworkReply;
class QSettings;

// The kit's self-updater: checks the feed on a schedule and on request, downloads and
// verifies a newer release, stages it and installs it when the application quits.
// Lives on the main thread; every outcome shows in `phase`.
class Updater : public QObject
{
    Q_OBJECT

public:
    using Phase = UpdaterPhase;

    static inline const QString autoUpdateKey = QStringLiteral("OrbellAutoUpdate");
    static inline const QString announcedPrefix = QStringLiteral("OrbellAnnounced-");
    // The version whose install could not take place here: it is not downloaded again by
    // itself, only when the user asks.
    static inline const QString notInstalledKey = QStringLiteral("OrbellNotInstalled");
    // The largest archive a feed may announce.
    static constexpr qint64 maximumLength = qint64(512) * 1024 * 1024;
    // The largest feed read; real feeds are a few hundred bytes.
    static constexpr qint64 maximumFeedSize = 1024 * 1024;

    explicit Updater(UpdaterEnvironment environment, QObject *parent = nullptr);
    ~Updater() override;

    const Phase &phase() const { return m_phase; }
    bool automaticallyDownloads() const { return m_automaticallyDownloads; }
    // Stores the value, also when unchanged.
    void setAutomaticallyDownloads(bool on);
    std::optional<QDateTime> lastChecked() const { return m_lastChecked; }
    std::optional<QUrl> feedURL() const { return m_feedURL; }
    std::optional<QString> publicKey() const { return m_publicKey; }
    QString currentVersion() const { return m_currentVersion; }
    QString appName() const { return m_appName; }
    std::optional<QString> stagedApp() const { return m_stagedApp; }
    bool relaunchAfterInstall() const { return m_relaunchAfterInstall; }
    QString stagingRoot() const;
    // Whether this copy checks for updates and installs them itself: it has a feed, and the
    // folder that holds it is this user's alone.
    bool updatesItself() const { return m_feedURL && !m_notUpdatingReason; }
    // Why a copy with a feed does not update itself, in one sentence.
    std::optional<QString> notUpdatingReason() const { return m_notUpdatingReason; }

    // Clears what an interrupted (not a running) install left beside the application
    // folder, and every download's folder in the staging folder that no instance or install
    // holds (what earlier versions left there, only while no other instance runs); shows why an install
    // could not take place (started from a kept copy whose folder's place is taken: where
    // the copies are), then arms the quit hook, the first check after the start delay and
    // the repeating check. Arms nothing without a feed or in a developer mode.
    void start();

    // One check at a time: a check asked for while another runs joins it. Emits
    // `checkFinished` when the feed's answer has been handled.
    void check(bool userInitiated);
    // Whether a window may open by itself for this version; true at most once per version.
    bool shouldAnnounce(const UpdateFeed &feed);
    bool canInstallInPlace() const;
    static bool canInstallInPlace(const std::optional<QString> &bundlePath);

    // Fetches, verifies and stages the feed's archive into a folder of this instance's own,
    // made fresh; ends in `ready` or `failed` and emits `downloadFinished`. Ignored while a
    // download runs.
    void download(const UpdateFeed &feed);

    // Starts the install script when an update is staged; runs as the application quits.
    void installOnQuit();
    // "Restart Now": installs on the way out and starts the new version.
    void installAndRelaunch();

    // The shell script that swaps the staged folder in once the process has ended.
    static QString installScript();
    // Removes what an interrupted install left beside the application folder, as far as it
    // is this user's; nothing (and false) while an install script still runs, or where
    // others may write beside the folder.
    static bool removeInstallLeftovers(const QString &bundlePath);
    // A program started from a copy that an interrupted install kept beside its
    // application folder ("<folder>.orbell-new" or ".orbell-old") while that folder is
    // missing puts the copy back in its place. Returns the application folder's path when
    // it did.
    static std::optional<QString> restoreAppFolder(const QString &keptCopy);
    // The application folder whose place something else took, for a program started from
    // a copy an interrupted install kept beside it: that copy cannot be put back.
    static std::optional<QString> appFolderTaken(const QString &keptCopy);

    // Puts the updater into a phase, for view tests.
    void setPhaseForTesting(const Phase &phase);

Q_SIGNALS:
    void changed();
    void checkFinished();
    void downloadFinished();
    // The update window should be shown (the kit shows it through its window host).
    void windowRequested();

private:
    // What the install script wrote when the install could not take place.
    struct InstallReport
    {
        QString reason;
        QString version;
        QString detail;
    };
    static std::optional<InstallReport> takeInstallReport(const QString &stagingRoot);
    static QString installFailure(const InstallReport &report, const QString &bundlePath);
    // Shows once why the last install could not take place; true when there was something
    // to show.
    bool reportFailedInstall();
    // Started from a copy kept beside an application folder whose place is taken: says
    // where the copies are.
    bool reportAppFolderTaken();
    // The version `version` is not downloaded again by itself.
    void markNotInstalled(const QString &version);
    // Every started instance holds the lock beside the staging folder, shared: true when
    // this start found no other instance, which may have an update staged there.
    bool holdStagingLock();
    // Clears, off the main thread, the downloads' folders in the staging folder that nobody
    // holds; `alone`: also what earlier versions left there.
    void clearStagingLater(bool alone);
    // Whether the copy this instance staged still stands where it was staged.
    bool stagedCopyStands() const;
    // Gives up this instance's staging folder and removes it, off the main thread.
    void discardStaging();

    void setPhase(const Phase &phase);
    void requestWindow();
    void finishCheck(QNetworkReply *reply);
    void decideAfterCheck(const UpdateFeed &feed, bool userInitiated);
    void readFeed(QNetworkReply *reply);
    bool openArchiveFile();
    void fetchArchive(const UpdateFeed &feed, const QUrl &url);
    bool takeArchive(const UpdateFeed &feed, QNetworkReply *reply);
    void archiveArrived(const UpdateFeed &feed, QNetworkReply *reply);
    void stageArchive(const UpdateFeed &feed);
    struct Expected
    {
        QString version;
        QString folder; // the download's own staging folder
        std::optional<QString> identifier;
        QString executableName;
    };
    static std::optional<UpdateError> validate(const QString &staged, const Expected &expected);
    void failDownload(const QString &message);
    void guardRedirects(QNetworkReply *reply);
    // Aborting inside the reply's own signal trips Qt's bookkeeping: this leaves it first.
    static void abortLater(QNetworkReply *reply);
    QSettings &settings() const;

    UpdaterEnvironment m_env;
    Phase m_phase;
    bool m_automaticallyDownloads = true;
    std::optional<QDateTime> m_lastChecked;
    std::optional<QUrl> m_feedURL;
    std::optional<QString> m_publicKey;
    QString m_currentVersion;
    QString m_appName;
    // The app folder this instance runs from (`InstallCheck::folderIdentity`): its install
    // replaces that folder and no other.
    QString m_appFolder;
    std::optional<QString> m_stagedApp;
    std::optional<QString> m_notUpdatingReason;
    bool m_relaunchAfterInstall = false;
    bool m_started = false;
    bool m_installLaunched = false;
    int m_stagingLock = -1;
    // This instance's own folder for its download and the copy staged from it.
    std::unique_ptr<StagingFolder> m_staging;

    QNetworkAccessManager *m_network;
    QTimer m_timer;
    // Plain http on this computer is allowed only when the feed itself is there.
    bool m_plainLoopback = false;
    // The check under way: its reply, whether a user asked for it, the body so far.
    QPointer<QNetworkReply> m_checkReply;
    bool m_checkForUser = false;
    QByteArray m_feedBody;
    bool m_feedTooLarge = false;
    // A download (fetch or staging) is under way; the archive goes to a file of its own,
    // with no name, in the staging folder as it arrives.
    bool m_downloading = false;
    std::unique_ptr<QFile> m_archiveFile;
    qint64 m_received = 0;
    qint64 m_lastReported = 0;
    std::unique_ptr<QSettings> m_settings;
};
