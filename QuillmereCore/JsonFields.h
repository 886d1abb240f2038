#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

// Strict readers for the saved records: a missing key or a value of the wrong type gives
// none, and the caller rejects the whole record. Nothing is coerced.
namespace JsonFields {

// Upper-case, hyphenated, without braces: the form every saved file uses.
QString uuidText(const QUuid &id);
// Standard 36-character hyphenated form, either letter case; anything else gives none.
std::optional<QUuid> parseUuid(const QString &text);

// ISO 8601 in UTC with a "Z", whole seconds.
QString dateText(const QDateTime &date);
// ISO 8601 with a "Z" or an offset, with or without fractional seconds.
std::optional<QDateTime> parseDate(const QString &text);

std::optional<QString> string(const QJsonObject &object, QLatin1StringView key);
std::optional<bool> boolean(const QJsonObject &object, QLatin1StringView key);
std::optional<QUuid> uuid(const QJsonObject &object, QLatin1StringView key);
// A JSON number that is a whole number within the range of int.
std::optional<int> integer(const QJsonValue &value);

// JSON text as it is written to a file, with every byte-order mark (U+FEFF) written as the
// escape "\ufeff": Qt's reader drops one that opens a string raw, so a name or a host
// beginning with it would read back different.
QByteArray withEscapedByteOrderMarks(QByteArray json);

// Why a key of a record could not be taken, for the user: "“host” is missing" or
// "“port” isn’t a whole number" (`expected` names what it should be).
QString problem(const QJsonObject &object, QLatin1StringView key, const QString &expected);

} // namespace JsonFields
