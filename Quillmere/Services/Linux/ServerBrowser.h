#pragma once

#include "DiscoveredServer.h"

#include <QList>
#include <QObject>

#include <functional>
#include <optional>

// The file servers advertising themselves on the local network, for the share editor's
// "On this network" list. Rows are identified by DiscoveredServer::id; host and port are
// filled in once a server has been resolved.
class ServerBrowser : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Every server currently advertised, over all browsed protocols, sorted.
    QList<DiscoveredServer> servers() const { return m_servers; }
    // True from start() until a few seconds later, or until stop().
    bool isBrowsing() const { return m_browsing; }

    // Does nothing while already browsing.
    virtual void start() = 0;
    // Stops browsing and resolving; keeps servers().
    virtual void stop() = 0;

    // Where `server` lives now, asked afresh rather than taken from the list: a service
    // may move without a word to anybody who is not asking. `done` gets the server as that
    // answer describes it (its row follows), or none when no answer came in time. Every
    // call is answered exactly once, on `context`'s thread, unless `context` is gone first.
    using Located = std::function<void(const std::optional<DiscoveredServer> &server)>;
    virtual void locate(const DiscoveredServer &server, QObject *context, Located done) = 0;

Q_SIGNALS:
    void serversChanged();
    void isBrowsingChanged();

protected:
    // Announces every write, even one that changes nothing.
    void setServers(const QList<DiscoveredServer> &servers);
    void setBrowsing(bool browsing);

private:
    QList<DiscoveredServer> m_servers;
    bool m_browsing = false;
};
