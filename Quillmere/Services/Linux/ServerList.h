#pragma once

#include "DiscoveredServer.h"
#include "ShareProtocol.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The "On this network" list, kept sorted as services come and go. A crowded network
// announces thousands of services one at a time, so each change costs a lookup and one
// insertion, not a pass over the whole list: a service's identity and sort key are worked
// out once, when it is first listed.
//
// A row is one service: the exact name the network announced, for one protocol. Names that
// only look alike (other letter case, another Unicode form of the same text) are other
// services and keep rows of their own, so a look-alike never takes over a server's row.
class ServerList
{
public:
    // By the name in lower case, then by the protocol's raw value, both by the Unicode scalar
    // values of their composed forms; servers equal in both keep the order they were listed in.
    const QList<DiscoveredServer> &servers() const { return m_servers; }
    qsizetype size() const { return m_servers.size(); }

    // Lists a service, unresolved; false when it is listed already.
    bool add(ShareProtocol proto, const QString &name);
    // False when it was not listed.
    bool remove(ShareProtocol proto, const QString &name);
    // Takes the complete current set of one protocol's service names: drops that protocol's
    // servers no longer named and lists the new names. Answers the names listed anew, in
    // order, each once, and the names dropped.
    struct Changes
    {
        QStringList added;
        QStringList removed;
    };
    Changes update(ShareProtocol proto, const QStringList &names);

    // The listed service, or none.
    const DiscoveredServer *find(ShareProtocol proto, const QString &name) const;
    // Records where a resolved service lives. The host loses one trailing "."; an empty host
    // and a port of 0 or less count as none. False when the server is no longer listed.
    bool resolve(ShareProtocol proto, const QString &name, const QString &host, int port,
                 const std::optional<QString> &path = std::nullopt);
    // `server` where a resolve says it lives, by the same rules.
    static DiscoveredServer located(DiscoveredServer server, const QString &host, int port,
                                    const std::optional<QString> &path);

    // The folder a WebDAV service's TXT record names under "path", read as the path of a URL:
    // up to any "?" or "#", percent-decoded, without slashes at either end. The record's
    // entries come in their order on the wire, where only a key's first occurrence counts.
    // None for other
    // protocols, and for a value that is not UTF-8 (also once decoded), holds control or
    // format characters or line and paragraph separators once decoded, leaves no folder
    // (empty, "/" alone, blanks only, a query or fragment alone), or would not read back the
    // same out of an address.
    static std::optional<QString> advertisedPath(ShareProtocol proto, const QList<QByteArray> &txt);

private:
    struct SortKey
    {
        QList<uint> name; // lower case, composed, as scalar values
        QString proto;
        quint64 order = 0; // when it was listed
        bool operator<(const SortKey &other) const;
    };

    static QString idOf(ShareProtocol proto, const QString &name);
    qsizetype indexOf(const SortKey &key) const;

    QList<DiscoveredServer> m_servers;
    QList<SortKey> m_keys; // m_keys[i] sorts m_servers[i]
    QHash<QString, SortKey> m_index; // by DiscoveredServer::id
    quint64 m_listed = 0;
};
