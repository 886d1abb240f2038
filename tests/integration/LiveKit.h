#pragma once

// What the live-engine tests and the measurement share: a store built from the desktop's
// real services in a private folder, stand-ins for the notification server and logind on
// private buses, the test servers' controls, the keyring as the file manager sees it,
// and the event loop's stall meter (StallMeter.h).
//
// Everything runs inside tests/integration/live-run, which provides the private session
// (keyring, GVfs) and the servers on 127.0.0.1, and hands their details over in
// QUILLMERE_TEST_* variables.

#include "KeyringItems.h"
#include "PrivateBus.h"
#include "ShareStore.h"
#include "StallMeter.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace Live {

// Bounds on a live test's waits, many times what an idle machine takes: a mount through
// GVfs, what follows at once, and a server counted down (the store probes every 5 s, counts
// a server down after the second failed probe, and its two-second loop adds up to 2 s).
inline constexpr int mountMs = 90000;
inline constexpr int shortMs = 60000;
inline constexpr int downMs = 60000;

// What a line says when the server refuses its user name or password.
inline const QString refusedLogin = QStringLiteral("The server didn’t accept the user name or password.");

QString env(const char *name);
// The test servers' account.
QString user();
QString password();
QString gvfsFolder();
// Inside live-run: the private session, and the test servers too.
bool haveSession();
bool haveServers();

// The line for a test server's address ("smb://127.0.0.1:4455/media", "dav://…",
// "nfs://…"), on the test account unless another is given.
ShareSpec line(const QString &address, const QString &name, bool keepConnected, const QString &account = user());

// `address` with its port changed to one on 127.0.0.1 where nothing listens.
QString atClosedPort(const QString &address);

// A HOME in `home` for the program, holding `lines`, with the welcome guide already seen.
bool writeHome(const QString &home, const QList<ShareSpec> &lines);

// Runs scripts/test-servers COMMAND DIR SERVER [ARGUMENT...] (kill, freeze, thaw, restart,
// withdraw, offer, reload) without blocking the event loop. False when it failed or took
// longer than a minute.
bool serverCommand(const QString &command, const QString &server, const QStringList &arguments = {});
// Connections to host:port left waiting, as the clients of a server that takes none would
// be: once the server's queue is full, it takes no new connection. Their descriptors.
QList<int> crowd(const QString &host, int port, int count);
void disperse(const QList<int> &sockets);
// Gives the test account a new password on the SMB server, as its owner would change it.
bool setSmbPassword(const QString &password);

// Runs a program with `input` on its stdin, keeping the event loop running; its exit
// status, or none when it did not finish within `timeoutMs`.
std::optional<int> run(const QString &program, const QStringList &arguments, const QByteArray &input = {},
                       int timeoutMs = 120000);

// Ejects every GVfs network mount of the session, whoever made it.
void unmountEverything();
// The GVfs network mounts of the session, by their root URIs.
QStringList gvfsMounts();


// Writes a file through a mounted folder, trying again while GVfs's FUSE folder answers
// EIO (it does for a moment after a remount). Answers the last attempt's error, or an
// empty string once the file is written and closed. Each attempt writes the file anew,
// so this never belongs inside QTRY_*, which evaluates its expression once more.
QString writeFile(const QString &path, const QByteArray &content, int timeoutMs);
QByteArray readFile(const QString &path);

} // namespace Live

// Readable failures of QCOMPARE on statuses.
char *toString(const ShareStatus &status);
char *toString(ShareStatus::Kind kind);

// A notification server on the session bus, counting what it is asked to show.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notification
    {
        QString summary;
        QString body;
    };

    QList<Notification> received;

    int count(const QString &summary) const;

public Q_SLOTS:
    QStringList GetCapabilities();
    uint Notify(const QString &app, uint replacesId, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout);
    void CloseNotification(uint id);
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);
};

// The desktop around the store: the notification server on the session bus, and a
// private system bus on which the test plays logind. Start it before anything in the
// process opens the system bus.
class LiveDesktop
{
public:
    LiveDesktop() = default;
    LiveDesktop(const LiveDesktop &) = delete;
    LiveDesktop &operator=(const LiveDesktop &) = delete;

    // False, with the reason in error(), when a bus or a service could not be set up.
    bool start();
    QString error() const { return m_error; }

    FakeNotifications &notifications() { return m_notifications; }
    // logind's PrepareForSleep(true) and then PrepareForSleep(false): a sleep and a wake.
    bool sleepAndWake();

private:
    PrivateBus m_systemBus;
    std::optional<QDBusConnection> m_logind;
    FakeNotifications m_notifications;
    QString m_error;
};

// A ShareStore on the desktop's real services, with its files and settings in a folder of
// its own: probes every 5 s and counts a server down after 2 failed probes.
class LiveStore
{
public:
    LiveStore();
    ~LiveStore();
    LiveStore(const LiveStore &) = delete;
    LiveStore &operator=(const LiveStore &) = delete;

    ShareStore &store() { return *m_store; }
    // Quits the store and makes a new one on the same files and settings, not yet started,
    // as a quit and a new launch of the program would.
    void relaunch();
    ShareStore *operator->() { return m_store.get(); }

    // Entries of the signal log, oldest first.
    QList<ActivityEvent> entries(ActivityEvent::Kind kind, const std::optional<QString> &shareName) const;
    int count(ActivityEvent::Kind kind, const std::optional<QString> &shareName, const QString &message) const;
    std::optional<ActivityEvent> first(ActivityEvent::Kind kind, const std::optional<QString> &shareName,
                                       const QString &messagePrefix) const;

    // Saves the line with its password and waits until the keyring holds that password for
    // the line's server and user.
    bool saveWithPassword(const ShareSpec &spec, const QString &password);

    ShareStatus::Kind status(const ShareSpec &spec) const { return m_store->status(spec).kind; }
    std::optional<MountedVolume> volume(const ShareSpec &spec) const;
    bool connectedSharesHas(const ShareSpec &spec) const;

    // How many probe passes have begun since the store was made.
    int probePasses() const { return m_probePasses; }
    // How many platform mounts have begun, and how many of them have answered.
    int mountsStarted() const;
    int mountsAnswered() const;
    // Called on the next turn of the event loop after each platform mount began: well
    // before any mount can have answered.
    void onMountStarted(std::function<void()> started);

private:
    class CountingMounter;
    void makeStore();

    QTemporaryDir m_folder;
    std::shared_ptr<CountingMounter> m_mounter;
    std::unique_ptr<ShareStore> m_store;
    QDateTime m_lastProbe;
    int m_probePasses = 0;
};

// Prints the notices the desktop received and the signal log, newest first: what a live
// test's output keeps of a run, for whoever reads a failure.
void showRecord(LiveDesktop &desktop, LiveStore &live);
