#pragma once

#include "ShareProtocol.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Timed TCP connections to a server.
namespace Probe {

using Done = std::function<void(std::optional<double> latencyMs)>;

// Answers through `done`, exactly once, on `context`'s thread: the connect latency in
// milliseconds (monotonic clock), or none when the connection is refused, fails, the
// host does not resolve, the port is out of range, or `timeout` seconds pass first.
// The port is clamped into 0...65535 first.
// Sends and reads nothing.
void tcp(const QString &host, int port, double timeout, QObject *context, Done done);

// Sends `request` once connected and waits for the service's first reply (any bytes, or the
// connection closed by the server): the latency is the time until that reply. A server whose
// process is stopped still completes the handshake, and only this tells it apart.
void request(const QString &host, int port, const QByteArray &request, double timeout, QObject *context, Done done);

// The smallest request a server of the protocol answers.
QByteArray hello(ShareProtocol proto);

} // namespace Probe
