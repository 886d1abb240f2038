#pragma once

#include "ActivityEvent.h"
#include "DiscoveredServer.h"
#include "LineNotices.h"
#include "LinkMachine.h"
#include "ManagerPage.h"
#include "MountedVolume.h"
#include "Profile.h"
#include "ReachabilityTracker.h"
#include "ShareEditorRequest.h"
#include "ShareRuntime.h"
#include "ShareSpec.h"
#include "ShareStatus.h"
#include "StoreEnvironment.h"
#include "StoreSettings.h"
#include "Toast.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

// The application's engine and single state object: the saved lines, routes and signal
// log with their files, one live runtime per line, the servers' reachability, and the
// interface state several views share. Lives on the main thread. Every operation
// publishes what it changed before it returns; only platform work (mount, eject, probe,
// stale check, keyring) completes later, and each completion looks its line up again.
//
// Views connect to the change signals and read Motion::current() in their slots to
// animate the change.
class ShareStore : public QObject
{
    Q_OBJECT

public:
    explicit ShareStore(StoreEnvironment environment, QObject *parent = nullptr);
    ~ShareStore() override;

    // The process-wide store on the user's folders and this desktop's services, made on
    // first use and never released.
    static ShareStore &shared();

    const StoreServices &services() const { return m_environment.services; }
    StoreSettings &settings() { return m_settings; }

    // Published state.
    const QList<ShareSpec> &shares() const { return m_shares; }
    void setShares(const QList<ShareSpec> &shares);
    const QList<Profile> &profiles() const { return m_profiles; }
    void setProfiles(const QList<Profile> &profiles);
    std::optional<QUuid> activeProfileID() const { return m_activeProfileID; }
    void setActiveProfileID(const std::optional<QUuid> &id);
    const QList<ActivityEvent> &events() const { return m_events; }
    const QHash<QUuid, ShareRuntime> &runtime() const { return m_runtime; }
    const QHash<QString, ReachabilityTracker> &servers() const { return m_servers; }
    const QList<MountedVolume> &otherVolumes() const { return m_otherVolumes; }
    ManagerPage page() const { return m_page; }
    void setPage(ManagerPage page);
    const std::optional<ShareEditorRequest> &editor() const { return m_editor; }
    void setEditor(const std::optional<ShareEditorRequest> &request);
    const std::optional<Toast> &toast() const { return m_toast; }
    void setToast(const std::optional<Toast> &toast);
    bool showWelcome() const { return m_showWelcome; }
    void setShowWelcome(bool show);
    // Why Quillmere started without the saved lines, until they are saved anew.
    const std::optional<QString> &startNote() const { return m_startNote; }

    // The tray popup's window, handed in by the popup; the toast overlays ask whether
    // it is visible.
    QPointer<QObject> popoverWindow;

    bool demoMode() const { return m_demoMode; }
    bool isStarted() const { return m_started; }
    QDateTime lastProbe() const { return m_lastProbe; }

    // Settings, read afresh at each use.
    double probeInterval() const { return m_settings.probeInterval(); }
    double retryCap() const { return m_settings.retryCap(); }
    int failuresToMarkDown() const { return m_settings.failuresToMarkDown(); }
    LogRetention retention() const { return m_settings.retention(); }
    bool reconnectAfterWake() const { return m_settings.reconnectAfterWake(); }
    bool notifyDrops() const { return m_settings.notifyDrops(); }
    bool notifyRecoveries() const { return m_settings.notifyRecoveries(); }

    // Derived values.
    ShareStatus status(const ShareSpec &spec) const;
    int attentionCount() const;
    int connectedCount() const;
    bool isMounted(const ShareSpec &spec) const;
    std::optional<QDateTime> dropStamp(const ShareSpec &spec) const;
    std::optional<QString> gapStamp(const ShareSpec &spec) const;
    std::optional<ShareSpec> share(const QString &named) const;
    // How the log, the notices and the lines name the server of `spec`.
    QString serverLabel(const ShareSpec &spec) const;
    // Why the line rests, when it rests because another line holds its share: a note the
    // board and the popover show beside it, not a failure.
    std::optional<QString> heldOutNote(const ShareSpec &spec) const;

    // Start-up: loads the files, reads the mount table, re-arms the connected lines and
    // attaches the event sources and the two-second loop. Once; never in demo mode.
    void start();

    // The signal log.
    void log(ActivityEvent::Kind kind, std::optional<QString> shareName, QString message);
    void saveEvents();
    void applyRetention();
    void clearEvents();
    // Removes exactly these entries; entries logged since they were counted stay.
    void clearEvents(const QSet<QUuid> &ids);

    // The operations below take their arguments by value: callers hand in elements of the
    // store's own lists (a row's line, a route chip's route), and an operation replaces
    // those lists while it still needs what it was given.

    // Routes.
    void activate(Profile route);
    void addProfile();
    void deleteProfile(QUuid id);
    void toggle(ShareSpec spec, QUuid routeID);

    // Lines.
    void upsert(ShareSpec spec, std::optional<QString> password);
    void deleteShare(ShareSpec spec);
    void setKeepConnected(ShareSpec spec, bool on);
    void open(ShareSpec spec);
    void copyAddress(ShareSpec spec);
    void save(MountedVolume volume);
    void mount(ShareSpec spec);
    void mountAll();
    void unmount(ShareSpec spec, bool force);

    void showToast(QString text, QString symbol, ToastTint tint);

    // The engine.
    void apply(LinkMachine::Event event, QUuid id);
    void refreshMounts();
    // One probe pass over every server, then the health check; `done` runs after both.
    // While a pass runs, another one is skipped (`done` runs at once).
    void probeAll(std::function<void()> done = {});
    bool isProbing() const { return m_probing; }

    // Demo data.
    void loadDemo();
    void demoProbe(ShareSpec spec, std::optional<double> latency);
    void demoMounted(ShareSpec spec, double totalTB, double freeTB);
    void demoDropped(ShareSpec spec);
    void demoEjected(ShareSpec spec);
    void clearDemo();
    static const QList<DiscoveredServer> &demoStations();

    // Why a line that asks for its password was not connected with the one typed: the
    // keyring holds another for its server and account, and the server accepts that one.
    static QString otherKeyringPassword(const ShareSpec &spec);

Q_SIGNALS:
    void sharesChanged();
    void profilesChanged();
    void activeProfileIDChanged();
    void eventsChanged();
    void runtimeChanged();
    void serversChanged();
    void otherVolumesChanged();
    void pageChanged();
    void editorChanged();
    void toastChanged();
    void showWelcomeChanged();
    void startNoteChanged();
    // After any of the above.
    void changed();

private:
    void forgetDemoVolume(const QUuid &id);
    struct ProbePass;

    QDateTime now() const;
    // The date on the schedule: it moves with the steady clock, so a step of the wall
    // clock neither stops nor hurries retries and probe passes. It starts out equal to
    // the wall clock's date.
    QDateTime scheduleNow() const;
    std::optional<QDateTime> wallDate(const std::optional<QDateTime> &scheduled) const;
    void publish(void (ShareStore::*signal)());
    std::optional<ShareSpec> specWithID(const QUuid &id) const;
    ShareRuntime *runtimeOf(const QUuid &id);
    void setEvents(const QList<ActivityEvent> &events);
    void setRuntime(const QUuid &id, const ShareRuntime &runtime);
    void setLastError(const QUuid &id, const std::optional<QString> &error);
    void setBusy(const QUuid &id, bool busy);

    // Persistence.
    QString folder() const;
    void syncRuntime();
    void save();
    void load();
    // What was wrong with a file that is there but could not be taken whole; none when it
    // was read or is missing.
    std::optional<QString> loadShares(bool &renumbered);
    std::optional<QString> loadEvents();
    QString asideName(const QString &name) const;
    std::optional<QString> setAside(const QString &name, std::optional<QString> &aside);
    void reportUnreadable(const QString &name, const QString &problem, std::optional<QString> &aside);
    bool writeFile(const QString &name, const QByteArray &bytes, std::optional<QString> &aside);

    // The engine. Every mount attempt has a token; a keyring answer, a prompt answer or a
    // mount outcome applies only to the attempt that asked for it.
    struct MountAttempt
    {
        quint64 token = 0;
        Mounter::Cancel cancel; // set once the platform mount has started
        // A typed password the keyring's may stand in for: only a login with it may connect.
        bool passwordMustLogIn = false;
        // Started by the user's own connect, not by the line engine.
        bool interactive = false;
    };
    void performMount(const ShareSpec &spec);
    quint64 beginAttempt(const QUuid &id, bool interactive);
    bool isCurrentAttempt(const QUuid &id, quint64 token) const;
    void readPassword(const QUuid &id, quint64 token, bool mayUnlock);
    void tryTypedPassword(const QUuid &id, quint64 token, const QString &typed);
    void passwordSaved(const QUuid &id);
    void passwordRead(const QUuid &id, quint64 token, const PasswordLookup &lookup);
    void startMount(const QUuid &id, quint64 token, const std::optional<QString> &password,
                    bool passwordMustLogIn = false);
    void finishMount(const QUuid &id, quint64 token, const ShareSpec &started, const MountOutcome &outcome);
    void abandonMount(const QUuid &id);
    void undoKeyringLogin(const QUuid &id, quint64 token, const ShareSpec &started,
                          const std::optional<QString> &mountPoint);
    // Which line each volume belongs to when several lines name one share: the line that
    // holds a volume keeps it; a free one goes to a line that is connecting, then to one
    // the user left connected, then by the lines' order.
    QHash<QUuid, MountedVolume> assignVolumes(const QList<MountedVolume> &volumes) const;
    // The line other than `except` that the mount table gives the volume at `mountPoint`.
    std::optional<ShareSpec> lineHolding(const QString &mountPoint, const QUuid &except,
                                         const QList<MountedVolume> &volumes) const;
    // The other line that holds this line's share, or is connecting it: a mount of this
    // line would only give that line's volume back.
    std::optional<ShareSpec> holderOf(const ShareSpec &spec) const;
    // Another line holds this line's share: this one rests, "Not mounted" with why.
    void holdOut(const QUuid &id, const ShareSpec &holder);
    // A line held out by another forgets why once that line lets the share go.
    void releaseHeldOut();
    void failMount(const QUuid &id, const QString &name, const QString &message, bool retryable);

    // Logins per keyring item. One item serves every line with the same server, account
    // and protocol, so a password the server refuses for one line it refuses for all.
    enum class LoginAnswer { none, accepted, refused };
    // The item's key for a line that logs in with the keyring's password; none otherwise.
    static std::optional<QString> accountOf(const ShareSpec &spec);
    // Whether a mount the line engine started may present the keyring's password now;
    // otherwise the line waits for its account's turn, or fails without presenting it.
    bool mayLogIn(const ShareSpec &spec);
    // The line's attempt ended; the lines waiting for its account take their turn.
    void endLoginTurn(const QUuid &id, LoginAnswer answer);
    // The account's turn goes to the lines waiting for it, in order.
    void passLoginTurn(const QString &account);
    // A login the server leaves unanswered for a short while gives up the account's turn.
    void watchLoginTurn(const ShareSpec &spec, quint64 token);
    void loginAccepted(const ShareSpec &spec);
    void loginRefused(const ShareSpec &spec, bool noticed);
    // The account's lines that failed on its refused password try again by themselves.
    void retryRefusedLines(const QString &account);
    bool waitsForLogin(const QUuid &id) const;
    // A dead mount goes, unless a program holds a file open on it: the line says why, and
    // goes on as after a failed mount once the mount is gone.
    void letGo(const QUuid &id, const QString &mountPoint, const QString &why, bool retryable);
    void refreshMounts(const QList<MountedVolume> &volumes);
    void undoAbandonedMount(const QUuid &id, const std::optional<QString> &mountPoint);
    bool awaitsAbandonedMount(const QUuid &id) const;
    bool holdsVolumeBack(const QUuid &id) const;
    void finishUnmount(const QUuid &id, const ShareSpec &started, const QString &mountPoint,
                       const std::optional<QString> &error);
    void markConnected(const ShareSpec &spec, bool connected);
    void finishProbe(const std::shared_ptr<ProbePass> &pass, std::function<void()> done);
    void checkHealth(std::function<void()> done);
    void healthAnswered(const QUuid &id, const QString &path, const std::optional<VolumeHealth> &health);
    // `afterAnswer`: the check was asked right after an answer (checkNow), not by a pass.
    void lateAnswered(const QUuid &id, const QString &path, const VolumeHealth &health, qint64 askedAtMs,
                      bool afterAnswer);
    void checkNow(const QUuid &id);
    // A probe pass now, or right after the one that runs.
    void probeServerSoon(const QString &serverKey);
    void shareFailed(const QUuid &id, const QString &mountPoint, int code);
    void mountHung(const QUuid &id);
    bool isShownDead(const QUuid &id) const;
    bool isOutWhileServerAnswers(const QUuid &id) const;
    void letHungMountGo(const QUuid &id);
    void holdNotices();
    void releaseNotices();
    // Recoveries of one server's lines are told together once none of its lines is out.
    bool recoveriesWait(const QString &serverKey) const;
    bool hasLinesOut(const QString &serverKey) const;
    void settleRecoveries();
    void broadcast(const LinkMachine::Event &event);
    // Open while a pass of the engine runs; the notices it gathered are posted when the
    // outermost one closes.
    class NoticePass;
    void woke();
    void networkChanged(const QString &signature, bool satisfied);
    void loopPass();

    StoreEnvironment m_environment;
    StoreSettings m_settings;

    QList<ShareSpec> m_shares;
    QList<Profile> m_profiles;
    std::optional<QUuid> m_activeProfileID;
    QList<ActivityEvent> m_events;
    QHash<QUuid, ShareRuntime> m_runtime;
    QHash<QString, ReachabilityTracker> m_servers;
    QList<MountedVolume> m_otherVolumes;
    ManagerPage m_page = ManagerPage::shares;
    std::optional<ShareEditorRequest> m_editor;
    std::optional<Toast> m_toast;
    bool m_showWelcome = false;
    std::optional<QString> m_startNote;

    std::shared_ptr<ClockTimer> m_toastTimer;
    bool m_demoMode = false;
    bool m_loading = false;
    bool m_started = false;
    bool m_probing = false;
    bool m_probeAgain = false;
    // Servers down whose mounts' answers asked for a pass since they went down.
    QSet<QString> m_serversProbedSoon;
    std::optional<QString> m_lastPathSignature;
    QSet<QUuid> m_interactiveMounts;
    // Lines Connect All is connecting: with one keyring item, they take turns to log in.
    QSet<QUuid> m_mountsTogether;
    // Lines that rest because another line holds their share, and that line.
    QHash<QUuid, QUuid> m_heldOutBy;
    QHash<QUuid, MountAttempt> m_attempts;
    // Keyring saves still running, by line, and the password reads that wait for them.
    QHash<QUuid, int> m_passwordSaves;
    QHash<QUuid, QList<std::function<void()>>> m_readsAfterSave;
    quint64 m_lastAttemptToken = 0;
    // Platform mounts given up by an eject, by token, still to answer; a mount that
    // completes anyway is undone.
    QHash<quint64, QUuid> m_abandonedMounts;
    // Mounts made with the keyring's password in place of a typed one, going again, by line.
    QHash<QUuid, int> m_undoneMounts;
    // Accounts (keyring items) whose password a server refused: no line presents it by
    // itself until a new one is saved or the user connects a line of the account.
    QSet<QString> m_refusedAccounts;
    // Accounts whose password logged in since their server last went away. Until one has,
    // the line engine logs in with it one line at a time.
    QSet<QString> m_trustedAccounts;
    // Accounts whose server went away since their password last logged in: their mounts
    // that are out log in again when asked, so they are asked one at a time first.
    QSet<QString> m_doubtedAccounts;
    // The line whose login an untrusted account waits on, and the lines waiting.
    QHash<QString, QUuid> m_loginTurns;
    QHash<QString, QList<QUuid>> m_loginQueue;
    // Accounts whose turn passed on while a login was still unanswered, and that line: one
    // such login at a time, so that a changed password is refused at most twice.
    QHash<QString, QUuid> m_overdueLogins;
    // Lines whose mounts do not answer while their servers do: consecutive probe passes
    // without an answer, since when, and whether the file layer gave up on a request.
    struct Hang
    {
        int passes = 0;
        qint64 since = 0;
        bool gaveUp = false;
    };
    QHash<QUuid, Hang> m_hangs;
    // Lines out whose mounts answer, late even right after an answer; and until when a slow
    // mount rests from checks, on the steady clock.
    QSet<QUuid> m_slowMounts;
    QHash<QUuid, qint64> m_restUntilMs;
    // Mounts the engine is ejecting, by line, and whether the line retries once it is gone.
    QHash<QUuid, bool> m_lettingGo;
    // Lines whose mounts hang, by server, while that server's service is asked whether it answers.
    QHash<QString, QList<QUuid>> m_serviceAsks;
    LineNotices m_notices;
    int m_noticePasses = 0;
    // Servers some of whose lines came back since the last probe pass ended, and servers
    // whose lines that are back no longer wait for the rest.
    QSet<QString> m_recoveriesGrew;
    QSet<QString> m_recoveriesDue;
    QDateTime m_lastProbe;
    std::optional<qint64> m_lastProbeSteadyMs;
    QDateTime m_scheduleOrigin;
    qint64 m_steadyOriginMs = 0;
    // An unreadable file found at load is moved aside, under this name, before it is
    // first overwritten.
    std::optional<QString> m_sharesAside;
    std::optional<QString> m_eventsAside;
};
