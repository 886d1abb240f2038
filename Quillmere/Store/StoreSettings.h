#pragma once

#include "LogRetention.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The user's settings, with their defaults and bounds in one place. Readers take what was
// last read from the settings file; the file is read again once the system reports that it
// changed, so a change made elsewhere applies without a restart and a reader costs no file
// access. A value that is missing, ill-typed or out of its domain reads as its default.
// Every write goes through one place and is announced, so views showing a setting stay in
// step.
class StoreSettings : public QObject
{
    Q_OBJECT

public:
    // The keys as they are stored.
    static inline const QString probeIntervalKey = QStringLiteral("probeInterval");
    static inline const QString retryCapKey = QStringLiteral("retryCap");
    static inline const QString failuresToMarkDownKey = QStringLiteral("failuresToMarkDown");
    static inline const QString logRetentionDaysKey = QStringLiteral("logRetentionDays");
    static inline const QString reconnectAfterWakeKey = QStringLiteral("reconnectAfterWake");
    static inline const QString notifyDropsKey = QStringLiteral("notifyDrops");
    static inline const QString notifyRecoveriesKey = QStringLiteral("notifyRecoveries");
    static inline const QString connectedSharesKey = QStringLiteral("connectedShares");
    static inline const QString didShowWelcomeKey = QStringLiteral("qm.didShowWelcome");

    static constexpr double defaultProbeInterval = 15.0;
    static constexpr double minimumProbeInterval = 5.0;
    static constexpr double defaultRetryCap = 300.0;
    // A cap below the backoff's first delay would retry on every tick.
    static constexpr double minimumRetryCap = 5.0;
    static constexpr int defaultFailuresToMarkDown = 2;
    static constexpr int defaultLogRetentionDays = 30;

    // An INI file; nothing is written until a setter runs.
    explicit StoreSettings(const QString &fileName);

    // The file of the standard location: $XDG_CONFIG_HOME/Quillmere/Quillmere.conf.
    static QString standardFileName();

    double probeInterval() const;
    double retryCap() const;
    int failuresToMarkDown() const;
    int logRetentionDays() const;
    LogRetention retention() const;
    bool reconnectAfterWake() const;
    bool notifyDrops() const;
    bool notifyRecoveries() const;
    QStringList connectedShares() const;
    bool didShowWelcome() const;

    void setProbeInterval(double seconds);
    void setRetryCap(double seconds);
    void setFailuresToMarkDown(int count);
    void setLogRetentionDays(int days);
    void setReconnectAfterWake(bool on);
    void setNotifyDrops(bool on);
    void setNotifyRecoveries(bool on);
    void setConnectedShares(const QStringList &ids);
    void setDidShowWelcome(bool seen);

    // What is stored under `key`, as it is: invalid when nothing is.
    QVariant stored(const QString &key) const;

    // Strict readings of one stored value: none unless it is exactly of the type.
    static std::optional<double> number(const QVariant &value);
    static std::optional<int> integer(const QVariant &value);
    static std::optional<bool> boolean(const QVariant &value);

Q_SIGNALS:
    // A setter wrote `key`.
    void changed(const QString &key);

private:
    double numberOr(const QString &key, double fallback) const;
    int integerOr(const QString &key, int fallback) const;
    bool booleanOr(const QString &key, bool fallback) const;
    QVariant read(const QString &key) const;
    void write(const QString &key, const QVariant &value);
    void watchFile();

    mutable QSettings m_settings;
    QFileSystemWatcher m_watcher;
    bool m_watched = false;
    // The file changed since it was last read.
    mutable bool m_stale = false;
};
