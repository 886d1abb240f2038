#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// One entry of the signal log.
struct ActivityEvent
{
    enum class Kind { mounted, unmounted, dropped, recovered, failed, serverDown, serverUp, profile, info };

    QUuid id;
    QDateTime date;
    Kind kind = Kind::info;
    std::optional<QString> shareName;
    QString message;

    static QList<Kind> allKinds();
    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(const QString &raw);

    // Keys id, date (whole seconds, UTC), kind, shareName, message; no "shareName" when absent.
    // QJsonObject keeps its keys sorted: write files with encode(), which keeps that order.
    QJsonObject toJson() const;
    // A list of events as compact JSON text, each event's keys in the order above.
    static QByteArray encode(const QList<ActivityEvent> &events);
    // Strict: required keys with their types, an ISO 8601 date and a known kind.
    static std::optional<ActivityEvent> fromJson(const QJsonValue &value);

    bool operator==(const ActivityEvent &) const = default;
};

size_t qHash(const ActivityEvent &event, size_t seed = 0);
