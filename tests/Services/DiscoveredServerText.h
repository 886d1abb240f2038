/*
 * Renders a DiscoveredServer as readable text, so that a failing QCOMPARE on servers prints its
 * id, host, port and path.
 */
#pragma once

#include "DiscoveredServer.h"

#include <QString>
#include <QTest>

// A server as a failing comparison shows it.
inline QString describe(const DiscoveredServer &server)
{
    const QString none = QStringLiteral("(none)");
    return QStringLiteral("%1 at %2 port %3 path %4")
        .arg(server.id(), server.host.value_or(none), server.port ? QString::number(*server.port) : none,
             server.path.value_or(none));
}

// QTest finds this overload when a server comparison fails, and frees the returned string itself.
inline char *toString(const DiscoveredServer &server)
{
    return QTest::toString(describe(server));
}
