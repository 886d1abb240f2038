/*
 * Turns typed share addresses into parts, and parts back into address text. parse() strips
 * invisible characters and trims the text. It turns \\server\share and //server/share into smb
 * URLs and takes the protocol from the scheme, using smb when there is none. It then splits off
 * the user info, the bracketed or colon-separated host and port, and the path, decoding each part.
 * compose() goes the other way, percent-escaping any character that would end or split a part, and
 * returns text only when parse() reads it back as the same parts. A password in the user info is
 * never stored; hadPassword only records that one was there.
 */
#include "ShareAddress.h"

#include "ShareSpec.h"
#include "Text.h"

#include <QUuid>

namespace {

// A port written in decimal with an optional sign, within 1 to 65535; none otherwise.
std::optional<int> portNumber(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    // One leading sign is consumed: "+445" gives 445, any "-" value is refused at the end, and a
    // bare sign leaves no digits and gives none.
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
    // Example: "70000" is capped at 65536 during the loop and refused here, and so is "0".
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

// A part of the address as the line keeps it: decoded, and without invisible characters
// (typed, pasted or written as escapes).
QString decodedPart(const QString &part)
{
    return Text::withoutInvisibles(Text::percentDecoded(part));
}

// Whether the parser, reading `c` inside a part of an address, would take it for something else.
enum class Part { user, host, path };

bool needsEscape(QChar c, Part part, ShareProtocol proto)
{
    const char16_t u = c.unicode();
    // Escapes are decoded, and control characters have no place in the text of a field.
    if (u == u'%' || c.category() == QChar::Other_Control)
        return true;
    // A WebDAV address ends at its query or fragment.
    if ((u == u'?' || u == u'#') && (proto == ShareProtocol::webdav || proto == ShareProtocol::webdavs))
        return true;
    // Path characters pass unescaped apart from '%', controls and WebDAV's '?' and '#', because
    // parse() splits the authority from the path at the first '/' only.
    switch (part) {
    case Part::user:
        // In the user, ':' would start a password, '/' would end the authority and '@' would shift
        // where the host begins.
        return u == u'/' || u == u':' || u == u'@';
    case Part::host:
        // A ':' in the host stays as it is because compose() brackets such a host, while '[' and
        // ']' would upset how the brackets are read.
        return u == u'/' || u == u'@' || u == u'[' || u == u']';
    case Part::path:
        return false;
    }
    return false;
}

QString escaped(const QString &text, Part part, ShareProtocol proto)
{
    QString result;
    result.reserve(text.size());
    // The text is trimmed as a whole, which would take blanks from the end of the path.
    qsizetype keptEnd = text.size();
    if (part == Part::path) {
        // Example: the path "docs  " keeps "docs" and escapes both trailing blanks as %20, so
        // parse() trimming the whole text cannot drop them.
        while (keptEnd > 0 && text.at(keptEnd - 1).isSpace())
            --keptEnd;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair counts as one character so that its UTF-8 bytes are escaped together; a
        // high surrogate at the very end is taken alone.
        const qsizetype width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QStringView character = QStringView(text).sliced(i, width);
        if (i >= keptEnd || needsEscape(text.at(i), part, proto)) {
            // Each UTF-8 byte becomes an upper-case %XX: a space gives %20 and "é" gives %C3%A9.
            for (const char byte : character.toUtf8())
                result += QStringLiteral("%%1").arg(uchar(byte), 2, 16, QLatin1Char('0')).toUpper();
        } else {
            result += character;
        }
        // Steps past the low surrogate that was already copied or escaped with its pair.
        i += width - 1;
    }
    return result;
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
    case Kind::unclosedBracket:
        return QStringLiteral("Add the closing “]” after the server’s address");
    }
    return {};
}

ShareAddress::ParseResult ShareAddress::parse(const QString &input)
{
    const auto failure = [](const Problem &problem) { return ParseResult{std::nullopt, problem}; };

    // Invisible characters are removed before trimming, so one sitting at an end cannot keep the
    // blanks inside it from being trimmed.
    const QString text = urlForm(Text::withoutInvisibles(input).trimmed());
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

    // The first '/' ends the authority. The path keeps its leading slash until trimmedSlashes()
    // removes it below.
    const qsizetype slash = rest.indexOf(u'/');
    const QString authority = slash >= 0 ? rest.left(slash) : rest;
    const QString pathPart = slash >= 0 ? rest.mid(slash) : QString();

    ShareAddress address;
    address.proto = *proto;

    QString hostAndPort = authority;
    // The last '@' splits the user info from the host, so in "a@b@nas" the user is "a@b" and the
    // host is "nas".
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0) {
        const QString userInfo = authority.left(at);
        hostAndPort = authority.mid(at + 1);
        const qsizetype colon = userInfo.indexOf(u':');
        address.user = decodedPart(colon >= 0 ? userInfo.left(colon) : userInfo);
        // Only a non-empty password counts: "bob:@nas" leaves hadPassword false. The password text
        // itself is never kept.
        address.hadPassword = colon >= 0 && colon + 1 < userInfo.size();
    }

    QString host;
    std::optional<QString> portText;
    // A bracketed host runs up to the first ']'. A port follows only if ':' comes right after it;
    // any other text after the bracket is not read.
    if (hostAndPort.startsWith(u'[')) {
        const qsizetype close = hostAndPort.indexOf(u']');
        if (close < 0)
            return failure(Problem::unclosedBracket());
        host = hostAndPort.mid(1, close - 1);
        if (hostAndPort.size() > close + 1 && hostAndPort.at(close + 1) == u':')
            portText = hostAndPort.mid(close + 2);
    } else if (hostAndPort.count(u':') == 1) {
        // Exactly one colon means host and port: "nas:4450" gives the host "nas" and the port text
        // "4450".
        const qsizetype colon = hostAndPort.indexOf(u':');
        host = hostAndPort.left(colon);
        portText = hostAndPort.mid(colon + 1);
    } else {
        // No colon, or two or more as in an unbracketed "fe80::1", leaves the whole text as the
        // host with no port.
        host = hostAndPort;
    }

    address.host = Text::trimmedBlanks(decodedPart(host));
    if (address.host.isEmpty())
        return failure(Problem::missingHost());

    // An empty port text, as in "nas:", leaves the port unset instead of failing.
    if (portText && !portText->isEmpty()) {
        address.port = portNumber(*portText);
        if (!address.port)
            return failure(Problem::badPort(*portText));
    }

    address.path = Text::trimmedSlashes(decodedPart(pathPart));
    // NFS takes no user, so a user typed for it is dropped after parsing.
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
    // Example: "fe80::1" gives "[fe80::1]", while "nas" and an already bracketed host are returned
    // unchanged.
    if (host.contains(u':') && !host.startsWith(u'['))
        return u'[' + host + u']';
    return host;
}

std::optional<QString> ShareAddress::compose(ShareProtocol proto, const QString &user, const QString &host,
                                            std::optional<int> port, const QString &path)
{
    QString text = proto.urlScheme() + QStringLiteral("://");
    // NFS leaves the user out even when one is given, and the read-back check below compares
    // against this kept value.
    const QString kept = proto.supportsUser() ? user : QString();
    if (!kept.isEmpty())
        text += escaped(kept, Part::user, proto) + u'@';
    const QString hostText = escaped(host, Part::host, proto);
    // Whether to bracket is decided from the raw host, since escaping leaves ':' as it is.
    text += host.contains(u':') ? u'[' + hostText + u']' : hostText;
    if (port)
        text += u':' + QString::number(*port);
    text += u'/' + escaped(path, Part::path, proto);

    // What the escapes cannot carry (a host with blanks at its ends, say) would be read back
    // as another address.
    const std::optional<ShareAddress> read = parse(text).address;
    // The port is compared as an optional, so a port written out explicitly must also read back as
    // explicit.
    if (!read || read->host != host || read->port != port || read->user != kept || read->path != path)
        return std::nullopt;
    return text;
}

QString ShareAddress::replacingScheme(const QString &input, ShareProtocol proto)
{
    const QString text = urlForm(Text::withoutInvisibles(input).trimmed());
    const qsizetype separator = text.indexOf(QLatin1String("://"));
    return proto.urlScheme() + QStringLiteral("://") + (separator >= 0 ? text.mid(separator + 3) : text);
}
