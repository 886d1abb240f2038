#include "ShareStore.h"

#include "Fmt.h"
#include "JsonFields.h"
#include "Motion.h"
#include "SignalLog.h"
#include "Trace.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

const QString SharesFile = QStringLiteral("shares.json");
const QString EventsFile = QStringLiteral("activity.json");
constexpr double BackoffBase = 5.0;

} // namespace

ShareStore::ShareStore(StoreEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_settings(m_environment.settingsFile)
    , m_lastProbe(QDate(1, 1, 1), QTime(0, 0), Qt::UTC)
{
}

ShareStore::~ShareStore() = default;

ShareStore &ShareStore::shared()
{
    static ShareStore *const store = new ShareStore(StoreEnvironment::standard());
    return *store;
}

QDateTime ShareStore::now() const
{
    return m_environment.services.clock->now();
}

void ShareStore::publish(void (ShareStore::*signal)())
{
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
    return found == m_runtime.end() ? nullptr : &found.value();
}

void ShareStore::setShares(const QList<ShareSpec> &shares)
{
    m_shares = shares;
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
    m_runtime.insert(id, runtime);
    publish(&ShareStore::runtimeChanged);
}

void ShareStore::setLastError(const QUuid &id, const std::optional<QString> &error)
{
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
        return ShareStatus::waiting(found->machine.nextAttempt);
    case LinkMachine::Phase::failed:
        return ShareStatus::failed(found->lastError);
    }
    return ShareStatus::of(ShareStatus::Kind::idle);
}

int ShareStore::attentionCount() const
{
    int count = 0;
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
    return QStringLiteral("▼ ") + Fmt::clock(*stamp);
}

std::optional<ShareSpec> ShareStore::share(const QString &named) const
{
    for (const ShareSpec &spec : m_shares) {
        if (spec.name == named)
            return spec;
    }
    return std::nullopt;
}

void ShareStore::log(ActivityEvent::Kind kind, const std::optional<QString> &shareName, const QString &message)
{
    const QDateTime at = now();
    const ActivityEvent event{QUuid::createUuid(), at, kind, shareName, message};
    withMotion(Motion::snappy(), [&] { setEvents(SignalLog::insert(event, m_events, retention(), at)); });
}

void ShareStore::showToast(const QString &text, const QString &symbol, ToastTint tint)
{
    if (m_toastTimer)
        m_toastTimer->cancel();
    withMotion(Motion::spring(), [&] { setToast(Toast{QUuid::createUuid(), text, symbol, tint}); });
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
            m_runtime.insert(spec.id, ShareRuntime{LinkMachine(spec.keepConnected, Backoff{BackoffBase, 300.0})});
            changedTable = true;
        }
    }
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
    if (m_demoMode || m_loading || !m_started)
        return;
    QJsonArray shares;
    for (const ShareSpec &spec : std::as_const(m_shares))
        shares.append(spec.toJson());
    QJsonArray profiles;
    for (const Profile &profile : std::as_const(m_profiles))
        profiles.append(profile.toJson());
    QJsonObject saved{{QStringLiteral("shares"), shares}, {QStringLiteral("profiles"), profiles}};
    if (m_activeProfileID)
        saved.insert(QStringLiteral("activeProfileID"), JsonFields::uuidText(*m_activeProfileID));
    writeFile(SharesFile, QJsonDocument(saved).toJson(QJsonDocument::Indented), m_sharesFileUnreadable);
}

void ShareStore::saveEvents()
{
    if (m_demoMode || !m_started)
        return;
    QJsonArray events;
    for (const ActivityEvent &event : std::as_const(m_events))
        events.append(event.toJson());
    writeFile(EventsFile, QJsonDocument(events).toJson(QJsonDocument::Compact), m_eventsFileUnreadable);
}

bool ShareStore::writeFile(const QString &name, const QByteArray &bytes, bool &keepAside)
{
    const QString folder = m_environment.dataFolder;
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    if (keepAside) {
        if (QFile::exists(path)) {
            const QString base = path + QStringLiteral(".unreadable-")
                + now().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
            QString aside = base;
            for (int n = 2; QFile::exists(aside); ++n)
                aside = base + QLatin1Char('-') + QString::number(n);
            // Never overwrite what could not be read: if it cannot be kept, write nothing.
            if (!QFile::rename(path, aside))
                return false;
        }
        keepAside = false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // An uncommitted save file leaves the target as it was.
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

namespace {

enum class Read { missing, unreadable, ok };

Read readFile(const QString &path, QByteArray &bytes)
{
    QFile file(path);
    if (!file.exists())
        return Read::missing;
    if (!file.open(QIODevice::ReadOnly))
        return Read::unreadable;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError ? Read::ok : Read::unreadable;
}

template<typename T, typename Decode>
std::optional<QList<T>> decodeArray(const QJsonValue &value, Decode decode)
{
    if (!value.isArray())
        return std::nullopt;
    QList<T> list;
    for (const QJsonValue &element : value.toArray()) {
        const std::optional<T> item = decode(element);
        if (!item)
            return std::nullopt;
        list.append(*item);
    }
    return list;
}

std::optional<QJsonDocument> parseJson(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

} // namespace

void ShareStore::load()
{
    m_loading = true;
    m_sharesFileUnreadable = !loadShares();
    m_eventsFileUnreadable = !loadEvents();
    syncRuntime();
    m_loading = false;
}

// False only when a file is there but could not be taken whole.
bool ShareStore::loadShares()
{
    QByteArray bytes;
    const Read read = readFile(m_environment.dataFolder + QLatin1Char('/') + SharesFile, bytes);
    if (read != Read::ok)
        return read == Read::missing;
    const std::optional<QJsonDocument> document = parseJson(bytes);
    if (!document || !document->isObject())
        return false;
    const QJsonObject saved = document->object();
    const auto shares = decodeArray<ShareSpec>(saved.value(QStringLiteral("shares")), &ShareSpec::fromJson);
    const auto profiles = decodeArray<Profile>(saved.value(QStringLiteral("profiles")), &Profile::fromJson);
    if (!shares || !profiles)
        return false;
    std::optional<QUuid> active;
    const QJsonValue activeValue = saved.value(QStringLiteral("activeProfileID"));
    if (!activeValue.isUndefined() && !activeValue.isNull()) {
        if (!activeValue.isString())
            return false;
        active = JsonFields::parseUuid(activeValue.toString());
        if (!active)
            return false;
    }
    setShares(*shares);
    setProfiles(*profiles);
    setActiveProfileID(active);
    return true;
}

bool ShareStore::loadEvents()
{
    QByteArray bytes;
    const Read read = readFile(m_environment.dataFolder + QLatin1Char('/') + EventsFile, bytes);
    if (read != Read::ok)
        return read == Read::missing;
    const std::optional<QJsonDocument> document = parseJson(bytes);
    if (!document || !document->isArray())
        return false;
    const auto events = decodeArray<ActivityEvent>(document->array(), &ActivityEvent::fromJson);
    if (!events)
        return false;
    setEvents(SignalLog::prune(*events, retention(), now()));
    return true;
}
