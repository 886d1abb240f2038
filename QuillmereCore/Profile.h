#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// A route: a named set of lines for one place.
struct Profile
{
    QUuid id;
    QString name;
    QString symbol; // a symbol name, kept as data; the UI maps it to an icon
    QList<QUuid> shareIDs;
    bool unmountOthers = false;

    QJsonObject toJson() const;
    // Strict: all five keys required with their types; unknown keys are ignored.
    static std::optional<Profile> fromJson(const QJsonValue &value);

    bool operator==(const Profile &) const = default;
};
