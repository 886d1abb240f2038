/*
 * Reads and writes the user's settings in an INI QSettings, with typed getters that fall back to
 * defaults and clamp to minimums. A QFileSystemWatcher on the file and its folder only raises a
 * stale flag, and the next read syncs QSettings from disk before answering. When the watch could
 * not be set up completely, every read syncs instead. Writes go through write(), which syncs at
 * once and emits changed(key). The static number, integer and boolean helpers make the strict type
 * checks that the getters rely on.
 */
#include "StoreSettings.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

StoreSettings::StoreSettings(const QString &fileName)
    : m_settings(fileName, QSettings::IniFormat)
{
    // A notification only marks the cache stale, and the reread waits for the next getter. The
    // watch is renewed because a file replaced by rename drops out of the watcher, and a file that
    // appears in the watched folder has to be added.
    const auto changed = [this] {
        m_stale = true;
        watchFile();
    };
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, changed);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, changed);
    // No read is forced here, because m_stale starts false and QSettings was just opened on the
    // file.
    watchFile();
}

// The file itself, for edits in place, and its folder, for a file written anew and renamed
// over it; a folder not made yet is watched through the nearest one that exists.
void StoreSettings::watchFile()
{
    const QFileInfo file(m_settings.fileName());
    QStringList wanted;
    if (file.exists())
        wanted.append(file.absoluteFilePath());
    QString folder = file.absolutePath();
    // Climbs to parent folders until one exists and stops at the root, where path() returns the
    // same string. For example, a missing ~/.config/Quillmere leads to a watch on ~/.config.
    while (!QFileInfo(folder).isDir() && QFileInfo(folder).path() != folder)
        folder = QFileInfo(folder).path();
    wanted.append(folder);

    // Compares the wanted paths with the watched ones, so repeated calls neither duplicate watches
    // nor churn them. A path no longer wanted, such as the parent once the real folder exists, is
    // dropped.
    QStringList watched = m_watcher.files() + m_watcher.directories();
    QStringList gone;
    for (const QString &path : std::as_const(watched)) {
        if (!wanted.contains(path))
            gone.append(path);
    }
    if (!gone.isEmpty())
        m_watcher.removePaths(gone);
    QStringList added;
    for (const QString &path : std::as_const(wanted)) {
        if (!watched.contains(path))
            added.append(path);
    }
    if (!added.isEmpty())
        m_watcher.addPaths(added);
    // Without a watch (the system's watches all taken) every read goes to the file.
    watched = m_watcher.files() + m_watcher.directories();
    // False when the system refused any wanted path; read() then syncs on every call.
    m_watched = std::all_of(wanted.cbegin(), wanted.cend(), [&](const QString &path) { return watched.contains(path); });
}

QString StoreSettings::standardFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Quillmere/Quillmere.conf");
}

std::optional<double> StoreSettings::number(const QVariant &value)
{
    double number = 0;
    // Any integer or floating variant is accepted, and so is a string that parses as a double
    // after trimming. Bools and other types read as none.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        number = value.toDouble();
        break;
    case QMetaType::QString: {
        bool ok = false;
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
        break;
    }
    default:
        return std::nullopt;
    }
    // Rejects NaN and infinities, which a stored double or a parsed string can carry, so the
    // caller falls back.
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

// Doubles never count, and neither does text like "2.5". Wider integer types and strings count
// only when toInt reports success.
std::optional<int> StoreSettings::integer(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
        return value.toInt();
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        bool ok = false;
        const int number = value.toInt(&ok);
        return ok ? std::optional<int>(number) : std::nullopt;
    }
    case QMetaType::QString: {
        bool ok = false;
        const int number = value.toString().trimmed().toInt(&ok);
        return ok ? std::optional<int>(number) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Only a real bool or the exact lowercase words "true" and "false" after trimming count. For
// example, "1", "yes" and "True" all read as none, and the caller takes its fallback.
std::optional<bool> StoreSettings::boolean(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString().trimmed();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

QVariant StoreSettings::stored(const QString &key) const
{
    return read(key);
}

double StoreSettings::numberOr(const QString &key, double fallback) const
{
    return number(read(key)).value_or(fallback);
}

int StoreSettings::integerOr(const QString &key, int fallback) const
{
    return integer(read(key)).value_or(fallback);
}

bool StoreSettings::booleanOr(const QString &key, bool fallback) const
{
    return boolean(read(key)).value_or(fallback);
}

double StoreSettings::probeInterval() const
{
    // For example, a stored 2 reads as 5, while a stored "abc" or a missing key reads as 15.
    return std::max(numberOr(probeIntervalKey, defaultProbeInterval), minimumProbeInterval);
}

double StoreSettings::retryCap() const
{
    return std::max(numberOr(retryCapKey, defaultRetryCap), minimumRetryCap);
}

int StoreSettings::failuresToMarkDown() const
{
    // Clamped to one, so a stored 0 or a negative count reads as 1.
    return std::max(integerOr(failuresToMarkDownKey, defaultFailuresToMarkDown), 1);
}

int StoreSettings::logRetentionDays() const
{
    // Not clamped: any stored int, negative ones included, is passed to LogRetention::days.
    return integerOr(logRetentionDaysKey, defaultLogRetentionDays);
}

LogRetention StoreSettings::retention() const
{
    return LogRetention::days(logRetentionDays());
}

bool StoreSettings::reconnectAfterWake() const
{
    return booleanOr(reconnectAfterWakeKey, true);
}

bool StoreSettings::notifyDrops() const
{
    return booleanOr(notifyDropsKey, true);
}

bool StoreSettings::notifyRecoveries() const
{
    return booleanOr(notifyRecoveriesKey, true);
}

QStringList StoreSettings::connectedShares() const
{
    // Other types, such as a stored number, read as an empty list.
    const QVariant value = read(connectedSharesKey);
    // INI keeps a one-element list as a plain string.
    if (value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QString)
        return value.toStringList();
    return {};
}

bool StoreSettings::didShowWelcome() const
{
    return booleanOr(didShowWelcomeKey, false);
}

void StoreSettings::setProbeInterval(double seconds)
{
    write(probeIntervalKey, seconds);
}

void StoreSettings::setRetryCap(double seconds)
{
    write(retryCapKey, seconds);
}

void StoreSettings::setFailuresToMarkDown(int count)
{
    write(failuresToMarkDownKey, count);
}

void StoreSettings::setLogRetentionDays(int days)
{
    write(logRetentionDaysKey, days);
}

void StoreSettings::setReconnectAfterWake(bool on)
{
    write(reconnectAfterWakeKey, on);
}

void StoreSettings::setNotifyDrops(bool on)
{
    write(notifyDropsKey, on);
}

void StoreSettings::setNotifyRecoveries(bool on)
{
    write(notifyRecoveriesKey, on);
}

void StoreSettings::setConnectedShares(const QStringList &ids)
{
    write(connectedSharesKey, ids);
}

void StoreSettings::setDidShowWelcome(bool seen)
{
    write(didShowWelcomeKey, seen);
}

// QSettings keeps what it read; sync() takes the file again when another process (a
// second copy's Settings window, a hand edit) changed it since. Asking whether it did costs
// file-system calls, so it is asked only after the watch reported a change.
QVariant StoreSettings::read(const QString &key) const
{
    // With an incomplete watch no later change would be reported, so in that case every read
    // syncs.
    if (m_stale || !m_watched) {
        m_stale = false;
        m_settings.sync();
    }
    return m_settings.value(key);
}

void StoreSettings::write(const QString &key, const QVariant &value)
{
    m_settings.setValue(key, value);
    // The value is synced before changed() is emitted, so the file already holds it. Our own
    // watcher then reports this write as well, which costs one extra sync on the next read.
    m_settings.sync();
    // Only setters emit this signal. A change made by another process only marks the settings
    // stale.
    Q_EMIT changed(key);
}
