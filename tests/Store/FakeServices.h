#pragma once

// Fakes of every service the store drives, and a fixture that builds a store on them in
// a temporary folder. Asynchronous answers wait until the test gives them, so each test
// decides exactly when a mount, eject, probe or stale check completes.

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

    QDateTime now() const override { return current; }
    qint64 steadyMs() const override { return steady; }

    std::shared_ptr<ClockTimer> after(double seconds, QObject *context, std::function<void()> fire) override
    {
        auto timer = std::make_shared<Timer>();
        timer->due = steady + qRound64(seconds * 1000);
        timer->order = m_nextOrder++;
        timer->context = context;
        timer->fire = std::move(fire);
        m_timers.push_back(timer);
        return timer;
    }

    // Moves both clocks forward, firing every timer that comes due on the way, in order.
    void advance(double seconds)
    {
        const qint64 target = steady + qRound64(seconds * 1000);
        while (true) {
            std::shared_ptr<Timer> next;
            for (const auto &timer : m_timers) {
                if (!timer->cancelled && timer->due <= target
                    && (!next || timer->due < next->due || (timer->due == next->due && timer->order < next->order)))
                    next = timer;
            }
            if (!next)
                break;
            m_timers.erase(std::find(m_timers.begin(), m_timers.end(), next));
            moveTo(std::max(steady, next->due));
            if (next->context)
                next->fire();
        }
        moveTo(target);
        std::erase_if(m_timers, [](const auto &timer) { return timer->cancelled; });
    }

    // The wall clock alone jumps; nothing fires.
    void stepWallClock(double seconds) { current = current.addMSecs(qRound64(seconds * 1000)); }

    int pending() const
    {
        return int(std::count_if(m_timers.begin(), m_timers.end(), [](const auto &timer) { return !timer->cancelled; }));
    }

private:
    struct Timer : ClockTimer
    {
        qint64 due = 0;
        qint64 order = 0;
        QPointer<QObject> context;
        std::function<void()> fire;
        bool cancelled = false;
        void cancel() override { cancelled = true; }
    };

    void moveTo(qint64 steadyTarget)
    {
        current = current.addMSecs(steadyTarget - steady);
        steady = steadyTarget;
    }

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

    Cancel mount(const ShareSpec &spec, const std::optional<QString> &password, QObject *context, MountDone done) override
    {
        mounts.append({spec, password, context, std::move(done)});
        return [this, cancelled = mounts.last().cancelled] {
            *cancelled = true;
            ++cancels;
        };
    }

    // Answers the oldest mount still waiting.
    void completeMount(const MountOutcome &outcome)
    {
        const MountCall call = mounts.takeFirst();
        if (call.context)
            call.done(outcome);
    }

    // Answers the oldest mount as the desktop's file layer does for a server whose password
    // is `server`: it logs in with the keyring's password for the server and account
    // without asking, and asks for the password given only when the keyring has none or
    // the server refuses it.
    void answerAsServer(const QString &server, const std::optional<QString> &keyring, const QString &mountPoint)
    {
        if (keyring == server)
            completeMount(MountOutcome::mounted(mountPoint, MountOutcome::Login::platform));
        else if (mounts.first().password == server)
            completeMount(MountOutcome::mounted(mountPoint, MountOutcome::Login::password));
        else
            completeMount(MountOutcome::failed(80));
    }

    void unmountPlain(const QString &mountPoint, QObject *, UnmountDone done) override
    {
        plainCalls.append(mountPoint);
        pendingUnmounts.append([this, done] { done(plainError); });
    }

    void unmountForced(const QString &mountPoint, QObject *, ForcedDone done) override
    {
        forcedCalls.append(mountPoint);
        done(forcedSucceeds);
    }
    bool unmountWaiting() const { return !pendingUnmounts.isEmpty(); }

    QList<std::function<void()>> pendingUnmounts;
    void completeUnmount() { pendingUnmounts.takeFirst()(); }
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

    static QString key(const ShareSpec &spec) { return spec.host + u'|' + spec.user + u'|' + spec.proto.rawValue(); }

    void lookup(const ShareSpec &spec, bool unlock, QObject *, LookupDone done) override
    {
        ++reads;
        mayUnlock.append(unlock);
        const auto answer = [this, spec, unlock, done] {
            const auto found = items.constFind(key(spec));
            if (found == items.constEnd())
                done(PasswordLookup::of(PasswordLookup::Kind::none));
            else if (locked && !(unlock && unlockedAtPrompt))
                done(PasswordLookup::of(PasswordLookup::Kind::locked));
            else
                done(PasswordLookup::found(*found));
        };
        if (hold)
            heldLookups.append(answer);
        else
            answer();
    }
    void answerLookup() { heldLookups.takeFirst()(); }
    void save(const QString &password, const ShareSpec &spec, QObject *, FlagDone done) override
    {
        saves.append({password, spec});
        const auto answer = [this, password, spec, done] {
            items.insert(key(spec), password);
            if (done)
                done(true);
        };
        if (holdSaves)
            heldSaves.append(answer);
        else
            answer();
    }
    void answerSave() { heldSaves.takeFirst()(); }
    void hasPassword(const ShareSpec &spec, QObject *, FlagDone done) override { done(items.contains(key(spec))); }
};

class FakeNotifier : public Notifier
{
public:
    QList<QPair<QString, QString>> posted;
    int authorizationRequests = 0;
    // Whether a notification server answers the request.
    bool serverAnswers = true;
    void requestAuthorization(QObject *, Answered answered) override
    {
        ++authorizationRequests;
        if (answered)
            answered(serverAnswers);
    }
    void post(const QString &title, const QString &body) override { posted.append({title, body}); }
};

class FakeLoginItem : public LoginItem
{
public:
    bool enabled = false;
    std::optional<QString> set(bool on) override
    {
        enabled = on;
        return std::nullopt;
    }
    bool isEnabled() const override { return enabled; }
};

class FakeMountTable : public MountTableSource
{
public:
    QList<MountedVolume> volumes;
    int reads = 0;
    std::function<void()> changed;

    QList<MountedVolume> networkVolumes() override
    {
        ++reads;
        return volumes;
    }
    void watch(QObject *, std::function<void()> onChange) override { changed = std::move(onChange); }
    // The table now holds `now`, and its watcher hears of it.
    void publish(QList<MountedVolume> now)
    {
        volumes = std::move(now);
        changed();
    }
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

    void tcp(const QString &host, int port, double timeout, QObject *, Done done) override
    {
        ++started;
        calls.append({host, port, timeout, std::move(done)});
        if (answers)
            answerAll(*answers);
    }

    // Hosts whose file service answers a request; the others' hang.
    QSet<QString> serving;
    QStringList serviceAsks;
    void service(const QString &host, int, ShareProtocol, double, QObject *, Done done) override
    {
        serviceAsks.append(host);
        done(serving.contains(host) ? std::optional<double>(2.0) : std::nullopt);
    }

    // Answers every waiting probe: the latency for its host, none when the host is absent.
    void answerAll(const QHash<QString, double> &latencyByHost)
    {
        answerEach([&latencyByHost](const Call &call) {
            const auto found = latencyByHost.constFind(call.host);
            return found == latencyByHost.constEnd() ? std::nullopt : std::optional<double>(*found);
        });
    }
    // Answers every waiting probe with what `latency` gives for it.
    void answerEach(const std::function<std::optional<double>(const Call &)> &latency)
    {
        const QList<Call> waiting = std::exchange(calls, {});
        for (const Call &call : waiting)
            call.done(latency(call));
    }
};

class FakeStaleCheck : public StaleCheck
{
public:
    struct Call
    {
        QString path;
        double timeout = 0;
        Done done;
    };
    QList<Call> calls;

    void check(const QString &path, double timeout, QObject *, Done done) override
    {
        calls.append({path, timeout, std::move(done)});
    }
    void answer(const std::optional<VolumeHealth> &health) { calls.takeFirst().done(health); }
    // Answers the waiting check of `path`, leaving the others waiting; false when none waits.
    bool answer(const QString &path, const std::optional<VolumeHealth> &health)
    {
        const auto found = std::find_if(calls.begin(), calls.end(), [&](const Call &call) { return call.path == path; });
        if (found == calls.end())
            return false;
        const Done done = found->done;
        calls.erase(found);
        done(health);
        return true;
    }
    QStringList waiting() const
    {
        QStringList paths;
        for (const Call &call : calls)
            paths.append(call.path);
        return paths;
    }
};

class FakePasswordPrompt : public PasswordPrompt
{
public:
    std::optional<QString> answer;
    int asked = 0;
    // When set, the dialog stays open until close() gives an answer.
    bool hold = false;
    QList<Done> open;
    void ask(const ShareSpec &, QObject *, Done done) override
    {
        ++asked;
        if (hold)
            open.append(std::move(done));
        else
            done(answer);
    }
    void close(const std::optional<QString> &typed) { open.takeFirst()(typed); }
};

class FakeSystemEvents : public SystemEvents
{
public:
    Handlers handlers;
    int starts = 0;
    void start(QObject *, Handlers given) override
    {
        ++starts;
        handlers = std::move(given);
    }
};

class FakeDesktop : public Desktop
{
public:
    QStringList copied;
    QStringList opened;
    void copyText(const QString &text) override { copied.append(text); }
    void openFolder(const QString &path) override { opened.append(path); }
};

// A store on fakes, its files in a temporary folder.
struct StoreFixture
{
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

    QString dataFolder() const { return dir.filePath(QStringLiteral("data/Quillmere")); }
    QString settingsFile() const { return dir.filePath(QStringLiteral("config/Quillmere/Quillmere.conf")); }
    QString dataFile(const QString &name) const { return dataFolder() + u'/' + name; }

    StoreEnvironment environment() const
    {
        StoreEnvironment environment;
        environment.services = {clock, mounter, keychain, notifier, std::make_shared<FakeLoginItem>(), mountTable,
                                probe, staleCheck, prompt, events, desktop};
        environment.dataFolder = dataFolder();
        environment.settingsFile = settingsFile();
        return environment;
    }

    std::unique_ptr<ShareStore> make() const { return std::make_unique<ShareStore>(environment()); }

    // A started store; the loop's first pass has not run yet.
    std::unique_ptr<ShareStore> started() const
    {
        auto store = make();
        store->start();
        return store;
    }
};

inline ShareSpec makeShare(const QString &name, const QString &host = QStringLiteral("nas.local"),
                           const QString &path = QStringLiteral("team"), bool keepConnected = true,
                           ShareProtocol proto = ShareProtocol::smb, const QString &user = QStringLiteral("ann"))
{
    return ShareSpec::make(QUuid::createUuid(), name, proto, host, std::nullopt, path, user, false, keepConnected);
}

// A second line on the share of `line`, under another name.
inline ShareSpec anotherLineOn(const ShareSpec &line, const QString &name)
{
    ShareSpec other = line;
    other.id = QUuid::createUuid();
    other.name = name;
    return other;
}

// A volume that MountMatcher assigns to the share.
inline MountedVolume volumeFor(const ShareSpec &spec, const QString &mountPoint)
{
    return MountedVolume::make(mountPoint, QStringLiteral("smbfs"),
                               QStringLiteral("//") + spec.user + u'@' + spec.host + u'/' + spec.path);
}

inline QStringList messages(const ShareStore &store)
{
    QStringList list;
    for (const ActivityEvent &event : store.events())
        list.append(event.message);
    return list;
}
