#pragma once

// Fakes of every service the store drives, and a fixture that builds a store on them in
// a temporary folder. Asynchronous answers wait until the test gives them, so each test
// decides exactly when a mount, eject, probe or stale check completes.
//
// Their bodies are compiled once, in FakeServices.cpp (the library QuillmereStoreFakes),
// rather than in every test that includes this header: they and their vtables were a
// good part of each such test's object code, twice over in `make test`.

#include "ShareStore.h"
#include "StoreEnvironment.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>

// Time that moves only when the test says so. The wall clock can also be stepped alone,
// as a manual change or an NTP correction would; timers run on the steady clock.
class FakeClock : public Clock
{
public:
    QDateTime current = QDateTime(QDate(2026, 3, 2), QTime(9, 5, 0), Qt::UTC);
    qint64 steady = 1000000;

    QDateTime now() const override;
    qint64 steadyMs() const override;

    std::shared_ptr<ClockTimer> after(double seconds, QObject *context, std::function<void()> fire) override;

    // Moves both clocks forward, firing every timer that comes due on the way, in order.
    void advance(double seconds);

    // The wall clock alone jumps; nothing fires.
    void stepWallClock(double seconds);

    int pending() const;

private:
    struct Timer : ClockTimer
    {
        qint64 due = 0;
        qint64 order = 0;
        QPointer<QObject> context;
        std::function<void()> fire;
        bool cancelled = false;
        void cancel() override;
    };

    void moveTo(qint64 steadyTarget);

    std::vector<std::shared_ptr<Timer>> m_timers;
    qint64 m_nextOrder = 0;
};

class FakeMounter : public Mounter
{
public:
    struct MountCall
    {
        ShareSpec spec;
        std::optional<QString> password;
        QPointer<QObject> context;
        MountDone done;
        std::shared_ptr<bool> cancelled = std::make_shared<bool>(false);
    };
    QList<MountCall> mounts;
    int cancels = 0;
    QStringList plainCalls;
    QStringList forcedCalls;
    std::optional<QString> plainError;
    bool forcedSucceeds = true;
    // Whether a program holds a file open on every volume; answered at once.
    bool inUse = false;
    QStringList inUseChecks;

    Cancel mount(const ShareSpec &spec, const std::optional<QString> &password, QObject *context, MountDone done) override;

    // Answers the oldest mount still waiting.
    void completeMount(const MountOutcome &outcome);

    // Answers the oldest mount as the desktop's file layer does for a server whose password
    // is `server`: it logs in with the keyring's password for the server and account
    // without asking, and asks for the password given only when the keyring has none or
    // the server refuses it.
    void answerAsServer(const QString &server, const std::optional<QString> &keyring, const QString &mountPoint);

    void unmountPlain(const QString &mountPoint, QObject *, UnmountDone done) override;
    void unmountForced(const QString &mountPoint, QObject *, ForcedDone done) override;
    void checkInUse(const QString &mountPoint, QObject *, InUseDone done) override;
    bool unmountWaiting() const { return !pendingUnmounts.isEmpty(); }

    QList<std::function<void()>> pendingUnmounts;
    void completeUnmount();
};

class FakeKeychain : public Keychain
{
public:
    QHash<QString, QString> items; // host + account + protocol
    QList<QPair<QString, ShareSpec>> saves;
    int reads = 0;
    // A locked keyring answers "locked" for a saved item, unless the lookup may unlock it
    // and the user does.
    bool locked = false;
    bool unlockedAtPrompt = false;
    QList<bool> mayUnlock; // of every lookup
    // When set, lookups wait until answerLookup().
    bool hold = false;
    QList<std::function<void()>> heldLookups;
    // When set, saves wait until answerSave() (a keyring that asks to be unlocked first).
    bool holdSaves = false;
    QList<std::function<void()>> heldSaves;

    static QString key(const ShareSpec &spec);

    void lookup(const ShareSpec &spec, bool unlock, QObject *, LookupDone done) override;
    void answerLookup();
    void save(const QString &password, const ShareSpec &spec, QObject *, FlagDone done) override;
    void answerSave();
    void hasPassword(const ShareSpec &spec, QObject *, FlagDone done) override;
};

class FakeNotifier : public Notifier
{
public:
    QList<QPair<QString, QString>> posted;
    int authorizationRequests = 0;
    // Whether a notification server answers the request.
    bool serverAnswers = true;
    void requestAuthorization(QObject *, Answered answered) override;
    void post(const QString &title, const QString &body) override;
};

class FakeLoginItem : public LoginItem
{
public:
    bool enabled = false;
    std::optional<QString> set(bool on) override;
    bool isEnabled() const override;
};

class FakeMountTable : public MountTableSource
{
public:
    QList<MountedVolume> volumes;
    int reads = 0;
    std::function<void()> changed;

    QList<MountedVolume> networkVolumes() override;
    void watch(QObject *, std::function<void()> onChange) override;
    // The table now holds `now`, and its watcher hears of it.
    void publish(QList<MountedVolume> now);
};

class FakeProbe : public ServerProbe
{
public:
    struct Call
    {
        QString host;
        int port = 0;
        double timeout = 0;
        Done done;
    };
    QList<Call> calls; // waiting for an answer
    int started = 0;
    // When set, every probe answers at once from here instead of waiting.
    std::optional<QHash<QString, double>> answers;

    void tcp(const QString &host, int port, double timeout, QObject *, Done done) override;

    // Hosts whose file service answers a request; the others' hang.
    QSet<QString> serving;
    QStringList serviceAsks;
    void service(const QString &host, int, ShareProtocol, double, QObject *, Done done) override;

    // Answers every waiting probe: the latency for its host, none when the host is absent.
    void answerAll(const QHash<QString, double> &latencyByHost);
    // Answers every waiting probe with what `latency` gives for it.
    void answerEach(const std::function<std::optional<double>(const Call &)> &latency);
};

class FakeStaleCheck : public StaleCheck
{
public:
    struct Call
    {
        QString path;
        double timeout = 0;
        Done done;
        Done late;
    };
    QList<Call> calls;
    // Checks answered stale because their time ran out, whose volumes may still answer.
    QList<Call> overdue;

    void check(const QString &path, double timeout, QObject *, Done done, Done late) override;
    void answer(const std::optional<VolumeHealth> &health);
    // Answers the waiting check of `path`, leaving the others waiting; false when none waits.
    bool answer(const QString &path, const std::optional<VolumeHealth> &health);
    // The waiting check of `path` runs out of time: it answers stale, and its volume may
    // still answer later (answerLate).
    bool timeOut(const QString &path);
    // The volume of an overdue check of `path` answers after all; false when none is overdue.
    bool answerLate(const QString &path, const VolumeHealth &health);
    QStringList waiting() const;
};

class FakePasswordPrompt : public PasswordPrompt
{
public:
    std::optional<QString> answer;
    int asked = 0;
    // When set, the dialog stays open until close() gives an answer.
    bool hold = false;
    QList<Done> open;
    void ask(const ShareSpec &, QObject *, Done done) override;
    void close(const std::optional<QString> &typed);
};

class FakeSystemEvents : public SystemEvents
{
public:
    Handlers handlers;
    int starts = 0;
    void start(QObject *, Handlers given) override;
};

class FakeDesktop : public Desktop
{
public:
    QStringList copied;
    QStringList opened;
    void copyText(const QString &text) override;
    void openFolder(const QString &path) override;
};

// A store on fakes, its files in a temporary folder.
struct StoreFixture
{
    // Makes every fake: defined with them, so that a test does not build them all again.
    StoreFixture();

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeMounter> mounter = std::make_shared<FakeMounter>();
    std::shared_ptr<FakeKeychain> keychain = std::make_shared<FakeKeychain>();
    std::shared_ptr<FakeNotifier> notifier = std::make_shared<FakeNotifier>();
    std::shared_ptr<FakeMountTable> mountTable = std::make_shared<FakeMountTable>();
    std::shared_ptr<FakeProbe> probe = std::make_shared<FakeProbe>();
    std::shared_ptr<FakeStaleCheck> staleCheck = std::make_shared<FakeStaleCheck>();
    std::shared_ptr<FakePasswordPrompt> prompt = std::make_shared<FakePasswordPrompt>();
    std::shared_ptr<FakeSystemEvents> events = std::make_shared<FakeSystemEvents>();
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
    QTemporaryDir dir;

    QString dataFolder() const;
    QString settingsFile() const;
    QString dataFile(const QString &name) const;

    StoreEnvironment environment() const;

    std::unique_ptr<ShareStore> make() const;

    // A started store; the loop's first pass has not run yet.
    std::unique_ptr<ShareStore> started() const;
};

ShareSpec makeShare(const QString &name, const QString &host = QStringLiteral("nas.local"),
                    const QString &path = QStringLiteral("team"), bool keepConnected = true,
                    ShareProtocol proto = ShareProtocol::smb, const QString &user = QStringLiteral("ann"));

// A second line on the share of `line`, under another name.
ShareSpec anotherLineOn(const ShareSpec &line, const QString &name);

// A volume that MountMatcher assigns to the share.
MountedVolume volumeFor(const ShareSpec &spec, const QString &mountPoint);

QStringList messages(const ShareStore &store);
