#pragma once

#include "DiscoveredServer.h"
#include "ShareProtocol.h"

#include <QList>
#include <QString>
#include <QStringList>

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
             int port);

} // namespace ServerList
