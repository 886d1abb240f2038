#include "ServerList.h"

#include <ShareAddress.h>
#include <Text.h>

#include <QSet>
#include <QStringDecoder>

#include <algorithm>

bool ServerList::SortKey::operator<(const SortKey &other) const
{
    // Scalar values, not UTF-16 units: those would put characters beyond the BMP before
    // U+E000…U+FFFF.
    if (name != other.name)
        return std::lexicographical_compare(name.cbegin(), name.cend(), other.name.cbegin(), other.name.cend());
    if (proto != other.proto)
        return proto < other.proto;
    return order < other.order;
}

QString ServerList::idOf(ShareProtocol proto, const QString &name)
{
    return DiscoveredServer{name, proto, std::nullopt, std::nullopt}.id();
}

qsizetype ServerList::indexOf(const SortKey &key) const
{
    return std::lower_bound(m_keys.cbegin(), m_keys.cend(), key) - m_keys.cbegin();
}

bool ServerList::add(ShareProtocol proto, const QString &name)
{
    const QString id = idOf(proto, name);
    if (m_index.contains(id))
        return false;
    SortKey key{name.toLower().normalized(QString::NormalizationForm_C).toUcs4(), proto.rawValue(), ++m_listed};
    const qsizetype at = indexOf(key);
    m_servers.insert(at, DiscoveredServer{name, proto, std::nullopt, std::nullopt});
    m_keys.insert(at, key);
    m_index.insert(id, std::move(key));
    return true;
}

bool ServerList::remove(ShareProtocol proto, const QString &name)
{
    const auto key = m_index.constFind(idOf(proto, name));
    if (key == m_index.cend())
        return false;
    const qsizetype at = indexOf(*key);
    m_servers.removeAt(at);
    m_keys.removeAt(at);
    m_index.erase(key);
    return true;
}

ServerList::Changes ServerList::update(ShareProtocol proto, const QStringList &names)
{
    Changes changes;
    const QSet<QString> named(names.cbegin(), names.cend());
    for (const DiscoveredServer &server : std::as_const(m_servers)) {
        if (server.proto == proto && !named.contains(server.name))
            changes.removed << server.name;
    }
    for (const QString &name : std::as_const(changes.removed))
        remove(proto, name);
    for (const QString &name : names) {
        if (add(proto, name))
            changes.added << name;
    }
    return changes;
}

const DiscoveredServer *ServerList::find(ShareProtocol proto, const QString &name) const
{
    const auto key = m_index.constFind(idOf(proto, name));
    return key == m_index.cend() ? nullptr : &m_servers.at(indexOf(*key));
}

bool ServerList::resolve(ShareProtocol proto, const QString &name, const QString &host, int port,
                         const std::optional<QString> &path)
{
    const auto key = m_index.constFind(idOf(proto, name));
    if (key == m_index.cend())
        return false;
    DiscoveredServer &server = m_servers[indexOf(*key)];
    server = located(server, host, port, path);
    return true;
}

DiscoveredServer ServerList::located(DiscoveredServer server, const QString &host, int port,
                                     const std::optional<QString> &path)
{
    const QString bare = host.endsWith(QLatin1Char('.')) ? host.chopped(1) : host;
    server.host = bare.isEmpty() ? std::nullopt : std::optional<QString>(bare);
    server.port = port > 0 ? std::optional<int>(port) : std::nullopt;
    server.path = path;
    return server;
}

std::optional<QString> ServerList::advertisedPath(ShareProtocol proto, const QList<QByteArray> &txt)
{
    if (proto != ShareProtocol::webdav)
        return std::nullopt;
    // Only the first occurrence of a key counts, also one without a value.
    const auto entry = std::find_if(txt.cbegin(), txt.cend(), [](const QByteArray &entry) {
        return entry.split('=').first().toLower() == "path";
    });
    const qsizetype equals = entry == txt.cend() ? -1 : entry->indexOf('=');
    if (equals < 0)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString value = utf8.decode(entry->mid(equals + 1));
    if (utf8.hasError())
        return std::nullopt;
    // An address ends its path at a query or a fragment.
    value.truncate(std::find_if(value.cbegin(), value.cend(), [](QChar c) { return c == u'?' || c == u'#'; })
                   - value.cbegin());
    // The folder is written into the address as text, so what its escapes stand for is
    // what has to pass; an escape that stands for no text leaves no folder to trust.
    const std::optional<QString> decoded = Text::strictlyPercentDecoded(value);
    if (!decoded)
        return std::nullopt;
    // Characters that are not seen, or that turn or break the line, would make the
    // address read otherwise than it goes.
    const QList<uint> points = decoded->toUcs4();
    const bool hidden = std::any_of(points.cbegin(), points.cend(), [](uint c) {
        const QChar::Category category = QChar::category(char32_t(c));
        return category == QChar::Other_Control || category == QChar::Other_Format
            || category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
    });
    const QString folder = Text::trimmedSlashes(*decoded);
    if (hidden || folder.trimmed().isEmpty())
        return std::nullopt;
    // A folder the address cannot carry as it is would make the pick write another one.
    if (!ShareAddress::compose(proto, {}, QStringLiteral("localhost"), std::nullopt, folder))
        return std::nullopt;
    return folder;
}
