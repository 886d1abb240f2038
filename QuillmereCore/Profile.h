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
    // Strict: all five keys required with their types; unknown keys are ignored. `problem`
    // (when given) says what was wrong, in words for the user.
    static std::optional<Profile> fromJson(const QJsonValue &value, QString *problem = nullptr);

    bool operator==(const Profile &) const = default;
};

size_t qHash(const Profile &profile, size_t seed = 0);
