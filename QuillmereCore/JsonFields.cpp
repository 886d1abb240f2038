#include "JsonFields.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace JsonFields {

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parseUuid(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    if (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

QString dateText(const QDateTime &date)
{
    return date.toUTC().toString(Qt::ISODate);
}

std::optional<QDateTime> parseDate(const QString &text)
{
    // A full date and time with an explicit zone; Qt alone would also accept a bare date.
    static const QRegularExpression pattern(QStringLiteral(
        "^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?(Z|[+-]\\d{2}:?\\d{2})$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs).toUTC();
    if (!date.isValid())
        return std::nullopt;
    // Only what dateText() can write back: an offset may carry a date past either end of
    // the four-digit years, and the file would then hold a date no reader accepts.
    const int year = date.date().year();
    if (year < 1 || year > 9999)
        return std::nullopt;
    return date;
}

std::optional<QString> string(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<bool> boolean(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<QUuid> uuid(const QJsonObject &object, QLatin1StringView key)
{
    const std::optional<QString> text = string(object, key);
    if (!text)
        return std::nullopt;
    return parseUuid(*text);
}

std::optional<int> integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number)
        return std::nullopt;
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

QString problem(const QJsonObject &object, QLatin1StringView key, const QString &expected)
{
    const QString name = QStringLiteral("“") + key + QStringLiteral("”");
    if (!object.contains(key))
        return name + QStringLiteral(" is missing");
    return name + QStringLiteral(" isn’t ") + expected;
}

QByteArray withEscapedByteOrderMarks(QByteArray json)
{
    // UTF-8 cannot hold these three bytes but as U+FEFF, and the writer puts characters
    // outside the ASCII range only inside strings.
    return json.replace("\xEF\xBB\xBF", "\\ufeff");
}

} // namespace JsonFields
