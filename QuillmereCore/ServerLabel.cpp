/*
 * Labels a line's server for the user: its host as saved, or the bracketed host with its port when
 * another line reaches that same host on a different port.
 */
#include "ServerLabel.h"

#include "MountMatcher.h"
#include "ShareAddress.h"

#include <algorithm>

namespace ServerLabel {

QString of(const ShareSpec &line, const QList<ShareSpec> &lines)
{
    // A line with no host is labelled by serverKey(), so its port still tells it apart from other
    // lines.
    if (line.host.isEmpty())
        return line.serverKey();
    const QString host = MountMatcher::normalizeHost(line.host);
    const int port = line.effectivePort();
    const bool otherPort = std::any_of(lines.cbegin(), lines.cend(), [&](const ShareSpec &other) {
        return other.effectivePort() != port && MountMatcher::normalizeHost(other.host) == host;
    });
    if (!otherPort)
        return line.host;
    return ShareAddress::bracketed(line.host) + u':' + QString::number(port);
}

} // namespace ServerLabel
