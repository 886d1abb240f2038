#pragma once

#include "ServerBrowser.h"

// A browser whose findings the test sets.
class FakeServerBrowser : public ServerBrowser
{
public:
    int starts = 0;
    int stops = 0;

    void start() override
    {
        ++starts;
        setBrowsing(true);
    }
    void stop() override
    {
        ++stops;
        setBrowsing(false);
    }
    void found(const QList<DiscoveredServer> &servers) { setServers(servers); }
    void quiet() { setBrowsing(false); }
};
