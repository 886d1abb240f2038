/*
 * Provides test doubles for the services a ShareStore is built with, and a fixture that puts them
 * into a StoreEnvironment whose data and settings live under the fixture's folder. Most fakes
 * record every call in public lists and either answer at once or keep the callback until the test
 * releases it, so a test decides the order in which asynchronous answers arrive. FakeClock keeps a
 * wall time and a steady millisecond count that move together, and runs due timers in time order
 * when advanced. When a timer's or a mount's stored context is null, its callback is dropped.
 */
#include "FakeServices.h"

QDateTime FakeClock::now() const
{
    return current;
}

qint64 FakeClock::steadyMs() const
{
    return steady;
}

std::shared_ptr<ClockTimer> FakeClock::after(double seconds, QObject *context, std::function<void()> fire)
{
    auto timer = std::make_shared<Timer>();
    // due counts steady milliseconds, rounded: after(1.5) at steady 200 is due at 1700.
    timer->due = steady + qRound64(seconds * 1000);
    // order breaks ties between timers due in the same millisecond, so they fire in the order they
    // were created.
    timer->order = m_nextOrder++;
    timer->context = context;
    timer->fire = std::move(fire);
    m_timers.push_back(timer);
    return timer;
}

void FakeClock::advance(double seconds)
{
    // Each pass picks the earliest timer that is not cancelled and is due by the target; timers
    // that a callback creates inside the window are therefore run in this same call.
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
        // The timer is taken out before it fires, so a callback that checks pending or re-arms no
        // longer sees it.
        m_timers.erase(std::find(m_timers.begin(), m_timers.end(), next));
        // std::max keeps the clock from running backwards when a timer was due before the current
        // steady time.
        moveTo(std::max(steady, next->due));
        if (next->context)
            next->fire();
    }
    moveTo(target);
    // Cancelled timers are removed only here; pending skips them in the meantime.
    std::erase_if(m_timers, [](const auto &timer) { return timer->cancelled; });
}

void FakeClock::stepWallClock(double seconds)
{
    // Moves only the wall time, leaving steady time and the timers alone, as a system clock change
    // would.
    current = current.addMSecs(qRound64(seconds * 1000));
}

int FakeClock::pending() const
{
    return int(std::count_if(m_timers.begin(), m_timers.end(), [](const auto &timer) { return !timer->cancelled; }));
}

void FakeClock::Timer::cancel()
{
    cancelled = true;
}

void FakeClock::moveTo(qint64 steadyTarget)
{
    // Wall time moves by the same number of milliseconds as steady time.
    current = current.addMSecs(steadyTarget - steady);
    steady = steadyTarget;
}

Mounter::Cancel FakeMounter::mount(const ShareSpec &spec, const std::optional<QString> &password, QObject *context,
                                   MountDone done)
{
    mounts.append({spec, password, context, std::move(done)});
    // The returned cancel sets the call's flag and counts the cancel, but leaves the call in
    // mounts.
    return [this, cancelled = mounts.last().cancelled] {
        *cancelled = true;
        ++cancels;
    };
}

void FakeMounter::completeMount(const MountOutcome &outcome)
{
    // Answers the oldest pending mount, so at least one must be pending.
    const MountCall call = mounts.takeFirst();
    if (call.context)
        call.done(outcome);
}

void FakeMounter::answerAsServer(const QString &server, const std::optional<QString> &keyring,
                                 const QString &mountPoint)
{
    // Acts as a server whose password is its own name: a keyring entry equal to it gives a
    // platform login, a typed password equal to it gives a password login, and anything else fails
    // with 80.
    if (keyring == server)
        completeMount(MountOutcome::mounted(mountPoint, MountOutcome::Login::platform));
    else if (mounts.first().password == server)
        completeMount(MountOutcome::mounted(mountPoint, MountOutcome::Login::password));
    else
        completeMount(MountOutcome::failed(80));
}

void FakeMounter::unmountPlain(const QString &mountPoint, QObject *, UnmountDone done)
{
    plainCalls.append(mountPoint);
    // The plain unmount waits for completeUnmount, and the closure reads plainError when it runs,
    // not when the call is made.
    pendingUnmounts.append([this, done] { done(plainError); });
}

void FakeMounter::unmountForced(const QString &mountPoint, QObject *, ForcedDone done)
{
    forcedCalls.append(mountPoint);
    done(forcedSucceeds);
}

void FakeMounter::checkInUse(const QString &mountPoint, QObject *, InUseDone done)
{
    inUseChecks.append(mountPoint);
    done(inUse);
}

void FakeMounter::completeUnmount()
{
    pendingUnmounts.takeFirst()();
}

QString FakeKeychain::key(const ShareSpec &spec)
{
    // The key is host, user and raw protocol value, so two shares on the same line find the same
    // password.
    return spec.host + u'|' + spec.user + u'|' + spec.proto.rawValue();
}

void FakeKeychain::lookup(const ShareSpec &spec, bool unlock, QObject *, LookupDone done)
{
    // reads and mayUnlock are recorded at once, even when the answer is held.
    ++reads;
    mayUnlock.append(unlock);
    // The answer reads items and flags only when it runs, so a held lookup sees saves made in
    // between; a locked keychain answers locked unless the caller asked to unlock and
    // unlockedAtPrompt is set.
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

void FakeKeychain::answerLookup()
{
    heldLookups.takeFirst()();
}

void FakeKeychain::save(const QString &password, const ShareSpec &spec, QObject *, FlagDone done)
{
    saves.append({password, spec});
    const auto answer = [this, password, spec, done] {
        // A held save stores nothing until answerSave, and done may be empty.
        items.insert(key(spec), password);
        if (done)
            done(true);
    };
    if (holdSaves)
        heldSaves.append(answer);
    else
        answer();
}

void FakeKeychain::answerSave()
{
    heldSaves.takeFirst()();
}

void FakeKeychain::hasPassword(const ShareSpec &spec, QObject *, FlagDone done)
{
    done(items.contains(key(spec)));
}

void FakeNotifier::requestAuthorization(QObject *, Answered answered)
{
    ++authorizationRequests;
    // Every request is counted; an empty callback gets no answer.
    if (answered)
        answered(serverAnswers);
}

void FakeNotifier::post(const QString &title, const QString &body)
{
    posted.append({title, body});
}

std::optional<QString> FakeLoginItem::set(bool on)
{
    enabled = on;
    return std::nullopt;
}

bool FakeLoginItem::isEnabled() const
{
    return enabled;
}

QList<MountedVolume> FakeMountTable::networkVolumes()
{
    ++reads;
    return volumes;
}

void FakeMountTable::watch(QObject *, std::function<void()> onChange)
{
    // Only the last watcher is kept, so watch must have been called before publish.
    changed = std::move(onChange);
}

void FakeMountTable::publish(QList<MountedVolume> now)
{
    volumes = std::move(now);
    changed();
}

void FakeProbe::tcp(const QString &host, int port, double timeout, QObject *, Done done)
{
    ++started;
    calls.append({host, port, timeout, std::move(done)});
    // With answers set, every pending call is answered, not only the new one.
    if (answers)
        answerAll(*answers);
}

void FakeProbe::service(const QString &host, int, ShareProtocol, double, QObject *, Done done)
{
    serviceAsks.append(host);
    // Hosts listed in serving answer with a latency of 2.0, and all others with none.
    done(serving.contains(host) ? std::optional<double>(2.0) : std::nullopt);
}

void FakeProbe::answerAll(const QHash<QString, double> &latencyByHost)
{
    answerEach([&latencyByHost](const Call &call) {
        const auto found = latencyByHost.constFind(call.host);
        return found == latencyByHost.constEnd() ? std::nullopt : std::optional<double>(*found);
    });
}

void FakeProbe::answerEach(const std::function<std::optional<double>(const Call &)> &latency)
{
    // The queue is taken out first, so probes started by callbacks wait for a later answer instead
    // of being answered in this loop.
    const QList<Call> waiting = std::exchange(calls, {});
    for (const Call &call : waiting)
        call.done(latency(call));
}

void FakeStaleCheck::check(const QString &path, double timeout, QObject *, Done done, Done late)
{
    calls.append({path, timeout, std::move(done), std::move(late)});
}

void FakeStaleCheck::answer(const std::optional<VolumeHealth> &health)
{
    // Answers the oldest pending check through done.
    calls.takeFirst().done(health);
}

bool FakeStaleCheck::answer(const QString &path, const std::optional<VolumeHealth> &health)
{
    const auto found = std::find_if(calls.begin(), calls.end(), [&](const Call &call) { return call.path == path; });
    if (found == calls.end())
        return false;
    // done is copied before erase, because erasing destroys the Call the iterator points at.
    const Done done = found->done;
    calls.erase(found);
    done(health);
    return true;
}

// Reports stale to the caller and moves the call to overdue, where answerLate can still deliver
// the real health through late.
bool FakeStaleCheck::timeOut(const QString &path)
{
    const auto found = std::find_if(calls.begin(), calls.end(), [&](const Call &call) { return call.path == path; });
    if (found == calls.end())
        return false;
    const Call call = *found;
    calls.erase(found);
    overdue.append(call);
    call.done(VolumeHealth::stale());
    return true;
}

bool FakeStaleCheck::answerLate(const QString &path, const VolumeHealth &health)
{
    const auto found =
        std::find_if(overdue.begin(), overdue.end(), [&](const Call &call) { return call.path == path; });
    if (found == overdue.end())
        return false;
    const Done late = found->late;
    overdue.erase(found);
    if (late)
        late(health);
    return true;
}

QStringList FakeStaleCheck::waiting() const
{
    QStringList paths;
    for (const Call &call : calls)
        paths.append(call.path);
    return paths;
}

void FakePasswordPrompt::ask(const ShareSpec &, QObject *, Done done)
{
    ++asked;
    if (hold)
        open.append(std::move(done));
    else
        done(answer);
}

void FakePasswordPrompt::close(const std::optional<QString> &typed)
{
    // Closes the oldest open prompt with the typed text, or with nothing for a cancelled prompt.
    open.takeFirst()(typed);
}

void FakeSystemEvents::start(QObject *, Handlers given)
{
    ++starts;
    handlers = std::move(given);
}

void FakeDesktop::copyText(const QString &text)
{
    copied.append(text);
}

void FakeDesktop::openFolder(const QString &path)
{
    opened.append(path);
}

StoreFixture::StoreFixture() = default;

QString StoreFixture::dataFolder() const
{
    return dir.filePath(QStringLiteral("data/Quillmere"));
}

QString StoreFixture::settingsFile() const
{
    return dir.filePath(QStringLiteral("config/Quillmere/Quillmere.conf"));
}

QString StoreFixture::dataFile(const QString &name) const
{
    return dataFolder() + u'/' + name;
}

StoreEnvironment StoreFixture::environment() const
{
    StoreEnvironment environment;
    // Each environment gets a new FakeLoginItem, but stores made from one fixture share its clock,
    // mounter, keychain and other fakes.
    environment.services = {clock, mounter, keychain, notifier, std::make_shared<FakeLoginItem>(), mountTable,
                            probe, staleCheck, prompt, events, desktop};
    environment.dataFolder = dataFolder();
    environment.settingsFile = settingsFile();
    return environment;
}

std::unique_ptr<ShareStore> StoreFixture::make() const
{
    return std::make_unique<ShareStore>(environment());
}

std::unique_ptr<ShareStore> StoreFixture::started() const
{
    auto store = make();
    store->start();
    return store;
}

ShareSpec makeShare(const QString &name, const QString &host, const QString &path, bool keepConnected,
                    ShareProtocol proto, const QString &user)
{
    // Every call creates a new random id, so two shares made with the same arguments stay
    // distinct.
    return ShareSpec::make(QUuid::createUuid(), name, proto, host, std::nullopt, path, user, false, keepConnected);
}

ShareSpec anotherLineOn(const ShareSpec &line, const QString &name)
{
    // Host, user, path and protocol are copied, so the keychain key is the same; only the id and
    // the name change.
    ShareSpec other = line;
    other.id = QUuid::createUuid();
    other.name = name;
    return other;
}

MountedVolume volumeFor(const ShareSpec &spec, const QString &mountPoint)
{
    // The source reads //user@host/path with type smbfs, whatever the share's protocol.
    return MountedVolume::make(mountPoint, QStringLiteral("smbfs"),
                               QStringLiteral("//") + spec.user + u'@' + spec.host + u'/' + spec.path);
}

QStringList messages(const ShareStore &store)
{
    QStringList list;
    for (const ActivityEvent &event : store.events())
        list.append(event.message);
    return list;
}
