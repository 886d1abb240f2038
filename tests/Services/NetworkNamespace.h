#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <net/if.h>

// True inside the network namespace a test wrapper (in-netns, live-run) made for the test:
// the wrapper says so, and a fresh namespace has nothing but its loopback interface.
inline bool inOwnNetworkNamespace()
{
    if (qgetenv("QUILLMERE_TEST_NAMESPACES") != "1")
        return false;
    struct if_nameindex *interfaces = ::if_nameindex();
    bool onlyLoopback = interfaces != nullptr;
    for (struct if_nameindex *i = interfaces; i && i->if_index != 0; ++i)
        onlyLoopback = onlyLoopback && qstrcmp(i->if_name, "lo") == 0;
    ::if_freenameindex(interfaces);
    return onlyLoopback;
}
