#include "ShareAddress.h"

#include "ShareSpec.h"
#include "TextTrim.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QUuid>

namespace {

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Percent-decoded text, or the text unchanged when an escape is malformed or the
// decoded bytes are not UTF-8: a typing mistake never stops the parse.
QString percentDecoded(const QString &text)
{
    if (!text.contains(u'%'))
        return text;
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (text.at(i) != u'%') {
            qsizetype end = i;
            while (end < text.size() && text.at(end) != u'%')
                ++end;
            bytes += QStringView(text).sliced(i, end - i).toUtf8();
            i = end;
            continue;
        }
        const int high = i + 2 < text.size() ? hexValue(text.at(i + 1)) : -1;
        const int low = high >= 0 ? hexValue(text.at(i + 2)) : -1;
        if (low < 0)
            return text;
        bytes += char(high * 16 + low);
        i += 3;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return text;
    return decoded;
}

// A port written in decimal with an optional sign, within 1 to 65535; none otherwise.
std::optional<int> portNumber(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    int value = 0;
    for (; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        // Anything past the range is refused anyway; stop growing before it could overflow.
        value = qMin(value * 10 + (u - u'0'), 65536);
    }
    if (negative || value < 1 || value > 65535)
        return std::nullopt;
    return value;
}

// The network-path forms in URL form: \\server\share and //server/share are SMB.
QString urlForm(const QString &text)
{
    if (text.startsWith(QLatin1String("\\\\"))) {
        QString rest = text.mid(2);
        rest.replace(u'\\', u'/');
        return QStringLiteral("smb://") + rest;
    }
    if (text.startsWith(QLatin1String("//")))
        return QStringLiteral("smb:") + text;
    return text;
}

} // namespace

QString ShareAddress::Problem::message() const
{
    switch (kind) {
    case Kind::unsupportedScheme:
        return QStringLiteral("“%1://” isn’t a file-sharing address").arg(payload);
    case Kind::badPort:
        return QStringLiteral("“%1” isn’t a port number").arg(payload);
    case Kind::empty:
        return QStringLiteral("Type or paste an address");
    case Kind::missingHost:
        return QStringLiteral("Add a server name");
    }
    return {};
}

ShareAddress::ParseResult ShareAddress::parse(const QString &input)
{
    const auto failure = [](const Problem &problem) { return ParseResult{std::nullopt, problem}; };

    const QString text = urlForm(input.trimmed());
    if (text.isEmpty())
        return failure(Problem::empty());

    QString scheme = QStringLiteral("smb");
    QString rest = text;
    if (const qsizetype separator = text.indexOf(QLatin1String("://")); separator >= 0) {
        scheme = text.left(separator);
        rest = text.mid(separator + 3);
    }
    const std::optional<ShareProtocol> proto = ShareProtocol::fromScheme(scheme);
    if (!proto)
        return failure(Problem::unsupportedScheme(scheme));

    if (*proto == ShareProtocol::webdav || *proto == ShareProtocol::webdavs) {
        for (qsizetype i = 0; i < rest.size(); ++i) {
            if (rest.at(i) == u'?' || rest.at(i) == u'#') {
                rest.truncate(i);
                break;
            }
        }
    }

    const qsizetype slash = rest.indexOf(u'/');
    const QString authority = slash >= 0 ? rest.left(slash) : rest;
    const QString pathPart = slash >= 0 ? rest.mid(slash) : QString();

    ShareAddress address;
    address.proto = *proto;

    QString hostAndPort = authority;
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0) {
        const QString userInfo = authority.left(at);
        hostAndPort = authority.mid(at + 1);
        const qsizetype colon = userInfo.indexOf(u':');
        address.user = percentDecoded(colon >= 0 ? userInfo.left(colon) : userInfo);
        address.hadPassword = colon >= 0 && colon + 1 < userInfo.size();
    }

    QString host;
    std::optional<QString> portText;
    if (hostAndPort.startsWith(u'[')) {
        const qsizetype close = hostAndPort.indexOf(u']');
        if (close < 0)
            return failure(Problem::missingHost());
        host = hostAndPort.mid(1, close - 1);
        if (hostAndPort.size() > close + 1 && hostAndPort.at(close + 1) == u':')
            portText = hostAndPort.mid(close + 2);
    } else if (hostAndPort.count(u':') == 1) {
        const qsizetype colon = hostAndPort.indexOf(u':');
        host = hostAndPort.left(colon);
        portText = hostAndPort.mid(colon + 1);
    } else {
        host = hostAndPort;
    }

    address.host = TextTrim::trimmedBlanks(percentDecoded(host));
    if (address.host.isEmpty())
        return failure(Problem::missingHost());

    if (portText && !portText->isEmpty()) {
        address.port = portNumber(*portText);
        if (!address.port)
            return failure(Problem::badPort(*portText));
    }

    address.path = TextTrim::trimmedSlashes(percentDecoded(pathPart));
    if (!address.proto.supportsUser())
        address.user.clear();
    return ParseResult{address, std::nullopt};
}

ShareSpec ShareAddress::spec() const
{
    return ShareSpec::make(QUuid::createUuid(), QString(), proto, host, port, path, user,
                           /*askEveryTime*/ false, /*keepConnected*/ true);
}

QString ShareAddress::bracketed(const QString &host)
{
    if (host.contains(u':') && !host.startsWith(u'['))
        return u'[' + host + u']';
    return host;
}

QString ShareAddress::replacingScheme(const QString &input, ShareProtocol proto)
{
    const QString text = input.trimmed();
    QString rest = text;
    if (text.startsWith(QLatin1String("\\\\"))) {
        rest = text.mid(2);
        rest.replace(u'\\', u'/');
    } else if (text.startsWith(QLatin1String("//"))) {
        rest = text.mid(2);
    } else if (const qsizetype separator = text.indexOf(QLatin1String("://")); separator >= 0) {
        rest = text.mid(separator + 3);
    }
    return proto.urlScheme() + QStringLiteral("://") + rest;
}
