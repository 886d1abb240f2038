#pragma once

#include "DiscoveredServer.h"
#include "ShareProtocol.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The merge and sort rules of the "On this network" list, kept apart from the discovery
// service that feeds them.
namespace ServerList {

// Service names are the same when they are canonically equivalent.
bool sameName(const QString &a, const QString &b);

// By the name in lower case, then by the protocol's raw value, both by the Unicode scalar
// values of their composed forms; stable.
void sort(QList<DiscoveredServer> &servers);

// Takes the complete current set of one protocol's service names: drops that protocol's
// servers no longer named, appends the new names unresolved and sorts. Answers the names
// appended, in order, each once: they need resolving.
QStringList update(QList<DiscoveredServer> &servers, ShareProtocol proto, const QStringList &names);

// Records where a resolved service lives. The host loses one trailing "."; an empty host
// and a port of 0 or less count as none. False when the server is no longer listed.
bool resolve(QList<DiscoveredServer> &servers, ShareProtocol proto, const QString &name, const QString &host,
             int port, const std::optional<QString> &path = std::nullopt);

// The folder a WebDAV service's TXT record names under "path", without slashes at either
// end; none for other protocols, and for a value that is empty, "/" alone, not UTF-8 or
// holds control characters (it is written into the address as it stands).
std::optional<QString> advertisedPath(ShareProtocol proto, const QList<QByteArray> &txt);

} // namespace ServerList
