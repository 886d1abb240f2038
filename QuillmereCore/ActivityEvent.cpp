/*
 * Converts signal-log events to and from JSON. Kinds map to fixed strings and back, toJson builds
 * an object, and encode writes a whole list as text with each event's keys in a fixed order.
 * fromJson rejects any object that lacks a required field or carries an unknown kind or a bad
 * date. qHash covers every field, so equal events hash alike.
 */
#include "ActivityEvent.h"

#include "Hashing.h"
#include "JsonFields.h"

#include <QJsonArray>
#include <QJsonDocument>

QList<ActivityEvent::Kind> ActivityEvent::allKinds()
{
    // kindFromRawValue searches only this list, so a kind left out here could still be written but
    // never read back.
    return {Kind::mounted, Kind::unmounted, Kind::dropped,  Kind::recovered, Kind::failed,
            Kind::serverDown, Kind::serverUp, Kind::profile, Kind::info};
}

QString ActivityEvent::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::mounted: return QStringLiteral("mounted");
    case Kind::unmounted: return QStringLiteral("unmounted");
    case Kind::dropped: return QStringLiteral("dropped");
    case Kind::recovered: return QStringLiteral("recovered");
    case Kind::failed: return QStringLiteral("failed");
    case Kind::serverDown: return QStringLiteral("serverDown");
    case Kind::serverUp: return QStringLiteral("serverUp");
    case Kind::profile: return QStringLiteral("profile");
    case Kind::info: return QStringLiteral("info");
    }
    return {};
}

std::optional<ActivityEvent::Kind> ActivityEvent::kindFromRawValue(const QString &raw)
{
    for (const Kind kind : allKinds()) {
        if (raw == rawValue(kind))
            return kind;
    }
    return std::nullopt;
}

QJsonObject ActivityEvent::toJson() const
{
    QJsonObject object{
        {QStringLiteral("id"), JsonFields::uuidText(id)},
        {QStringLiteral("date"), JsonFields::dateText(date)},
        {QStringLiteral("kind"), rawValue(kind)},
        {QStringLiteral("message"), message},
    };
    if (shareName)
        object.insert(QStringLiteral("shareName"), *shareName);
    return object;
}

namespace {

// A JSON string literal, escaped as the JSON writer escapes it.
QByteArray quoted(const QString &text)
{
    // Wrapping the text in a one-element array lets Qt's writer do the escaping; mid then strips
    // the brackets, so "a" gives the array ["a"] and keeps "a" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

QByteArray ActivityEvent::encode(const QList<ActivityEvent> &events)
{
    QByteArray out = "[";
    for (const ActivityEvent &event : events) {
        // out.size() exceeds 1 only after the first event is written, so commas go between events
        // only; an empty list gives [].
        if (out.size() > 1)
            out += ',';
        out += "{\"id\":" + quoted(JsonFields::uuidText(event.id));
        out += ",\"date\":" + quoted(JsonFields::dateText(event.date));
        out += ",\"kind\":" + quoted(rawValue(event.kind));
        if (event.shareName)
            out += ",\"shareName\":" + quoted(*event.shareName);
        out += ",\"message\":" + quoted(event.message) + '}';
    }
    return out + ']';
}

size_t qHash(const ActivityEvent &event, size_t seed)
{
    seed = qHashMulti(seed, event.id, event.date, int(event.kind), event.message);
    // The optional shareName is hashed last, so an event with no name and one with an empty name
    // hash apart.
    return Hashing::optional(event.shareName, seed);
}

std::optional<ActivityEvent> ActivityEvent::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();

    const std::optional<QUuid> id = JsonFields::uuid(object, QLatin1StringView("id"));
    const std::optional<QString> dateText = JsonFields::string(object, QLatin1StringView("date"));
    const std::optional<QString> kindText = JsonFields::string(object, QLatin1StringView("kind"));
    const std::optional<QString> message = JsonFields::string(object, QLatin1StringView("message"));
    // Any missing or mistyped required key rejects the whole event; nothing is defaulted.
    if (!id || !dateText || !kindText || !message)
        return std::nullopt;

    const std::optional<QDateTime> date = JsonFields::parseDate(*dateText);
    const std::optional<Kind> kind = kindFromRawValue(*kindText);
    if (!date || !kind)
        return std::nullopt;

    std::optional<QString> shareName;
    const QJsonValue shareValue = object.value(QLatin1StringView("shareName"));
    // shareName may be absent or null, both giving none; any other non-string type rejects the
    // event.
    if (shareValue.isString())
        shareName = shareValue.toString();
    else if (!shareValue.isNull() && !shareValue.isUndefined())
        return std::nullopt;

    return ActivityEvent{*id, *date, *kind, shareName, *message};
}
