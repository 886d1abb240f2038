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

std::optional<Profile> Profile::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();

    const std::optional<QUuid> id = JsonFields::uuid(object, QLatin1StringView("id"));
    const std::optional<QString> name = JsonFields::string(object, QLatin1StringView("name"));
    const std::optional<QString> symbol = JsonFields::string(object, QLatin1StringView("symbol"));
    const std::optional<bool> unmountOthers = JsonFields::boolean(object, QLatin1StringView("unmountOthers"));
    const QJsonValue idsValue = object.value(QLatin1StringView("shareIDs"));
    if (!id || !name || !symbol || !unmountOthers || !idsValue.isArray())
        return std::nullopt;

    QList<QUuid> shareIDs;
    for (const QJsonValue &element : idsValue.toArray()) {
        const std::optional<QUuid> shareID = element.isString() ? JsonFields::parseUuid(element.toString())
                                                                : std::nullopt;
        if (!shareID)
            return std::nullopt;
        shareIDs.append(*shareID);
    }
    return Profile{*id, *name, *symbol, shareIDs, *unmountOthers};
}
