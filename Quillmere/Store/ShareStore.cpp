/*
 * Holds the shares, profiles, activity log, one runtime per share and interface state; every
 * setter emits its own signal and then changed(). Shares and profiles go to shares.json and the
 * log to activity.json in the data folder; nothing is written in demo mode or before start, and
 * shares are not written during load. load() reads both files. A shares.json that can't be read is
 * moved aside under a timestamped name, reported as a start note, and must be moved before any
 * write over it. Retry times run on a monotonic clock anchored at construction and are turned back
 * into wall dates for display.
 */
#include "ShareStore.h"

#include "Fmt.h"
#include "JsonFields.h"
#include "Motion.h"
#include "ServerLabel.h"
#include "SignalLog.h"
#include "Trace.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

const QString SharesFile = QStringLiteral("shares.json");
const QString EventsFile = QStringLiteral("activity.json");
// The first argument of the Backoff that syncRuntime gives every new line.
constexpr double BackoffBase = 5.0;

} // namespace

// The last probe starts in year 1, earlier than any real time. The schedule origin pairs the wall
// time with a steady count taken at once after it, as the anchor for scheduleNow.
ShareStore::ShareStore(StoreEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_settings(m_environment.settingsFile)
    , m_lastProbe(QDate(1, 1, 1), QTime(0, 0), Qt::UTC)
    , m_scheduleOrigin(m_environment.services.clock->now())
    , m_steadyOriginMs(m_environment.services.clock->steadyMs())
{
}

ShareStore::~ShareStore() = default;

ShareStore &ShareStore::shared()
{
    // Created on first use with the standard environment and kept for the life of the process.
    static ShareStore *const store = new ShareStore(StoreEnvironment::standard());
    return *store;
}

QDateTime ShareStore::now() const
{
    return m_environment.services.clock->now();
}

QDateTime ShareStore::scheduleNow() const
{
    // Wall time at construction plus the steady milliseconds since then. If the origin was
    // 12:00:00 and 90 000 ms have passed, this gives 12:01:30, whatever the wall clock now says.
    return m_scheduleOrigin.addMSecs(m_environment.services.clock->steadyMs() - m_steadyOriginMs);
}

std::optional<QDateTime> ShareStore::wallDate(const std::optional<QDateTime> &scheduled) const
{
    if (!scheduled)
        return std::nullopt;
    // Carries the time left onto the current wall time: an attempt due 42 s after scheduleNow
    // shows as now() plus 42 s.
    return now().addMSecs(scheduleNow().msecsTo(*scheduled));
}

void ShareStore::publish(void (ShareStore::*signal)())
{
    // The specific signal comes first, so listeners of both see the specific change before the
    // general one.
    Q_EMIT(this->*signal)();
    Q_EMIT changed();
}

std::optional<ShareSpec> ShareStore::specWithID(const QUuid &id) const
{
    for (const ShareSpec &spec : m_shares) {
        if (spec.id == id)
            return spec;
    }
    return std::nullopt;
}

ShareRuntime *ShareStore::runtimeOf(const QUuid &id)
{
    const auto found = m_runtime.find(id);
    // A pointer into the hash; inserting into or erasing from m_runtime invalidates it.
    return found == m_runtime.end() ? nullptr : &found.value();
}

void ShareStore::setShares(const QList<ShareSpec> &shares)
{
    m_shares = shares;
    // The runtimes are synced before the signal, so listeners find a runtime for every line.
    syncRuntime();
    publish(&ShareStore::sharesChanged);
    save();
}

void ShareStore::setProfiles(const QList<Profile> &profiles)
{
    m_profiles = profiles;
    publish(&ShareStore::profilesChanged);
    save();
}

void ShareStore::setActiveProfileID(const std::optional<QUuid> &id)
{
    m_activeProfileID = id;
    publish(&ShareStore::activeProfileIDChanged);
    save();
}

void ShareStore::setEvents(const QList<ActivityEvent> &events)
{
    m_events = events;
    publish(&ShareStore::eventsChanged);
}

void ShareStore::setRuntime(const QUuid &id, const ShareRuntime &runtime)
{
    // Inserts or replaces, whether or not the id belongs to a saved line; syncRuntime erases
    // runtimes of ids that aren't.
    m_runtime.insert(id, runtime);
    publish(&ShareStore::runtimeChanged);
}

void ShareStore::setLastError(const QUuid &id, const std::optional<QString> &error)
{
    // An id with no runtime is ignored, and no signal is sent.
    if (ShareRuntime *runtime = runtimeOf(id)) {
        runtime->lastError = error;
        publish(&ShareStore::runtimeChanged);
    }
}

void ShareStore::setBusy(const QUuid &id, bool busy)
{
    if (ShareRuntime *runtime = runtimeOf(id)) {
        runtime->busy = busy;
        publish(&ShareStore::runtimeChanged);
    }
}

void ShareStore::setPage(ManagerPage page)
{
    m_page = page;
    publish(&ShareStore::pageChanged);
}

void ShareStore::setEditor(const std::optional<ShareEditorRequest> &request)
{
    m_editor = request;
    publish(&ShareStore::editorChanged);
}

void ShareStore::setToast(const std::optional<Toast> &toast)
{
    m_toast = toast;
    publish(&ShareStore::toastChanged);
}

void ShareStore::setShowWelcome(bool show)
{
    m_showWelcome = show;
    publish(&ShareStore::showWelcomeChanged);
}

ShareStatus ShareStore::status(const ShareSpec &spec) const
{
    const auto found = m_runtime.constFind(spec.id);
    // A line whose runtime hasn't been created yet shows as idle.
    if (found == m_runtime.constEnd())
        return ShareStatus::of(ShareStatus::Kind::idle);
    switch (found->machine.phase) {
    case LinkMachine::Phase::idle:
        return ShareStatus::of(ShareStatus::Kind::idle);
    case LinkMachine::Phase::mounting:
        return ShareStatus::of(ShareStatus::Kind::connecting);
    case LinkMachine::Phase::connected:
        return ShareStatus::of(ShareStatus::Kind::connected);
    case LinkMachine::Phase::stale:
        return ShareStatus::of(ShareStatus::Kind::stale);
    case LinkMachine::Phase::serverDown:
        return ShareStatus::of(ShareStatus::Kind::serverDown);
    case LinkMachine::Phase::waiting:
        // nextAttempt is in schedule time and is converted here to a wall date for display.
        return ShareStatus::waiting(wallDate(found->machine.nextAttempt));
    case LinkMachine::Phase::failed:
        return ShareStatus::failed(found->lastError);
    }
    return ShareStatus::of(ShareStatus::Kind::idle);
}

int ShareStore::attentionCount() const
{
    int count = 0;
    // Each share's status is derived afresh from its runtime on every call.
    for (const ShareSpec &spec : m_shares)
        count += status(spec).needsAttention() ? 1 : 0;
    return count;
}

int ShareStore::connectedCount() const
{
    int count = 0;
    for (const ShareSpec &spec : m_shares)
        count += status(spec).kind == ShareStatus::Kind::connected ? 1 : 0;
    return count;
}

bool ShareStore::isMounted(const ShareSpec &spec) const
{
    const auto found = m_runtime.constFind(spec.id);
    return found != m_runtime.constEnd() && found->volume.has_value();
}

std::optional<QDateTime> ShareStore::dropStamp(const ShareSpec &spec) const
{
    // The server's trace samples are tried first. Otherwise the first event in m_events for a line
    // of this name whose kind SignalLog marks as a drop is used.
    const auto tracker = m_servers.constFind(spec.serverKey());
    if (tracker != m_servers.constEnd()) {
        if (const std::optional<QDateTime> start = Trace::dropStart(tracker->samples))
            return start;
    }
    for (const ActivityEvent &event : m_events) {
        if (event.shareName == spec.name && SignalLog::marker(event.kind) == SignalLog::Marker::drop)
            return event.date;
    }
    return std::nullopt;
}

std::optional<QString> ShareStore::gapStamp(const ShareSpec &spec) const
{
    const std::optional<QDateTime> stamp = dropStamp(spec);
    if (!stamp)
        return std::nullopt;
    // The drop time behind a down-pointing marker, as formatted by Fmt::clock.
    return QStringLiteral("▼ ") + Fmt::clock(*stamp);
}

std::optional<ShareSpec> ShareStore::share(const QString &named) const
{
    // The first line with exactly this name.
    for (const ShareSpec &spec : m_shares) {
        if (spec.name == named)
            return spec;
    }
    return std::nullopt;
}

QString ShareStore::serverLabel(const ShareSpec &spec) const
{
    return ServerLabel::of(spec, m_shares);
}

void ShareStore::log(ActivityEvent::Kind kind, std::optional<QString> shareName, QString message)
{
    const QDateTime at = now();
    const ActivityEvent event{QUuid::createUuid(), at, kind, std::move(shareName), std::move(message)};
    // The event is stamped with wall time, and SignalLog inserts it into the log under the
    // retention period, within a snappy motion.
    withMotion(Motion::snappy(), [&] { setEvents(SignalLog::insert(event, m_events, retention(), at)); });
}

void ShareStore::showToast(QString text, QString symbol, ToastTint tint)
{
    // Cancelling the earlier timer keeps it from hiding this new toast before its own 2.4 s are
    // up.
    if (m_toastTimer)
        m_toastTimer->cancel();
    withMotion(Motion::spring(), [&] { setToast(Toast{QUuid::createUuid(), std::move(text), std::move(symbol), tint}); });
    // Parented to the store, so it can't fire after the store is gone.
    m_toastTimer = m_environment.services.clock->after(2.4, this, [this] {
        withMotion(Motion::spring(), [this] { setToast(std::nullopt); });
    });
}

// Persistence.

void ShareStore::syncRuntime()
{
    QSet<QUuid> ids;
    bool changedTable = false;
    for (const ShareSpec &spec : std::as_const(m_shares)) {
        ids.insert(spec.id);
        if (!m_runtime.contains(spec.id)) {
            // Only new lines get a runtime: an existing runtime is left as it is, even after its
            // line's keepConnected changes.
            m_runtime.insert(spec.id, ShareRuntime{LinkMachine(spec.keepConnected, Backoff{BackoffBase, 300.0})});
            changedTable = true;
        }
    }
    // Runtimes of lines no longer saved are erased; runtimeChanged is sent only when something was
    // added or erased.
    for (auto it = m_runtime.begin(); it != m_runtime.end();) {
        if (ids.contains(it.key())) {
            ++it;
        } else {
            it = m_runtime.erase(it);
            changedTable = true;
        }
    }
    if (changedTable)
        publish(&ShareStore::runtimeChanged);
}

void ShareStore::save()
{
    // m_loading keeps the setters called by loadShares from writing back the file that is being
    // read.
    if (m_demoMode || m_loading || !m_started)
        return;
    QJsonArray shares;
    for (const ShareSpec &spec : std::as_const(m_shares))
        shares.append(spec.toJson());
    QJsonArray profiles;
    for (const Profile &profile : std::as_const(m_profiles))
        profiles.append(profile.toJson());
    QJsonObject saved{{QStringLiteral("shares"), shares}, {QStringLiteral("profiles"), profiles}};
    // Left out when there is no active profile; loadShares reads a missing or null value as none.
    if (m_activeProfileID)
        saved.insert(QStringLiteral("activeProfileID"), JsonFields::uuidText(*m_activeProfileID));
    // The start note describes an unreadable shares file, so it is dropped once a new file has
    // been written in its place.
    if (writeFile(SharesFile, QJsonDocument(saved).toJson(QJsonDocument::Indented), m_sharesAside) && m_startNote) {
        m_startNote.reset();
        publish(&ShareStore::startNoteChanged);
    }
}

void ShareStore::saveEvents()
{
    if (m_demoMode || !m_started)
        return;
    QJsonArray events;
    for (const ActivityEvent &event : std::as_const(m_events))
        events.append(event.toJson());
    writeFile(EventsFile, ActivityEvent::encode(m_events), m_eventsAside);
}

// The data folder, created whenever it is asked for; a failure shows as failed writes.
QString ShareStore::folder() const
{
    // The folder is created on each call; a failed mkpath shows up later as failed writes.
    QDir().mkpath(m_environment.dataFolder);
    return m_environment.dataFolder;
}

QString ShareStore::asideName(const QString &name) const
{
    // For example shares.json.unreadable-<UTC stamp>; when that name is taken, -2, -3 and so on
    // are appended until no file of that name exists.
    const QString base = name + QStringLiteral(".unreadable-") + now().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString aside = base;
    for (int n = 2; QFile::exists(m_environment.dataFolder + QLatin1Char('/') + aside); ++n)
        aside = base + QLatin1Char('-') + QString::number(n);
    return aside;
}

// Moves a file that could not be read out of the way, under its aside name or a fresh one
// when that is taken. The name it is kept as, or none when it could not be moved.
std::optional<QString> ShareStore::setAside(const QString &name, std::optional<QString> &aside)
{
    const QString dir = folder() + QLatin1Char('/');
    // Callers pass a set `aside`. If the unreadable file has already gone, nothing is moved; the
    // planned name is returned and `aside` is cleared, so later writes go ahead.
    QString keptAs = *aside;
    if (QFile::exists(dir + name)) {
        if (QFile::exists(dir + keptAs))
            keptAs = asideName(name);
        // A failed rename leaves `aside` set, so the next write tries again and writes nothing
        // until the move succeeds.
        if (!QFile::rename(dir + name, dir + keptAs))
            return std::nullopt;
    }
    aside.reset();
    return keptAs;
}

bool ShareStore::writeFile(const QString &name, const QByteArray &bytes, std::optional<QString> &aside)
{
    // Never overwrite what could not be read: if it cannot be kept, write nothing.
    if (aside && !setAside(name, aside))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit.
    QSaveFile file(folder() + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // An uncommitted save file leaves the target as it was.
    const QByteArray written = JsonFields::withEscapedByteOrderMarks(bytes);
    // After a short write the file is never committed, so the target stays as it was.
    if (file.write(written) != written.size())
        return false;
    return file.commit();
}

namespace {

enum class Read { missing, unreadable, ok };

// The file's JSON. None when the file is missing (problem stays empty) or is there but
// cannot be read or parsed (problem says why).
std::optional<QJsonDocument> readJson(const QString &path, QString &problem)
{
    QFile file(path);
    // A missing file gives none and leaves `problem` empty, which the callers read as "start
    // empty".
    if (!file.exists())
        return std::nullopt;
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // A failed open and a failed read both show up in error(), with the reason in errorString().
    if (file.error() != QFileDevice::NoError) {
        problem = file.errorString();
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        // For example "not JSON at character 17: " followed by Qt's parse message.
        problem = QStringLiteral("not JSON at character %1: %2").arg(error.offset).arg(error.errorString());
        return std::nullopt;
    }
    return document;
}

// `what` names an element for the user ("line", "route"); the first bad one is named by
// its place in the list.
template<typename T, typename Decode>
std::optional<QList<T>> decodeArray(const QJsonArray &array, Decode decode, const QString &what, QString &problem)
{
    QList<T> list;
    for (qsizetype i = 0; i < array.size(); ++i) {
        QString why;
        const std::optional<T> item = decode(array.at(i), &why);
        if (!item) {
            problem = QStringLiteral("%1 %2: %3").arg(what).arg(i + 1).arg(why);
            return std::nullopt;
        }
        list.append(*item);
    }
    return list;
}

// The list under `key` of a saved record.
template<typename T, typename Decode>
std::optional<QList<T>> decodeList(const QJsonObject &saved, const char *key, Decode decode, const QString &what,
                                   QString &problem)
{
    const QJsonValue value = saved.value(QLatin1StringView(key));
    if (!value.isArray()) {
        // Covers both a missing key and one that holds something other than a list.
        problem = JsonFields::problem(saved, QLatin1StringView(key), QStringLiteral("a list"));
        return std::nullopt;
    }
    return decodeArray<T>(value.toArray(), decode, what, problem);
}

} // namespace

void ShareStore::load()
{
    // While m_loading is set, the setters called during load publish their signals but do not
    // save.
    m_loading = true;
    bool renumbered = false;
    const std::optional<QString> sharesProblem = loadShares(renumbered);
    // Each file that failed to load gets an aside name; writeFile moves that file out of the way
    // before it writes over it.
    m_sharesAside = sharesProblem ? std::optional<QString>(asideName(SharesFile)) : std::nullopt;
    m_eventsAside = loadEvents() ? std::optional<QString>(asideName(EventsFile)) : std::nullopt;
    syncRuntime();
    m_loading = false;
    if (sharesProblem)
        reportUnreadable(SharesFile, *sharesProblem, m_sharesAside);
    // Runs after m_loading is cleared; otherwise save() would return without writing the fresh
    // ids.
    if (renumbered)
        save();
}

// Set aside at once, so that the sentence names a file that is there. Where it cannot be
// moved now, it is moved before the first write over it, or nothing is written.
void ShareStore::reportUnreadable(const QString &name, const QString &problem, std::optional<QString> &aside)
{
    // Copied before setAside clears it, so the sentence can still name the planned file when the
    // move fails.
    const QString waiting = *aside;
    const std::optional<QString> keptAs = setAside(name, aside);
    // The folder too: a user looks for the file in a file manager, not in a program's data.
    const QString where = QDir::toNativeSeparators(folder());
    const QString kept = keptAs
        ? QStringLiteral("The file is kept as %1 in %2.").arg(*keptAs, where)
        : QStringLiteral("The file stays as it is in %1, and is kept as %2 before Quillmere saves over it.")
              .arg(where, waiting);
    const QString note =
        QStringLiteral("Couldn’t read %1 (%2), so Quillmere started without it. ").arg(name, problem) + kept;
    qWarning().noquote() << note;
    log(ActivityEvent::Kind::info, std::nullopt, note);
    // The note is logged and the log written at once, so the note is on disk even if nothing else
    // changes.
    saveEvents();
    m_startNote = note;
    publish(&ShareStore::startNoteChanged);
}

std::optional<QString> ShareStore::loadShares(bool &renumbered)
{
    QString problem;
    const std::optional<QJsonDocument> document = readJson(folder() + QLatin1Char('/') + SharesFile, problem);
    if (!document)
        return problem.isEmpty() ? std::nullopt : std::optional<QString>(problem);
    // A file that parses but holds something other than an object, such as a list, is unreadable.
    if (!document->isObject())
        return QStringLiteral("it isn’t a record");
    const QJsonObject saved = document->object();
    std::optional<QList<ShareSpec>> shares = decodeList<ShareSpec>(
        saved, "shares", [](const QJsonValue &value, QString *why) { return ShareSpec::fromJson(value, why); },
        QStringLiteral("line"), problem);
    if (!shares)
        return problem;
    const auto profiles = decodeList<Profile>(
        saved, "profiles", [](const QJsonValue &value, QString *why) { return Profile::fromJson(value, why); },
        QStringLiteral("route"), problem);
    if (!profiles)
        return problem;
    std::optional<QUuid> active;
    const QJsonValue activeValue = saved.value(QStringLiteral("activeProfileID"));
    // A missing or null value means no active profile; any other value must parse as an id.
    if (!activeValue.isUndefined() && !activeValue.isNull()) {
        active = activeValue.isString() ? JsonFields::parseUuid(activeValue.toString()) : std::nullopt;
        if (!active)
            return JsonFields::problem(saved, QLatin1StringView("activeProfileID"), QStringLiteral("an id"));
    }
    // Two lines under one id would share a runtime and each other's log entries: a later
    // line whose id is taken gets a fresh one, and the file is saved with it.
    QSet<QUuid> ids;
    for (ShareSpec &spec : *shares) {
        // With ids A, B, A, the third line gets a fresh id and `renumbered` is set, so load()
        // saves the file after loading.
        if (ids.contains(spec.id)) {
            spec.id = QUuid::createUuid();
            renumbered = true;
        }
        ids.insert(spec.id);
    }
    // None of these setters writes the file, because m_loading is still set.
    setShares(*shares);
    setProfiles(*profiles);
    setActiveProfileID(active);
    return std::nullopt;
}

std::optional<QString> ShareStore::loadEvents()
{
    QString problem;
    const std::optional<QJsonDocument> document = readJson(folder() + QLatin1Char('/') + EventsFile, problem);
    if (!document)
        return problem.isEmpty() ? std::nullopt : std::optional<QString>(problem);
    if (!document->isArray())
        return QStringLiteral("it isn’t a list");
    const auto events = decodeArray<ActivityEvent>(
        document->array(), [](const QJsonValue &value, QString *) { return ActivityEvent::fromJson(value); },
        QStringLiteral("entry"), problem);
    if (!events)
        return problem;
    // Entries older than the retention period, counted back from now(), are dropped as they are
    // loaded.
    setEvents(SignalLog::prune(*events, retention(), now()));
    return std::nullopt;
}
