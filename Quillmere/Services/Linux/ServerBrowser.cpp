/*
 * Setters for subclasses: a servers write always notifies, while browsing notifies only on a real
 * change.
 */
#include "ServerBrowser.h"

void ServerBrowser::setServers(const QList<DiscoveredServer> &servers)
{
    m_servers = servers;
    Q_EMIT serversChanged();
}

void ServerBrowser::setBrowsing(bool browsing)
{
    if (m_browsing == browsing)
        return;
    m_browsing = browsing;
    Q_EMIT isBrowsingChanged();
}
