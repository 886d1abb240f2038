#pragma once

#include "ShareProtocol.h"

#include <QString>

#include <optional>

// A file server found advertising itself on the local network.
struct DiscoveredServer
{
    QString name;
    ShareProtocol proto = ShareProtocol::smb;
    std::optional<QString> host; // none until resolved
    std::optional<int> port;     // none until resolved
    // Where a WebDAV server keeps its files, from its "path" TXT record: the folder without
    // slashes at either end. None when it names none.
    std::optional<QString> path;

    QString id() const { return proto.rawValue() + QLatin1Char('|') + name; }
    bool operator==(const DiscoveredServer &) const = default;
};
