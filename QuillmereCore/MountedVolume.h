#pragma once

#include "ShareProtocol.h"

#include <QString>

#include <optional>

// One network volume as the mount table shows it.
struct MountedVolume
{
    QString mountPoint;
    QString fsType; // "smbfs", "afpfs", "nfs", "webdav", "cifs"
    QString from;   // the mount source, unchanged
    std::optional<ShareProtocol> proto;
    QString host;
    QString user;
    QString share;
    // What the table knows beyond the source string; none where it does not say (a
    // kernel mount without a port option). GVfs mounts carry both.
    std::optional<int> port;    // the port the volume was mounted through
    std::optional<bool> secure; // WebDAV: over TLS
    // The name the system gives the mount ("media on nas"); empty where it gives none.
    QString name;

    struct Source
    {
        QString host;
        QString user;
        QString share;
        bool operator==(const Source &) const = default;
    };

    // proto from the type name, host, user and share parsed from the source.
    static MountedVolume make(const QString &mountPoint, const QString &fsType, const QString &from);
    static Source parseSource(const QString &from, const QString &fsType);

    QString id() const { return mountPoint; }
    // The system's name for the mount, else the mount point's last component.
    QString displayName() const;

    bool operator==(const MountedVolume &) const = default;
};

size_t qHash(const MountedVolume &volume, size_t seed = 0);
