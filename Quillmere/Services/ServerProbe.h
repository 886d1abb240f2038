#pragma once

#include "ShareProtocol.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// One timed TCP connect to a server.
class ServerProbe
{
public:
    using Done = std::function<void(std::optional<double> latencyMs)>;

    virtual ~ServerProbe() = default;

    // Answers once, on context's thread: the connect time in milliseconds, or none when
    // the server did not answer within `timeout` seconds.
    virtual void tcp(const QString &host, int port, double timeout, QObject *context, Done done) = 0;
    // Answers once, on context's thread: the time until the server's file service replied
    // to a request of the protocol on a fresh connection, or none when it did not within
    // `timeout` seconds. A server whose service hangs still takes connections.
    virtual void service(const QString &host, int port, ShareProtocol proto, double timeout, QObject *context,
                         Done done) = 0;
};
