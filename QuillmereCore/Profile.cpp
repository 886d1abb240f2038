/*
 * Converts a route to and from a JSON record of five keys, ids written as text through JsonFields.
 * Reading rejects the whole record at the first wrong key and reports it through problem.
 */
#include "Profile.h"

#include "JsonFields.h"

#include <QJsonArray>

QJsonObject Profile::toJson() const
{
    QJsonArray ids;
    for (const QUuid &shareID : shareIDs)
        ids.append(JsonFields::uuidText(shareID));
    return QJsonObject{
        {QStringLiteral("id"), JsonFields::uuidText(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("symbol"), symbol},
        {QStringLiteral("shareIDs"), ids},
        {QStringLiteral("unmountOthers"), unmountOthers},
    };
}

std::optional<Profile> Profile::fromJson(const QJsonValue &value, QString *problem)
{
    // problem is written only when given, so callers needing just success or failure may pass
    // null.
    const auto fail = [problem](const QString &why) -> std::optional<Profile> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    if (!value.isObject())
        return fail(QStringLiteral("it isn’t a record"));
    const QJsonObject object = value.toObject();
    const auto missing = [&](const char *key, const QString &expected) {
        return fail(JsonFields::problem(object, QLatin1StringView(key), expected));
    };

    // Keys are checked in a fixed order, so only the first wrong one is reported, e.g. a record
    // missing both id and name reports the id.
    const std::optional<QUuid> id = JsonFields::uuid(object, QLatin1StringView("id"));
    if (!id)
        return missing("id", QStringLiteral("an id"));
    const std::optional<QString> name = JsonFields::string(object, QLatin1StringView("name"));
    if (!name)
        return missing("name", QStringLiteral("text"));
    const std::optional<QString> symbol = JsonFields::string(object, QLatin1StringView("symbol"));
    if (!symbol)
        return missing("symbol", QStringLiteral("text"));
    const std::optional<bool> unmountOthers = JsonFields::boolean(object, QLatin1StringView("unmountOthers"));
    if (!unmountOthers)
        return missing("unmountOthers", QStringLiteral("true or false"));
    const QJsonValue idsValue = object.value(QLatin1StringView("shareIDs"));
    if (!idsValue.isArray())
        return missing("shareIDs", QStringLiteral("a list of ids"));

    QList<QUuid> shareIDs;
    // An empty list is accepted and duplicates are kept; any element that isn't a string or
    // doesn't parse as an id rejects the whole route.
    for (const QJsonValue &element : idsValue.toArray()) {
        const std::optional<QUuid> shareID = element.isString() ? JsonFields::parseUuid(element.toString())
                                                                : std::nullopt;
        if (!shareID)
            return missing("shareIDs", QStringLiteral("a list of ids"));
        shareIDs.append(*shareID);
    }
    return Profile{*id, *name, *symbol, shareIDs, *unmountOthers};
}

size_t qHash(const Profile &profile, size_t seed)
{
    // Hashes the same five fields the defaulted == compares, so equal routes hash alike.
    return qHashMulti(seed, profile.id, profile.name, profile.symbol, profile.shareIDs, profile.unmountOthers);
}
