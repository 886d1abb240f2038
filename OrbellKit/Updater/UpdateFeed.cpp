/*
 * Converts between the update feed's JSON and UpdateFeed. Local helpers answer each field with
 * nested optionals, which tells an absent or null optional field apart from one of the wrong type.
 * The first is accepted as none, while the second makes decode refuse the whole feed, as does a
 * missing required field or an unsafe version. encode writes back only the fields that are
 * present.
 */
#include "UpdateFeed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// The value under `key` when it is a string; none when missing or null; a failure (the
// outer optional empty) for any other type.
std::optional<std::optional<QString>> optionalText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // Absent and explicit null are treated alike, so {"notes": null} decodes as no notes.
    if (value.isUndefined() || value.isNull())
        return std::optional<QString>();
    if (!value.isString())
        return std::nullopt;
    return std::optional<QString>(value.toString());
}

std::optional<QString> requiredText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    constexpr qint64 invalid = std::numeric_limits<qint64>::min();
    // toInteger returns the fallback for a number that is not whole or lies outside qint64, so 1.5
    // or 1e30 is refused. Because the fallback doubles as the marker, a length of exactly the
    // qint64 minimum is refused as well.
    const qint64 whole = value.toInteger(invalid);
    if (whole == invalid)
        return std::nullopt;
    return whole;
}

std::optional<std::optional<UpdateFeed::Download>> decodeDownload(const QJsonValue &value)
{
    // A feed without a download, or with a null one, still decodes; it just offers no archive.
    if (value.isUndefined() || value.isNull())
        return std::optional<UpdateFeed::Download>();
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto url = requiredText(object, QStringLiteral("url"));
    const auto signature = requiredText(object, QStringLiteral("edSignature"));
    const auto length = integer(object.value(QStringLiteral("length")));
    // One missing or mistyped field refuses the whole download object, and through it the feed.
    if (!url || !signature || !length)
        return std::nullopt;
    return std::optional<UpdateFeed::Download>(UpdateFeed::Download{*url, *length, *signature});
}

} // namespace

std::optional<UpdateFeed> UpdateFeed::decode(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    const auto version = requiredText(object, QStringLiteral("version"));
    const auto url = requiredText(object, QStringLiteral("url"));
    const auto notes = optionalText(object, QStringLiteral("notes"));
    const auto minimum = optionalText(object, QStringLiteral("minimumSystemVersion"));
    const auto download = decodeDownload(object.value(QStringLiteral("download")));
    // Each outer optional must be set, while the inner ones may be empty. The version is checked
    // only once it is known to be a string.
    if (!version || !url || !notes || !minimum || !download || !isSafeVersion(*version))
        return std::nullopt;
    return UpdateFeed{*version, *url, *notes, *minimum, *download};
}

QByteArray UpdateFeed::encode() const
{
    // Absent optionals are left out rather than written as null; decode reads both as none.
    QJsonObject object{{QStringLiteral("version"), version}, {QStringLiteral("url"), url}};
    if (notes)
        object.insert(QStringLiteral("notes"), *notes);
    if (minimumSystemVersion)
        object.insert(QStringLiteral("minimumSystemVersion"), *minimumSystemVersion);
    if (download) {
        object.insert(QStringLiteral("download"),
                      QJsonObject{{QStringLiteral("url"), download->url},
                                  {QStringLiteral("length"), download->length},
                                  {QStringLiteral("edSignature"), download->edSignature}});
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

bool UpdateFeed::isSafeVersion(const QString &version)
{
    // \A and \z anchor the whole string, unlike ^ and $, which allow a trailing newline.
    // “1.2.3-beta” passes, “.1” fails on its first character and “1..2” fails the second test.
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9][A-Za-z0-9._+-]{0,63}\\z"));
    return pattern.match(version).hasMatch() && !version.contains(QStringLiteral(".."));
}
