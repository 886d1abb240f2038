#include "ServerList.h"

#include <Text.h>

#include <QStringDecoder>

#include <algorithm>

namespace {

QString composed(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

// QString compares UTF-16 code units, which puts characters beyond the BMP before
// U+E000…U+FFFF; comparing UCS-4 keeps scalar-value order.
int compareScalars(const QString &a, const QString &b)
{
    const QList<uint> ua = a.toUcs4();
    const QList<uint> ub = b.toUcs4();
    const auto [ia, ib] = std::mismatch(ua.cbegin(), ua.cend(), ub.cbegin(), ub.cend());
    if (ia == ua.cend())
        return ib == ub.cend() ? 0 : -1;
    if (ib == ub.cend())
        return 1;
    return *ia < *ib ? -1 : 1;
}

bool listed(const QStringList &names, const QString &name)
{
    return std::any_of(names.cbegin(), names.cend(),
                       [&name](const QString &other) { return ServerList::sameName(other, name); });
}

} // namespace

bool ServerList::sameName(const QString &a, const QString &b)
{
    return a == b || composed(a) == composed(b);
}

void ServerList::sort(QList<DiscoveredServer> &servers)
{
    std::stable_sort(servers.begin(), servers.end(), [](const DiscoveredServer &a, const DiscoveredServer &b) {
        const int byName = compareScalars(composed(a.name.toLower()), composed(b.name.toLower()));
        if (byName != 0)
            return byName < 0;
        return compareScalars(a.proto.rawValue(), b.proto.rawValue()) < 0;
    });
}

QStringList ServerList::update(QList<DiscoveredServer> &servers, ShareProtocol proto, const QStringList &names)
{
    QStringList known;
    for (const DiscoveredServer &server : std::as_const(servers)) {
        if (server.proto == proto)
            known << server.name;
    }

    servers.removeIf([&](const DiscoveredServer &server) { return server.proto == proto && !listed(names, server.name); });

    QStringList added;
    for (const QString &name : names) {
        if (listed(known, name) || listed(added, name))
            continue;
        servers.append(DiscoveredServer{name, proto, std::nullopt, std::nullopt});
        added << name;
    }
    sort(servers);
    return added;
}

bool ServerList::resolve(QList<DiscoveredServer> &servers, ShareProtocol proto, const QString &name,
                         const QString &host, int port, const std::optional<QString> &path)
{
    const auto server = std::find_if(servers.begin(), servers.end(), [&](const DiscoveredServer &candidate) {
        return candidate.proto == proto && sameName(candidate.name, name);
    });
    if (server == servers.end())
        return false;
    const QString bare = host.endsWith(QLatin1Char('.')) ? host.chopped(1) : host;
    server->host = bare.isEmpty() ? std::nullopt : std::optional<QString>(bare);
    server->port = port > 0 ? std::optional<int>(port) : std::nullopt;
    server->path = path;
    return true;
}

std::optional<QString> ServerList::advertisedPath(ShareProtocol proto, const QList<QByteArray> &txt)
{
    if (proto != ShareProtocol::webdav)
        return std::nullopt;
    for (const QByteArray &entry : txt) {
        const qsizetype equals = entry.indexOf('=');
        if (equals < 0 || entry.left(equals).toLower() != "path")
            continue;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString value = utf8.decode(entry.mid(equals + 1));
        const bool control = std::any_of(value.cbegin(), value.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
        const QString folder = Text::trimmedSlashes(value);
        if (utf8.hasError() || control || folder.isEmpty())
            return std::nullopt;
        return folder;
    }
    return std::nullopt;
}
