#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The computer's network path as the kernel's routing tables show it: usable when a
// default route leads out through an interface that is up.
struct NetworkPath
{
    bool satisfied = false;
    // The interfaces that are up and have a link, loopback left out, in the kernel's order.
    QStringList interfaces;

    QString signature() const;
    bool operator==(const NetworkPath &) const = default;

    // Reads the kernel's links and routes now. Talks to the kernel only, never the network.
    static NetworkPath current();
};

// Builds a NetworkPath from rtnetlink link and route messages (RTM_NEWLINK, RTM_NEWROUTE),
// one datagram at a time. Anything else, and anything malformed, is skipped.
class NetlinkPathReader
{
public:
    void read(QByteArrayView datagram);
    NetworkPath path() const;

private:
    struct Link
    {
        int index = 0;
        QString name;
        unsigned flags = 0;
    };
    struct Route
    {
        QList<int> outputs;
    };

    void readLink(QByteArrayView payload);
    void readRoute(QByteArrayView payload);
    bool usable(const Link &link) const;

    QList<Link> m_links;
    QList<Route> m_defaultRoutes;
};
