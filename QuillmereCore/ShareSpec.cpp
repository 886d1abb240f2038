/*
 * Builds, prints, stores and hashes a saved share line. make() normalises what it is given: the
 * host is trimmed and unbracketed, the path loses its end slashes, and an empty name becomes a
 * default one. fromJson() keeps every field exactly as stored, so a line read from JSON can differ
 * from what make() would build. displayURL() gives text for the editor, url() builds the QUrl for
 * mounting, and effectivePort() and serverKey() identify the server a line reaches.
 */
#include "ShareSpec.h"

#include "Hashing.h"
#include "JsonFields.h"
#include "MountMatcher.h"
#include "ShareAddress.h"
#include "Text.h"

ShareSpec ShareSpec::make(const QUuid &id, const QString &name, ShareProtocol proto,
                          const QString &host, std::optional<int> port, const QString &path,
                          const QString &user, bool askEveryTime, bool keepConnected)
{
    ShareSpec spec;
    spec.id = id;
    spec.proto = proto;
    spec.port = port;

    spec.host = Text::trimmedBlanks(host);
    // Brackets are removed only as a pair: "[fe80::1]" gives "fe80::1", while "[fe80::1" stays as
    // it is.
    if (spec.host.startsWith(u'[') && spec.host.endsWith(u']'))
        spec.host = spec.host.mid(1, spec.host.size() - 2);

    spec.path = Text::trimmedSlashes(path);
    spec.user = user;
    spec.askEveryTime = askEveryTime;
    spec.keepConnected = keepConnected;
    // The name is taken after the path is trimmed, so that the default is computed from the stored
    // path.
    spec.name = name.isEmpty() ? defaultName(spec.path, spec.host) : name;
    return spec;
}

QString ShareSpec::defaultName(const QString &path, const QString &host)
{
    // Empty pieces are skipped, so "media//films/" gives "films", and a path made only of slashes
    // falls back to the host.
    const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? host : pieces.last();
}

QString ShareSpec::displayURL() const
{
    QString text = proto.urlScheme() + QStringLiteral("://");
    // The parts go in unescaped, unlike in ShareAddress::compose(). ShareDraft::editing() puts
    // this text into the editor's address field.
    if (proto.supportsUser() && !user.isEmpty())
        text += user + u'@';
    text += ShareAddress::bracketed(host);
    if (port)
        text += u':' + QString::number(*port);
    if (!path.isEmpty())
        text += u'/' + path;
    return text;
}

std::optional<QUrl> ShareSpec::url() const
{
    QUrl url;
    url.setScheme(proto.urlScheme());
    // Every setter clears the error of the one before, so each fallible part is checked at once.
    if (host.contains(u':')) {
        // An IPv6 zone ("%eth0") is written "%25eth0" inside the brackets.
        QString encoded = host;
        encoded.replace(u'%', QStringLiteral("%25"));
        url.setHost(u'[' + encoded + u']', QUrl::TolerantMode);
    } else {
        url.setHost(host, QUrl::DecodedMode);
    }
    if (!url.isValid())
        return std::nullopt;
    if (port) {
        url.setPort(*port);
        if (!url.isValid())
            return std::nullopt;
    }
    if (proto.supportsUser() && !user.isEmpty())
        url.setUserName(user, QUrl::DecodedMode);
    // The path always starts with '/', so an empty path gives the server root.
    url.setPath(u'/' + path, QUrl::DecodedMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

int ShareSpec::effectivePort() const
{
    // Example: an SMB line with no port gives 445, while an explicit 4450 is kept.
    return port.value_or(proto.defaultPort());
}

QString ShareSpec::serverKey() const
{
    // Lines with the same normalised host and the same effective port share a key, so "nas" with
    // no port and "nas" with port 445 over SMB map to one server.
    return MountMatcher::normalizeHost(host) + u':' + QString::number(effectivePort());
}

std::optional<ShareSpec> ShareSpec::parse(const QString &text)
{
    const ShareAddress::ParseResult result = ShareAddress::parse(text);
    if (!result.address)
        return std::nullopt;
    // Each call gives a fresh id, so parsing the same text twice gives specs that compare unequal.
    return result.address->spec();
}

QJsonObject ShareSpec::toJson() const
{
    QJsonObject object{
        {QLatin1String("id"), JsonFields::uuidText(id)},
        {QLatin1String("name"), name},
        {QLatin1String("proto"), proto.rawValue()},
        {QLatin1String("host"), host},
        {QLatin1String("path"), path},
        {QLatin1String("user"), user},
        {QLatin1String("askEveryTime"), askEveryTime},
        {QLatin1String("keepConnected"), keepConnected},
    };
    // The port key is written only when a port is set, and fromJson() reads a missing or null port
    // as no port.
    if (port)
        object.insert(QLatin1String("port"), *port);
    return object;
}

std::optional<ShareSpec> ShareSpec::fromJson(const QJsonValue &value, QString *problem)
{
    // Every failure passes through here, so `problem` is written only on failure and left
    // untouched on success.
    const auto fail = [problem](const QString &why) -> std::optional<ShareSpec> {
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
    const QString text = QStringLiteral("text");
    const QString flag = QStringLiteral("true or false");

    // Fields are checked in a fixed order, starting with the id, and only the first bad one is
    // reported.
    const std::optional<QUuid> id = JsonFields::uuid(object, QLatin1String("id"));
    if (!id)
        return missing("id", QStringLiteral("an id"));
    const std::optional<QString> name = JsonFields::string(object, QLatin1String("name"));
    if (!name)
        return missing("name", text);
    const std::optional<QString> protoText = JsonFields::string(object, QLatin1String("proto"));
    if (!protoText)
        return missing("proto", text);
    // Only the stored names are accepted here, not scheme aliases such as "http".
    const std::optional<ShareProtocol> proto = ShareProtocol::fromRawValue(*protoText);
    if (!proto)
        return missing("proto", QStringLiteral("a known protocol"));
    const std::optional<QString> host = JsonFields::string(object, QLatin1String("host"));
    if (!host)
        return missing("host", text);
    const std::optional<QString> path = JsonFields::string(object, QLatin1String("path"));
    if (!path)
        return missing("path", text);
    const std::optional<QString> user = JsonFields::string(object, QLatin1String("user"));
    if (!user)
        return missing("user", text);
    const std::optional<bool> askEveryTime = JsonFields::boolean(object, QLatin1String("askEveryTime"));
    if (!askEveryTime)
        return missing("askEveryTime", flag);
    const std::optional<bool> keepConnected = JsonFields::boolean(object, QLatin1String("keepConnected"));
    if (!keepConnected)
        return missing("keepConnected", flag);

    std::optional<int> port;
    const QJsonValue portValue = object.value(QLatin1String("port"));
    if (!portValue.isUndefined() && !portValue.isNull()) {
        port = JsonFields::integer(portValue);
        if (!port)
            return missing("port", QStringLiteral("a whole number"));
    }

    // Taken exactly as written: decoding does not normalise.
    ShareSpec spec;
    spec.id = *id;
    spec.name = *name;
    spec.proto = *proto;
    spec.host = *host;
    spec.port = port;
    spec.path = *path;
    spec.user = *user;
    spec.askEveryTime = *askEveryTime;
    spec.keepConnected = *keepConnected;
    return spec;
}

size_t qHash(const ShareSpec &spec, size_t seed)
{
    // Every field that operator== compares goes into the hash, the protocol as its integer value,
    // so equal specs hash equally.
    seed = qHashMulti(seed, spec.id, spec.name, int(spec.proto.value()), spec.host, spec.path, spec.user,
                      spec.askEveryTime, spec.keepConnected);
    return Hashing::optional(spec.port, seed);
}
