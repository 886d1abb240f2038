// The link-machine driver and everything that feeds it: mount attempts, ejects, the
// mount-table refresh, server probes, health checks, start-up and the main loop.

#include "ShareStore.h"

#include "JsonFields.h"
#include "MountMatcher.h"

#include <QDir>

namespace {

constexpr double BackoffBase = 5.0;
constexpr double ProbeTimeout = 3.0;
constexpr double HealthTimeout = 4.0;
constexpr double LoopPeriod = 2.0;
constexpr int TrackerHistory = 40;
constexpr int TrackerFailures = 2;
constexpr int HungPassesToLetGo = 3;
// How long a mount that hangs without a word is waited for: a mount behind a slow server
// answers its checks, late, well within it.
constexpr qint64 HungMsToLetGo = 60000;
constexpr qint64 LongestRestMs = 30000;

QString heldOutText(const ShareSpec &holder)
{
    return QStringLiteral("The line “%1” already holds this share.").arg(holder.name);
}

} // namespace

struct ShareStore::ProbePass
{
    struct Target
    {
        QString key;
        ShareSpec line; // the last line of this server
    };
    QList<Target> targets;
    QHash<QString, std::optional<double>> results;
    qsizetype remaining = 0;
};

class ShareStore::NoticePass
{
public:
    explicit NoticePass(ShareStore &store)
        : m_store(store)
    {
        m_store.holdNotices();
    }
    ~NoticePass() { m_store.releaseNotices(); }
    NoticePass(const NoticePass &) = delete;
    NoticePass &operator=(const NoticePass &) = delete;

private:
    ShareStore &m_store;
};

void ShareStore::holdNotices()
{
    ++m_noticePasses;
}

void ShareStore::releaseNotices()
{
    if (--m_noticePasses > 0)
        return;
    const QList<LineNotices::Notice> notices =
        m_notices.take([this](const QString &server) { return recoveriesWait(server); });
    const QStringList waiting = m_notices.waitingServers();
    for (auto it = m_recoveriesDue.begin(); it != m_recoveriesDue.end();)
        it = waiting.contains(*it) ? std::next(it) : m_recoveriesDue.erase(it);
    for (const LineNotices::Notice &notice : notices)
        services().notifier->post(notice.title, notice.body);
}

void ShareStore::apply(LinkMachine::Event event, QUuid id)
{
    const NoticePass pass(*this);
    ShareRuntime *runtime = runtimeOf(id);
    const std::optional<ShareSpec> spec = specWithID(id);
    if (!runtime || !spec)
        return;
    ShareRuntime next = *runtime;
    next.machine.backoff = Backoff{BackoffBase, retryCap()};
    next.machine.keepConnected = spec->keepConnected;
    const QList<LinkMachine::Action> actions = next.machine.handle(event, scheduleNow());
    if (next != *runtime)
        setRuntime(id, next);

    for (LinkMachine::Action action : actions) {
        switch (action) {
        case LinkMachine::Action::mount:
            performMount(*spec);
            break;
        case LinkMachine::Action::notifyDropped:
            log(ActivityEvent::Kind::dropped, spec->name, QStringLiteral("Lost connection to ") + spec->displayURL());
            saveEvents();
            if (notifyDrops())
                m_notices.dropped(spec->name, serverLabel(*spec),
                                  next.machine.keepConnected && !next.machine.userDetached);
            break;
        case LinkMachine::Action::notifyRecovered:
            log(ActivityEvent::Kind::recovered, spec->name, QStringLiteral("Back online"));
            saveEvents();
            if (notifyRecoveries()) {
                m_notices.recovered(spec->name, serverLabel(*spec), spec->serverKey());
                m_recoveriesGrew.insert(spec->serverKey());
            }
            break;
        }
    }
}

// After a hang, a server's mounts answer again one by one, some a pass or two after the
// others: the lines that are back wait for the rest, so that the outage ends in one
// notice. They wait only while each probe pass brings more of them back.
bool ShareStore::recoveriesWait(const QString &serverKey) const
{
    return !m_recoveriesDue.contains(serverKey) && hasLinesOut(serverKey);
}

bool ShareStore::hasLinesOut(const QString &serverKey) const
{
    for (const ShareSpec &spec : m_shares) {
        const auto runtime = m_runtime.constFind(spec.id);
        if (runtime == m_runtime.constEnd() || !runtime->machine.dropped || spec.serverKey() != serverKey)
            continue;
        // A line whose share failed it once the server answered is out for a reason of its
        // own, which the server's return does not end, and so is one whose dead mount is
        // going; only a retry of it under way may bring it back with the others (a password
        // put right brings all of them back).
        if ((runtime->machine.shareLost && runtime->machine.phase != LinkMachine::Phase::mounting)
            || m_lettingGo.contains(spec.id))
            continue;
        switch (runtime->machine.phase) {
        case LinkMachine::Phase::stale:
        case LinkMachine::Phase::serverDown:
        case LinkMachine::Phase::waiting:
        case LinkMachine::Phase::mounting:
            return true;
        case LinkMachine::Phase::idle:
        case LinkMachine::Phase::connected:
        case LinkMachine::Phase::failed:
            break;
        }
    }
    return false;
}

void ShareStore::settleRecoveries()
{
    const QStringList waiting = m_notices.waitingServers();
    for (const QString &server : waiting) {
        if (!m_recoveriesGrew.contains(server))
            m_recoveriesDue.insert(server);
    }
    m_recoveriesGrew.clear();
}

void ShareStore::performMount(const ShareSpec &spec)
{
    if (m_demoMode)
        return;
    const QUuid id = spec.id;
    const bool interactive = m_interactiveMounts.remove(id);
    // A retry, a recovery or a start leaves alone a share another line holds; only the
    // user's own connect asks the platform.
    if (!interactive) {
        if (const std::optional<ShareSpec> holder = holderOf(spec)) {
            holdOut(id, *holder);
            return;
        }
    }
    // The user's connect of one line goes at once; Connect All connects every line, and
    // they take turns as the engine's do. A line the user connected is still the user's
    // when its turn comes.
    const bool together = m_mountsTogether.remove(id);
    if ((!interactive || together) && !mayLogIn(spec)) {
        if (interactive && waitsForLogin(id))
            m_interactiveMounts.insert(id);
        return;
    }
    const quint64 token = beginAttempt(id, interactive);
    watchLoginTurn(spec, token);
    if (!spec.askEveryTime) {
        readPassword(id, token, interactive);
        return;
    }
    if (interactive) {
        services().passwordPrompt->ask(spec, this, [this, id, token](const std::optional<QString> &password) {
            if (!isCurrentAttempt(id, token))
                return;
            if (!password) {
                m_attempts.remove(id);
                setLastError(id, QStringLiteral("Cancelled."));
                apply(LinkMachine::Event::mountFailed(false), id);
                return;
            }
            tryTypedPassword(id, token, *password);
        });
        return;
    }
    m_attempts.remove(id);
    setLastError(id, QStringLiteral("Waiting for you to enter the password."));
    apply(LinkMachine::Event::mountFailed(false), id);
    if (notifyDrops()) {
        const NoticePass pass(*this);
        m_notices.needsPassword(spec.name);
    }
}

quint64 ShareStore::beginAttempt(const QUuid &id, bool interactive)
{
    const quint64 token = ++m_lastAttemptToken;
    m_attempts.insert(id, MountAttempt{token, {}, false, interactive});
    return token;
}

bool ShareStore::isCurrentAttempt(const QUuid &id, quint64 token) const
{
    const auto found = m_attempts.constFind(id);
    return found != m_attempts.constEnd() && found->token == token;
}

// A password still being saved for the line ("Save & Connect" with a keyring that asks to
// be unlocked first) is read once the save has finished: before, the keyring would answer
// with no password or the old one.
void ShareStore::readPassword(const QUuid &id, quint64 token, bool mayUnlock)
{
    if (m_passwordSaves.contains(id)) {
        m_readsAfterSave[id].append([this, id, token, mayUnlock] {
            if (isCurrentAttempt(id, token))
                readPassword(id, token, mayUnlock);
        });
        return;
    }
    const std::optional<ShareSpec> spec = specWithID(id);
    if (!spec) {
        m_attempts.remove(id);
        endLoginTurn(id, LoginAnswer::none);
        return;
    }
    services().keychain->lookup(*spec, mayUnlock, this, [this, id, token](const PasswordLookup &lookup) {
        if (isCurrentAttempt(id, token))
            passwordRead(id, token, lookup);
    });
}

// The system's file layer logs in with the keyring's password for the server and account
// whenever the keyring holds one, and asks for a password only when there is none or the
// server refuses it. So a typed password that differs from the keyring's reaches the
// server only when the keyring's is out of date, and the mount must show that it was the
// one asked for: a connection made with the keyring's password instead never stands, as
// the typed one may be wrong.
void ShareStore::tryTypedPassword(const QUuid &id, quint64 token, const QString &typed)
{
    const std::optional<ShareSpec> spec = specWithID(id);
    if (!spec) {
        m_attempts.remove(id);
        return;
    }
    services().keychain->lookup(*spec, true, this, [this, id, token, typed](const PasswordLookup &lookup) {
        if (!isCurrentAttempt(id, token))
            return;
        const std::optional<ShareSpec> spec = specWithID(id);
        const bool keyringAgrees = lookup.kind == PasswordLookup::Kind::found && lookup.password == typed;
        const bool namesUser = spec && spec->proto.supportsUser() && !spec->user.isEmpty();
        startMount(id, token, typed, namesUser && !keyringAgrees);
    });
}

QString ShareStore::otherKeyringPassword(const ShareSpec &spec)
{
    return QStringLiteral("The server accepts the password your keyring holds for %1 on %2, not the one you typed. "
                          "To replace the keyring’s, save the new password in any line for that server and account.")
        .arg(spec.user, spec.host);
}

void ShareStore::passwordSaved(const QUuid &id)
{
    // A new password for the account: its lines may present it by themselves, once it
    // has logged in.
    if (const std::optional<ShareSpec> spec = specWithID(id)) {
        if (const std::optional<QString> account = accountOf(*spec)) {
            m_trustedAccounts.remove(*account);
            m_refusedAccounts.remove(*account);
            retryRefusedLines(*account);
        }
    }
    const auto saves = m_passwordSaves.find(id);
    if (saves == m_passwordSaves.end() || --*saves > 0)
        return;
    m_passwordSaves.erase(saves);
    const QList<std::function<void()>> reads = m_readsAfterSave.take(id);
    for (const std::function<void()> &read : reads)
        read();
}

// Nothing saved: the mount goes ahead without a password. A keyring that could not be
// read fails the attempt in a way that is retried, so the line heals once it answers.
void ShareStore::passwordRead(const QUuid &id, quint64 token, const PasswordLookup &lookup)
{
    const QString problem = lookup.problem();
    if (problem.isEmpty()) {
        startMount(id, token,
                   lookup.kind == PasswordLookup::Kind::found ? std::optional<QString>(lookup.password) : std::nullopt);
        return;
    }
    m_attempts.remove(id);
    setLastError(id, problem);
    if (const std::optional<ShareSpec> spec = specWithID(id)) {
        log(ActivityEvent::Kind::failed, spec->name, problem);
        saveEvents();
    }
    apply(LinkMachine::Event::mountFailed(true), id);
    endLoginTurn(id, LoginAnswer::none);
}

// The password is in hand; the line may have been deleted or changed meanwhile.
void ShareStore::startMount(const QUuid &id, quint64 token, const std::optional<QString> &password,
                            bool passwordMustLogIn)
{
    const std::optional<ShareSpec> spec = specWithID(id);
    const ShareRuntime *runtime = runtimeOf(id);
    if (!spec || !runtime || runtime->machine.phase != LinkMachine::Phase::mounting) {
        m_attempts.remove(id);
        endLoginTurn(id, LoginAnswer::none);
        return;
    }
    setBusy(id, true);
    // Whoever watches the busy flag may have ejected the line just now.
    if (!isCurrentAttempt(id, token)) {
        setBusy(id, false);
        return;
    }
    m_attempts[id].passwordMustLogIn = passwordMustLogIn;
    Mounter::Cancel cancel = services().mounter->mount(
        *spec, password, this, [this, id, token, started = *spec](const MountOutcome &outcome) {
            finishMount(id, token, started, outcome);
        });
    const auto attempt = m_attempts.find(id);
    if (attempt != m_attempts.end() && attempt->token == token)
        attempt->cancel = cancel ? std::move(cancel) : Mounter::Cancel([] {});
}

void ShareStore::finishMount(const QUuid &id, quint64 token, const ShareSpec &started, const MountOutcome &outcome)
{
    if (!isCurrentAttempt(id, token)) {
        if (m_abandonedMounts.contains(token) && outcome.isMounted())
            undoAbandonedMount(id, outcome.mountPoint);
        m_abandonedMounts.remove(token);
        return;
    }
    const QString name = specWithID(id).value_or(started).name;
    if (outcome.isMounted() && outcome.login == MountOutcome::Login::platform
        && m_attempts.value(id).passwordMustLogIn) {
        undoKeyringLogin(id, token, started, outcome.mountPoint);
        return;
    }
    const bool interactive = m_attempts.take(id).interactive;
    setBusy(id, false);
    if (!outcome.isMounted()) {
        // A share that failed the line after it was connected may come back as it went:
        // the line keeps trying, whatever a new mount meets meanwhile, except a refusal of
        // its password, which would only be refused again.
        const bool refused = Mounter::isLoginRefusal(outcome.code);
        if (refused)
            loginRefused(specWithID(id).value_or(started), !interactive);
        const ShareRuntime *runtime = runtimeOf(id);
        failMount(id, name, outcome.message,
                  outcome.retryable || (!refused && runtime && runtime->machine.shareLost));
        endLoginTurn(id, refused ? LoginAnswer::refused : LoginAnswer::none);
        return;
    }
    const LoginAnswer login =
        outcome.login == MountOutcome::Login::existing ? LoginAnswer::none : LoginAnswer::accepted;
    // As the table is now, which the runtimes may not show yet.
    const QList<MountedVolume> volumes = services().mountTable->networkVolumes();
    // The platform answers "mounted" for a share that is already mounted; when another line
    // holds that mount, this line is a second one for the same share and holds nothing.
    if (const std::optional<ShareSpec> holder =
            outcome.mountPoint ? lineHolding(*outcome.mountPoint, id, volumes) : std::nullopt) {
        log(ActivityEvent::Kind::info, name, heldOutText(*holder));
        saveEvents();
        holdOut(id, *holder);
        endLoginTurn(id, login);
        return;
    }
    log(ActivityEvent::Kind::mounted, name,
        outcome.mountPoint ? QStringLiteral("Mounted at ") + *outcome.mountPoint : QStringLiteral("Mounted"));
    saveEvents();
    apply(LinkMachine::Event::mountSucceeded(), id);
    // A line that is out keeps saying why until its new mount answers.
    if (const ShareRuntime *runtime = runtimeOf(id); runtime && runtime->machine.phase == LinkMachine::Phase::connected)
        setLastError(id, std::nullopt);
    refreshMounts(volumes);
    endLoginTurn(id, login);
}

// The platform logged in with the keyring's password without asking for the typed one.
// The mount goes again before the line fails, and until then no refresh takes it for the
// line. The attempt stays current meanwhile, so an eject or a new connect supersedes it.
void ShareStore::undoKeyringLogin(const QUuid &id, quint64 token, const ShareSpec &started,
                                  const std::optional<QString> &mountPoint)
{
    m_attempts[id].cancel = [] {};
    ++m_undoneMounts[id];
    const auto finish = [this, id, token, started] {
        const auto undoing = m_undoneMounts.find(id);
        if (undoing != m_undoneMounts.end() && --*undoing <= 0)
            m_undoneMounts.erase(undoing);
        // An eject meanwhile gave this attempt up; no answer of the platform is to come.
        m_abandonedMounts.remove(token);
        if (isCurrentAttempt(id, token)) {
            m_attempts.remove(id);
            setBusy(id, false);
            const ShareSpec spec = specWithID(id).value_or(started);
            failMount(id, spec.name, otherKeyringPassword(spec), false);
        }
        refreshMounts();
    };
    if (!mountPoint) {
        finish();
        return;
    }
    services().mounter->unmount(*mountPoint, Mounter::Eject::strong, *services().clock, this,
                                [finish](const std::optional<QString> &) { finish(); });
}

void ShareStore::failMount(const QUuid &id, const QString &name, const QString &message, bool retryable)
{
    setLastError(id, message);
    log(ActivityEvent::Kind::failed, name, message);
    saveEvents();
    apply(LinkMachine::Event::mountFailed(retryable), id);
}

QHash<QUuid, MountedVolume> ShareStore::assignVolumes(const QList<MountedVolume> &volumes) const
{
    const QStringList leftConnected = m_settings.connectedShares();
    QHash<QUuid, QString> held;
    QList<ShareSpec> connecting;
    QList<ShareSpec> connected;
    QList<ShareSpec> others;
    for (const ShareSpec &spec : m_shares) {
        const auto runtime = m_runtime.constFind(spec.id);
        if (runtime != m_runtime.constEnd() && runtime->volume)
            held.insert(spec.id, runtime->volume->mountPoint);
        if (runtime != m_runtime.constEnd() && runtime->machine.phase == LinkMachine::Phase::mounting)
            connecting.append(spec);
        else if (leftConnected.contains(JsonFields::uuidText(spec.id)))
            connected.append(spec);
        else
            others.append(spec);
    }
    return MountMatcher::assign(connecting + connected + others, volumes, held);
}

std::optional<ShareSpec> ShareStore::lineHolding(const QString &mountPoint, const QUuid &except,
                                                 const QList<MountedVolume> &volumes) const
{
    const QString wanted = QDir::cleanPath(mountPoint);
    const QHash<QUuid, MountedVolume> assigned = assignVolumes(volumes);
    for (auto it = assigned.cbegin(); it != assigned.cend(); ++it) {
        if (it.key() != except && QDir::cleanPath(it->mountPoint) == wanted)
            return specWithID(it.key());
    }
    return std::nullopt;
}

// An eject while the line was mounting: answers still to come belong to no attempt.
void ShareStore::abandonMount(const QUuid &id)
{
    const auto found = m_attempts.constFind(id);
    if (found == m_attempts.constEnd())
        return;
    const MountAttempt attempt = *found;
    m_attempts.erase(found);
    if (attempt.cancel) {
        m_abandonedMounts.insert(attempt.token, id);
        attempt.cancel();
        setBusy(id, false);
    }
    endLoginTurn(id, LoginAnswer::none);
}

// A volume that may yet be undone: a mount given up by an eject, or one whose typed
// password is still on trial.
bool ShareStore::holdsVolumeBack(const QUuid &id) const
{
    const auto attempt = m_attempts.constFind(id);
    if (attempt != m_attempts.constEnd() && attempt->passwordMustLogIn)
        return true;
    return m_undoneMounts.contains(id) || awaitsAbandonedMount(id);
}

bool ShareStore::awaitsAbandonedMount(const QUuid &id) const
{
    for (auto it = m_abandonedMounts.cbegin(); it != m_abandonedMounts.cend(); ++it) {
        if (it.value() == id)
            return true;
    }
    return false;
}

// The platform finished a mount the user had already ejected. Unless the line has been
// connected again since, the volume goes, quietly: the eject was already the user's word.
void ShareStore::undoAbandonedMount(const QUuid &id, const std::optional<QString> &mountPoint)
{
    refreshMounts();
    const ShareRuntime *runtime = runtimeOf(id);
    if (runtime && runtime->machine.phase != LinkMachine::Phase::idle)
        return;
    const std::optional<QString> target = runtime && runtime->volume ? runtime->volume->mountPoint : mountPoint;
    if (!target)
        return;
    services().mounter->unmount(*target, Mounter::Eject::plain, *services().clock, this,
                                [this](const std::optional<QString> &) { refreshMounts(); });
}

void ShareStore::refreshMounts()
{
    if (m_demoMode)
        return;
    refreshMounts(services().mountTable->networkVolumes());
}

void ShareStore::refreshMounts(const QList<MountedVolume> &volumes)
{
    const NoticePass pass(*this);
    const QHash<QUuid, MountedVolume> assigned = assignVolumes(volumes);
    const QList<ShareSpec> shares = m_shares;
    for (const ShareSpec &spec : shares) {
        const auto found = assigned.constFind(spec.id);
        const std::optional<MountedVolume> fresh =
            found == assigned.constEnd() ? std::nullopt : std::optional<MountedVolume>(*found);
        ShareRuntime *runtime = runtimeOf(spec.id);
        const std::optional<MountedVolume> old = runtime ? runtime->volume : std::nullopt;
        // A mount the store made logs its own entry, whether it finished before this
        // refresh (the machine already knows it is mounted) or is still finishing.
        const bool known = runtime
            && (runtime->machine.isMounted || runtime->machine.phase == LinkMachine::Phase::mounting);
        if (runtime && runtime->volume != fresh) {
            runtime->volume = fresh;
            m_restUntilMs.remove(spec.id);
            m_slowMounts.remove(spec.id);
            publish(&ShareStore::runtimeChanged);
        }
        if (!old && fresh) {
            // A mount the user ejected while it was under way is undone when it answers,
            // and one made with the keyring's password in place of a typed one likewise.
            if (holdsVolumeBack(spec.id))
                continue;
            if (!known) {
                log(ActivityEvent::Kind::mounted, spec.name, QStringLiteral("Mounted at ") + fresh->mountPoint);
                saveEvents();
            }
            apply(LinkMachine::Event::mountAppeared(), spec.id);
            // The outage ends when the new mount answers: it is asked now, not a pass later.
            if (const ShareRuntime *now = runtimeOf(spec.id); now && now->machine.isMounted
                && now->machine.phase == LinkMachine::Phase::stale)
                checkNow(spec.id);
        } else if (old && !fresh) {
            if (ShareRuntime *current = runtimeOf(spec.id)) {
                current->health.reset();
                publish(&ShareStore::runtimeChanged);
            }
            // A mount the engine let go: the line goes on as after a failed mount.
            if (const auto lettingGo = m_lettingGo.constFind(spec.id); lettingGo != m_lettingGo.constEnd()) {
                const bool retryable = *lettingGo;
                m_lettingGo.erase(lettingGo);
                apply(LinkMachine::Event::mountBroken(retryable), spec.id);
            }
            apply(LinkMachine::Event::mountDisappeared(), spec.id);
        }
    }
    QSet<QString> claimed;
    for (const MountedVolume &volume : assigned)
        claimed.insert(volume.mountPoint);
    QList<MountedVolume> others;
    for (const MountedVolume &volume : volumes) {
        if (!claimed.contains(volume.mountPoint))
            others.append(volume);
    }
    m_otherVolumes = others;
    publish(&ShareStore::otherVolumesChanged);
    releaseHeldOut();
}

std::optional<ShareSpec> ShareStore::holderOf(const ShareSpec &spec) const
{
    // The platform said so at this line's last connect.
    if (const auto told = m_heldOutBy.constFind(spec.id); told != m_heldOutBy.constEnd()) {
        const auto holder = m_runtime.constFind(*told);
        if (holder != m_runtime.constEnd() && holder->volume)
            return specWithID(*told);
    }
    for (const ShareSpec &other : m_shares) {
        const auto runtime = m_runtime.constFind(other.id);
        if (other.id == spec.id || runtime == m_runtime.constEnd())
            continue;
        const bool holds = runtime->volume
            ? MountMatcher::remounts(spec, *runtime->volume)
            : runtime->machine.phase == LinkMachine::Phase::mounting && MountMatcher::sameShare(spec, other);
        if (holds)
            return other;
    }
    return std::nullopt;
}

// The line is not retried by itself: an outage of the holder's server and its return are
// not this line's to act on. It is not a line in trouble either, and not one to bring back
// at the next start, where it could take the share from the line that holds it.
void ShareStore::holdOut(const QUuid &id, const ShareSpec &holder)
{
    m_heldOutBy.insert(id, holder.id);
    if (const std::optional<ShareSpec> spec = specWithID(id))
        markConnected(*spec, false);
    // What went wrong before is no longer why the line rests.
    setLastError(id, std::nullopt);
    apply(LinkMachine::Event::userUnmount(), id);
}

void ShareStore::releaseHeldOut()
{
    for (auto it = m_heldOutBy.begin(); it != m_heldOutBy.end();) {
        const ShareRuntime *holder = runtimeOf(it.value());
        if (holder && holder->volume)
            ++it;
        else
            it = m_heldOutBy.erase(it);
    }
}

// However the line came to rest (its own connect, Connect All, a start, an outage of the
// share's server), the line that holds the share is found again from what the lines hold.
std::optional<QString> ShareStore::heldOutNote(const ShareSpec &spec) const
{
    const auto runtime = m_runtime.constFind(spec.id);
    if (runtime == m_runtime.constEnd() || runtime->volume || runtime->machine.phase != LinkMachine::Phase::idle)
        return std::nullopt;
    if (const std::optional<ShareSpec> holder = holderOf(spec))
        return heldOutText(*holder);
    return std::nullopt;
}

void ShareStore::mount(ShareSpec spec)
{
    // Connected again: a mount given up earlier may stay when it arrives.
    for (auto it = m_abandonedMounts.begin(); it != m_abandonedMounts.end();)
        it = it.value() == spec.id ? m_abandonedMounts.erase(it) : std::next(it);
    m_heldOutBy.remove(spec.id);
    // The user's own connect presents the keyring's password again, refused or not.
    if (const std::optional<QString> account = accountOf(spec))
        m_refusedAccounts.remove(*account);
    m_interactiveMounts.insert(spec.id);
    apply(LinkMachine::Event::userMount(), spec.id);
    const ShareRuntime *runtime = runtimeOf(spec.id);
    if (!runtime || runtime->machine.phase != LinkMachine::Phase::mounting)
        m_interactiveMounts.remove(spec.id);
    markConnected(spec, true);
}

void ShareStore::mountAll()
{
    const QList<ShareSpec> shares = m_shares;
    for (const ShareSpec &spec : shares) {
        // A share another line holds, or has just been asked to connect, is that line's.
        if (!isMounted(spec) && !holderOf(spec)) {
            m_mountsTogether.insert(spec.id);
            mount(spec);
            m_mountsTogether.remove(spec.id);
        }
    }
}

void ShareStore::markConnected(const ShareSpec &spec, bool connected)
{
    if (m_demoMode)
        return;
    const QString id = JsonFields::uuidText(spec.id);
    QStringList ids = m_settings.connectedShares();
    if (connected && !ids.contains(id))
        ids.append(id);
    else if (!connected)
        ids.removeAll(id);
    m_settings.setConnectedShares(ids);
}

void ShareStore::unmount(ShareSpec spec, bool force)
{
    const ShareRuntime *runtime = runtimeOf(spec.id);
    if (!runtime || !runtime->volume) {
        const bool wasMounting = runtime && runtime->machine.phase == LinkMachine::Phase::mounting;
        apply(LinkMachine::Event::userUnmount(), spec.id);
        abandonMount(spec.id);
        if (wasMounting)
            markConnected(spec, false);
        return;
    }
    const QString mountPoint = runtime->volume->mountPoint;
    const bool wasStale = status(spec).kind == ShareStatus::Kind::stale;
    apply(LinkMachine::Event::userUnmount(), spec.id);
    // The volume can be there before its mount has answered: that answer no longer counts.
    abandonMount(spec.id);
    markConnected(spec, false);
    if (m_demoMode)
        return;
    setBusy(spec.id, true);
    const QUuid id = spec.id;
    const Mounter::Eject how = wasStale ? Mounter::Eject::forced : force ? Mounter::Eject::strong : Mounter::Eject::plain;
    services().mounter->unmount(mountPoint, how, *services().clock, this,
                                [this, id, spec, mountPoint](const std::optional<QString> &error) {
                                    finishUnmount(id, spec, mountPoint, error);
                                });
}

void ShareStore::finishUnmount(const QUuid &id, const ShareSpec &started, const QString &mountPoint,
                               const std::optional<QString> &error)
{
    const QString name = specWithID(id).value_or(started).name;
    setBusy(id, false);
    if (!error) {
        log(ActivityEvent::Kind::unmounted, name, QStringLiteral("Ejected"));
        saveEvents();
        refreshMounts();
        return;
    }
    log(ActivityEvent::Kind::failed, name, QStringLiteral("Couldn’t eject: ") + *error);
    saveEvents();
    setLastError(id, *error);
    refreshMounts();
    // The eject told the machine the line was gone; the volume is still there.
    const ShareRuntime *runtime = runtimeOf(id);
    if (runtime && runtime->volume && runtime->volume->mountPoint == mountPoint && !runtime->machine.isMounted)
        apply(LinkMachine::Event::mountAppeared(), id);
}

void ShareStore::probeAll(std::function<void()> done)
{
    if (m_demoMode) {
        if (done)
            done();
        return;
    }
    // Two passes at once would feed each server's tracker twice per round and could mark
    // it down after one real failure: a pass asked for while one runs is skipped.
    if (m_probing) {
        if (done)
            done();
        return;
    }
    m_probing = true;
    done = [this, done = std::move(done)] {
        m_probing = false;
        if (done)
            done();
        if (std::exchange(m_probeAgain, false))
            probeAll();
    };
    m_lastProbe = now();
    m_lastProbeSteadyMs = services().clock->steadyMs();
    auto pass = std::make_shared<ProbePass>();
    QHash<QString, qsizetype> index;
    for (const ShareSpec &spec : std::as_const(m_shares)) {
        const ProbePass::Target target{spec.serverKey(), spec};
        const auto known = index.constFind(target.key);
        if (known == index.constEnd()) {
            index.insert(target.key, pass->targets.size());
            pass->targets.append(target);
        } else {
            pass->targets[*known] = target;
        }
    }
    pass->remaining = pass->targets.size();
    if (pass->targets.isEmpty()) {
        finishProbe(pass, std::move(done));
        return;
    }
    const QList<ProbePass::Target> targets = pass->targets;
    for (const ProbePass::Target &target : targets) {
        services().probe->tcp(target.line.host, target.line.effectivePort(), ProbeTimeout, this,
                              [this, pass, key = target.key, done](std::optional<double> latency) {
                                  pass->results.insert(key, latency);
                                  if (--pass->remaining == 0)
                                      finishProbe(pass, done);
                              });
    }
}

void ShareStore::finishProbe(const std::shared_ptr<ProbePass> &pass, std::function<void()> done)
{
    std::optional<NoticePass> notices(std::in_place, *this);
    QSet<QString> keys;
    for (const ProbePass::Target &target : std::as_const(pass->targets)) {
        keys.insert(target.key);
        const bool known = m_servers.contains(target.key);
        ReachabilityTracker tracker = m_servers.value(target.key, ReachabilityTracker(TrackerFailures, TrackerHistory));
        tracker.failuresToMarkDown = failuresToMarkDown();
        const std::optional<bool> change = tracker.record(pass->results.value(target.key), now());
        if (change) {
            m_serversProbedSoon.remove(target.key);
            const QString label = serverLabel(target.line);
            if (!*change) {
                log(ActivityEvent::Kind::serverDown, std::nullopt, label + QStringLiteral(" stopped answering"));
                saveEvents();
            } else if (known) {
                log(ActivityEvent::Kind::serverUp, std::nullopt, label + QStringLiteral(" is reachable again"));
                saveEvents();
            }
            const QList<ShareSpec> shares = m_shares;
            for (const ShareSpec &spec : shares) {
                if (spec.serverKey() != target.key)
                    continue;
                // A password may change while its server is away: it logs in anew.
                if (!*change) {
                    if (const std::optional<QString> account = accountOf(spec)) {
                        m_trustedAccounts.remove(*account);
                        m_doubtedAccounts.insert(*account);
                    }
                }
                apply(LinkMachine::Event::server(*change), spec.id);
            }
        }
        m_servers.insert(target.key, tracker);
        publish(&ShareStore::serversChanged);
    }
    for (auto it = m_servers.begin(); it != m_servers.end();) {
        if (keys.contains(it.key()))
            ++it;
        else
            it = m_servers.erase(it);
    }
    publish(&ShareStore::serversChanged);
    // What the probes found and what the health checks find next is one pass, told in
    // one notice per kind: a server that hangs is found by its lines' checks, all at once.
    holdNotices();
    notices.reset();
    checkHealth([this, done = std::move(done)] {
        settleRecoveries();
        releaseNotices();
        if (done)
            done();
    });
}

// Every mounted volume at once, each check with its own deadline: a server that hangs
// costs its own lines one timeout, never holds up the lines of another server, and all
// its lines are found stale in the same pass. `done` runs when the last check answered.
//
// A mount that is out reconnects with the password it was mounted with when asked: the
// mounts of an account whose server went away since its password last logged in are
// asked one first, and the others once that one has said whether the password stands.
// Those of an account whose password was refused are not asked at all.
void ShareStore::checkHealth(std::function<void()> done)
{
    struct Check
    {
        QUuid id;
        QString path;
        QString account; // empty: asked at once
        bool again = false;
    };
    struct Pass
    {
        qsizetype remaining = 0;
        std::function<void()> done;
        QHash<QString, QList<Check>> held;
        // Asks one mount; every answer holds the pass, which ends with the last of them.
        std::function<void(const std::shared_ptr<Pass> &, const Check &)> ask;
    };
    auto pass = std::make_shared<Pass>();
    pass->done = std::move(done);
    QList<Check> checks;
    QList<Check> refused;
    QSet<QString> asked;
    const qint64 now = services().clock->steadyMs();
    for (const ShareSpec &spec : std::as_const(m_shares)) {
        const ShareRuntime *runtime = runtimeOf(spec.id);
        if (!runtime || !runtime->volume || m_restUntilMs.value(spec.id) > now)
            continue;
        Check check{spec.id, runtime->volume->mountPoint, {}};
        const std::optional<QString> account = accountOf(spec);
        if (account && runtime->machine.phase != LinkMachine::Phase::connected) {
            if (m_refusedAccounts.contains(*account)) {
                refused.append(check);
                continue;
            }
            if (m_doubtedAccounts.contains(*account)) {
                check.account = *account;
                if (asked.contains(*account)) {
                    pass->held[*account].append(check);
                    continue;
                }
                asked.insert(*account);
            }
        }
        checks.append(check);
    }
    for (const Check &check : std::as_const(refused))
        shareFailed(check.id, check.path, 80);
    pass->remaining = checks.size();
    if (checks.isEmpty()) {
        if (pass->done)
            pass->done();
        return;
    }
    pass->ask = [this](const std::shared_ptr<Pass> &pass, const Check &check) {
        const auto late = [this, id = check.id, path = check.path,
                           asked = services().clock->steadyMs()](const std::optional<VolumeHealth> &health) {
            if (health)
                lateAnswered(id, path, *health, asked, false);
        };
        services().staleCheck->check(check.path, HealthTimeout, this,
                                     [this, pass, check](const std::optional<VolumeHealth> &health) {
            const bool out = isOutWhileServerAnswers(check.id);
            healthAnswered(check.id, check.path, health);
            // Just after a server's return a mount's first answer is often the broken
            // connection: it is asked again at once rather than a pass later.
            const bool connectionFailed = health && health->isFailed() && !Mounter::isShareRefusal(health->code);
            if (connectionFailed && out && !check.again) {
                Check again = check;
                again.again = true;
                ++pass->remaining;
                pass->ask(pass, again);
            } else if (!check.account.isEmpty() && health && (health->isHealthy() || health->isFailed())
                       && !connectionFailed) {
                // The answer said whether the account's password stands: its other mounts
                // are asked now, or let go without a word to the server.
                const QList<Check> held = pass->held.take(check.account);
                for (const Check &next : held) {
                    if (m_refusedAccounts.contains(next.account)) {
                        shareFailed(next.id, next.path, 80);
                    } else {
                        ++pass->remaining;
                        pass->ask(pass, next);
                    }
                }
            }
            if (--pass->remaining == 0 && pass->done)
                pass->done();
        }, late);
    };
    for (const Check &check : std::as_const(checks))
        pass->ask(pass, check);
}

// A line whose mount is out (stale, or waiting for a server that answers again).
bool ShareStore::isOutWhileServerAnswers(const QUuid &id) const
{
    const auto runtime = m_runtime.constFind(id);
    return runtime != m_runtime.constEnd() && runtime->machine.isMounted && runtime->machine.serverReachable == true
        && runtime->machine.phase != LinkMachine::Phase::connected;
}

// A check that ran out of time and answered after all: the mount is alive, however slow,
// and the count of passes without an answer starts again. A line that is out is asked
// again at once, with its server's other lines that are out, so that the mounts of a
// server that woke are back now rather than a pass or two later. One whose new request is
// late too is slow, and stays out until a check answers in time. A slow mount serves its
// requests one after another, and each check waits behind the programs' own: after each
// late answer it rests as long as that answer took (half a minute at most), so that the
// checks take no more than about half of its time. When the line waits for its server, that
// server is probed now. A connection error that ends a long wait is the file layer giving
// up, not the mount answering.
void ShareStore::lateAnswered(const QUuid &id, const QString &path, const VolumeHealth &health, qint64 askedAtMs,
                              bool afterAnswer)
{
    const ShareRuntime *current = runtimeOf(id);
    if (!current || !current->volume || current->volume->mountPoint != path || health.isStale())
        return;
    if (health.isFailed()) {
        if (Mounter::isShareRefusal(health.code)) {
            healthAnswered(id, path, health);
        } else if (const auto hang = m_hangs.find(id); hang != m_hangs.end()) {
            hang->gaveUp = true;
        }
        return;
    }
    m_hangs.remove(id);
    if (!current->machine.isMounted || current->machine.phase == LinkMachine::Phase::connected)
        return;
    if (current->machine.serverIsDown()) {
        if (const std::optional<ShareSpec> spec = specWithID(id))
            probeServerSoon(spec->serverKey());
        return;
    }
    const qint64 now = services().clock->steadyMs();
    // A late answer to a request made right after an answer measures the mount as it is now:
    // slow. A check's answer after a hang measures the hang.
    if (afterAnswer || m_slowMounts.contains(id)) {
        m_slowMounts.insert(id);
        m_restUntilMs.insert(id, now + std::clamp<qint64>(now - askedAtMs, 0, LongestRestMs));
        return;
    }
    // The server's other mounts that are out hung with this one and may have nothing left
    // to answer late with, their requests given up: they are asked now too.
    const std::optional<ShareSpec> spec = specWithID(id);
    const QList<ShareSpec> shares = m_shares;
    for (const ShareSpec &other : shares) {
        const ShareRuntime *runtime = runtimeOf(other.id);
        if (other.id == id || !spec || other.serverKey() != spec->serverKey() || !runtime || !runtime->volume
            || !runtime->machine.isMounted || runtime->machine.phase == LinkMachine::Phase::connected
            || m_slowMounts.contains(other.id) || m_restUntilMs.value(other.id) > now)
            continue;
        checkNow(other.id);
    }
    checkNow(id);
}

// One line's mount asked outside a probe pass: a check that runs out of time here is not
// a pass without an answer, and changes nothing.
void ShareStore::checkNow(const QUuid &id)
{
    const ShareRuntime *runtime = runtimeOf(id);
    if (!runtime || !runtime->volume)
        return;
    const QString path = runtime->volume->mountPoint;
    services().staleCheck->check(
        path, HealthTimeout, this,
        [this, id, path](const std::optional<VolumeHealth> &health) {
            if (health && !health->isStale())
                healthAnswered(id, path, health);
        },
        [this, id, path, asked = services().clock->steadyMs()](const std::optional<VolumeHealth> &health) {
            if (health)
                lateAnswered(id, path, *health, asked, true);
        });
}

// A mount that answers while its server counts as down tells that the server is back
// before the next probe pass would: the pass runs now. Once while the server stays down,
// so that a server that takes no new connection while its mounts answer is probed at the
// usual pace.
void ShareStore::probeServerSoon(const QString &serverKey)
{
    if (m_serversProbedSoon.contains(serverKey))
        return;
    m_serversProbedSoon.insert(serverKey);
    if (m_probing)
        m_probeAgain = true;
    else
        probeAll();
}

void ShareStore::healthAnswered(const QUuid &id, const QString &path, const std::optional<VolumeHealth> &health)
{
    ShareRuntime *current = runtimeOf(id);
    if (!health || !current || !current->volume || current->volume->mountPoint != path)
        return;
    if (!health->isStale())
        m_hangs.remove(id);
    switch (health->kind) {
    case VolumeHealth::Kind::stale:
        apply(LinkMachine::Event::mountStale(), id);
        mountHung(id);
        return;
    case VolumeHealth::Kind::failed:
        shareFailed(id, path, health->code);
        return;
    case VolumeHealth::Kind::healthy:
        break;
    }
    const bool serverDown = current->machine.isMounted && current->machine.serverIsDown();
    // A mount that was out and answers again has logged in anew.
    if (current->machine.phase != LinkMachine::Phase::connected) {
        const std::optional<ShareSpec> spec = specWithID(id);
        const std::optional<QString> account = spec ? accountOf(*spec) : std::nullopt;
        if (account && !m_refusedAccounts.contains(*account)) {
            m_trustedAccounts.insert(*account);
            m_doubtedAccounts.remove(*account);
        }
    }
    current->health = health;
    publish(&ShareStore::runtimeChanged);
    const bool wasOut = current->machine.phase != LinkMachine::Phase::connected;
    apply(LinkMachine::Event::mountResponsive(), id);
    const ShareRuntime *now = runtimeOf(id);
    if (wasOut && now && now->machine.phase == LinkMachine::Phase::connected) {
        setLastError(id, std::nullopt);
        m_slowMounts.remove(id);
        m_restUntilMs.remove(id);
    }
    if (const std::optional<ShareSpec> spec = specWithID(id); spec && serverDown)
        probeServerSoon(spec->serverKey());
}

// A mount that answers that its share is gone or its login refused is dead: the line says
// why in the words of a failed connect, lets the mount go and retries, unless its password
// was refused. An error of the connection itself (refused, dropped, timed out) comes and
// goes with the server, and the first answer after a server's restart is often one: it is
// no answer.
void ShareStore::shareFailed(const QUuid &id, const QString &mountPoint, int code)
{
    const ShareRuntime *runtime = runtimeOf(id);
    const std::optional<ShareSpec> spec = specWithID(id);
    if (!Mounter::isShareRefusal(code) || !runtime || !spec || !runtime->machine.isMounted)
        return;
    // While the server does not answer, the line waits for it with its mount.
    if (runtime->machine.serverIsDown())
        return;
    const bool refused = Mounter::isLoginRefusal(code);
    if (refused)
        loginRefused(*spec, true);
    letGo(id, mountPoint, Mounter::describe(code), !refused);
}

// A mount that stops answering while its server answers every probe may be held by a
// session the server no longer serves: the file layer then waits on it rather than
// failing. A check that runs out of time shows nothing of that: a mount behind a slow
// server, or behind a large copy, answers late, and any answer, however late, ends the
// hang (lateAnswered). A mount is shown dead only when, after three passes without an
// answer, the file layer gave up on its request with a connection error, or it has said
// nothing for a minute. Then the server's own service is asked on a fresh connection: a
// stopped server still takes connections but does not answer, and its mounts come back
// with it.
void ShareStore::mountHung(const QUuid &id)
{
    const ShareRuntime *runtime = runtimeOf(id);
    const std::optional<ShareSpec> spec = specWithID(id);
    const auto server = spec ? m_servers.constFind(spec->serverKey()) : m_servers.constEnd();
    const bool serverAnswers = server != m_servers.constEnd() && server->reachable == true
        && server->consecutiveFailures == 0;
    if (!runtime || !spec || !runtime->machine.isMounted || !serverAnswers) {
        m_hangs.remove(id);
        return;
    }
    Hang &hang = m_hangs[id];
    if (hang.passes++ == 0)
        hang.since = services().clock->steadyMs();
    if (!isShownDead(id))
        return;
    const QString key = spec->serverKey();
    QList<QUuid> &asking = m_serviceAsks[key];
    asking.append(id);
    if (asking.size() > 1)
        return;
    services().probe->service(spec->host, spec->effectivePort(), spec->proto, ProbeTimeout, this,
                              [this, key](std::optional<double> answered) {
                                  const QList<QUuid> lines = m_serviceAsks.take(key);
                                  if (!answered)
                                      return;
                                  const NoticePass pass(*this);
                                  for (const QUuid &line : lines)
                                      letHungMountGo(line);
                              });
}

bool ShareStore::isShownDead(const QUuid &id) const
{
    const auto hang = m_hangs.constFind(id);
    return hang != m_hangs.constEnd() && hang->passes >= HungPassesToLetGo
        && (hang->gaveUp || services().clock->steadyMs() - hang->since >= HungMsToLetGo);
}

void ShareStore::letHungMountGo(const QUuid &id)
{
    const ShareRuntime *runtime = runtimeOf(id);
    const std::optional<ShareSpec> spec = specWithID(id);
    if (!runtime || !spec || !runtime->volume || runtime->machine.phase != LinkMachine::Phase::stale
        || !isShownDead(id))
        return;
    const QString mountPoint = runtime->volume->mountPoint;
    m_hangs.remove(id);
    letGo(id, mountPoint, QStringLiteral("Not responding while %1 answers: connecting again.").arg(serverLabel(*spec)),
          true);
}

// The line stays as it is until its mount is gone, and then goes on as after a failed
// mount: no new mount is started while the old one stands. Files open on the mount are not
// torn from the programs holding them: a mount in use is not ejected. It then stays, the
// line stays out with its reason, told once however often the mount is found dead, and
// ejecting it is the user's word.
void ShareStore::letGo(const QUuid &id, const QString &mountPoint, const QString &why, bool retryable)
{
    const ShareRuntime *runtime = runtimeOf(id);
    const bool toldAlready = runtime && runtime->lastError == why;
    setLastError(id, why);
    if (const std::optional<ShareSpec> spec = specWithID(id); spec && !toldAlready) {
        log(ActivityEvent::Kind::failed, spec->name, why);
        saveEvents();
    }
    // Out from now on, as a mount that does not answer.
    apply(LinkMachine::Event::mountStale(), id);
    if (m_lettingGo.contains(id))
        return;
    m_lettingGo.insert(id, retryable);
    services().mounter->unmount(mountPoint, Mounter::Eject::unlessInUse, *services().clock, this,
                                [this, id](const std::optional<QString> &error) {
                                    if (error)
                                        m_lettingGo.remove(id);
                                    refreshMounts();
                                });
}

void ShareStore::start()
{
    if (m_started || m_demoMode)
        return;
    m_started = true;
    load();
    if (m_settings.didShowWelcome())
        services().notifier->requestAuthorization();
    refreshMounts();

    const QStringList connected = m_settings.connectedShares();
    for (const ShareSpec &spec : std::as_const(m_shares)) {
        ShareRuntime *runtime = runtimeOf(spec.id);
        if (spec.keepConnected && runtime && !runtime->volume && connected.contains(JsonFields::uuidText(spec.id))) {
            runtime->machine.arm(scheduleNow());
            publish(&ShareStore::runtimeChanged);
        }
    }

    services().mountTable->watch(this, [this] { refreshMounts(); });
    SystemEvents::Handlers handlers;
    handlers.woke = [this] { woke(); };
    handlers.networkPathChanged = [this](const QString &signature, bool satisfied) {
        networkChanged(signature, satisfied);
    };
    services().systemEvents->start(this, handlers);
    services().clock->after(0, this, [this] { loopPass(); });
}

void ShareStore::broadcast(const LinkMachine::Event &event)
{
    const NoticePass pass(*this);
    const QList<ShareSpec> shares = m_shares;
    for (const ShareSpec &spec : shares)
        apply(event, spec.id);
}

void ShareStore::woke()
{
    log(ActivityEvent::Kind::info, std::nullopt, QStringLiteral("Computer woke from sleep"));
    saveEvents();
    if (reconnectAfterWake())
        broadcast(LinkMachine::Event::wake());
    refreshMounts();
    probeAll();
}

void ShareStore::networkChanged(const QString &signature, bool satisfied)
{
    if (!m_lastPathSignature) {
        m_lastPathSignature = signature;
        return;
    }
    if (*m_lastPathSignature == signature)
        return;
    log(ActivityEvent::Kind::info, std::nullopt,
        satisfied ? QStringLiteral("Network changed") : QStringLiteral("Network connection lost"));
    saveEvents();
    if (satisfied) {
        broadcast(LinkMachine::Event::networkChanged());
        probeAll();
    }
    m_lastPathSignature = signature;
}

void ShareStore::loopPass()
{
    broadcast(LinkMachine::Event::tick());
    // One publish a pass, whether or not a tick changed a line: captions such as "RETRY IN
    // 42S" count down from it. Lines the tick left alone published nothing of their own.
    if (!m_shares.isEmpty())
        publish(&ShareStore::runtimeChanged);
    const auto scheduleNext = [this] { services().clock->after(LoopPeriod, this, [this] { loopPass(); }); };
    const bool due = !m_lastProbeSteadyMs
        || probeInterval() * 1000.0 <= double(services().clock->steadyMs() - *m_lastProbeSteadyMs);
    if (due)
        probeAll(scheduleNext);
    else
        scheduleNext();
}
