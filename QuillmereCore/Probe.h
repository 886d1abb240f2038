#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// One timed TCP connect to a server. Sends and reads nothing.
namespace Probe {

using Done = std::function<void(std::optional<double> latencyMs)>;

// Answers through `done`, exactly once, on `context`'s thread: the connect latency in
// milliseconds (monotonic clock), or none when the connection is refused, fails, the
// host does not resolve, the port is out of range, or `timeout` seconds pass first.
// The port is clamped into 0...65535 first.
void tcp(const QString &host, int port, double timeout, QObject *context, Done done);

} // namespace Probe
